/*
 * Builds a search form from criterion panels and turns what the user filled in into a view
 * request. The constructor ties a panel, a checkable menu action and the caption labels of one
 * criterion together in m_criteria. Menu clicks and close buttons both end in ShowCriterion, which
 * keeps check mark and panel visibility in step. The check marks then decide which criteria
 * Criteria() marks as used, and ViewRequest() builds the statement from them. Captions come from
 * Localize(), which needs the widgets and m_criteria complete.
 */
#include "browser/widgets/FrSearch.h"

#include "database/DataBaseHelper.h"
#include "shared/widgets/img_collection.h"
#include "shared/widgets/vqz_messages.h"

#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace korvane {

namespace {

// The tag sits in the panel's "Tag" property, and ShowCriterion finds a criterion by it, so two
// panels must not share a value. Counting starts at 1 because a missing property reads as 0 and
// then matches no criterion.
enum TCriterionTag : int {
    ctFileName = 1,
    ctFileDate,
    ctFileSize,
    ctFileFormat,
    ctExifDate,
    ctKeywords,
    ctCamera,
};

// The EXIF date panel reuses the design texts of the file date panel; this suffix on captions and
// hints is what tells the two apart.
const QString k_Exif = QStringLiteral(" (EXIF)");
const QString k_Kb = QStringLiteral(" (kb)");

QString DesignText(const char *key)
{
    return GetDesignText(QString::fromLatin1(key));
}

// Menu captions may mark a shortcut letter with '&'. A label without a buddy would show the sign
// itself, so "&Name" becomes "Name" before it is used there.
QString WithoutAccel(QString caption)
{
    return caption.remove(QLatin1Char('&'));
}

} // namespace

TfrSearch::TfrSearch(QWidget *parent, TDbConnection *connection) : TFrParent(parent), m_connection(connection)
{
    // The key is looked up when the error is shown, not here, so the message follows the language
    // in use at that time. SetErrorReporter replaces the whole step, lookup included.
    m_reportError = [this](const QString &key) { ShowErrorMsg(GetDesignText(key), this); };

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    sbSearch = new QScrollArea(this);
    sbSearch->setObjectName(QStringLiteral("sbSearch"));
    sbSearch->setWidgetResizable(true);
    sbSearch->setFrameShape(QFrame::NoFrame);
    outer->addWidget(sbSearch);
    // Created without a parent; setWidget at the end of the build hands it to the scroll area,
    // which owns it from then on.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(4);
    // The criteria have a layout of their own inside the column. A panel moved to index 0 of it
    // therefore stays above the select panel, which is added to the column itself.
    m_panels = new QVBoxLayout;
    m_panels->setSpacing(4);
    column->addLayout(m_panels);

    MainMenu = new QMenu(this);
    // NewPanel overwrites this pointer on each call, so a criterion has to be pushed into
    // m_criteria before the next panel is made.
    QLabel *label = nullptr;

    plFileName = NewPanel("plFileName", ctFileName, label);
    EdFileName = new QLineEdit(plFileName);
    EdFileName->setObjectName(QStringLiteral("EdFileName"));
    // The cast holds because NewPanel gives its panels a QGridLayout. Row 0 is taken by the
    // caption and the close button, so editors start at row 1 and span its three columns.
    static_cast<QGridLayout *>(plFileName->layout())->addWidget(EdFileName, 1, 0, 1, 3);
    miFileName = MainMenu->addAction(QString());
    m_criteria.push_back({miFileName, plFileName, label});

    plFileDate = NewPanel("plFileDate", ctFileDate, label);
    {
        auto *grid = static_cast<QGridLayout *>(plFileDate->layout());
        auto *endLabel = new QLabel(plFileDate);
        // The date editors have no parent yet; adding them to the grid below gives them to the
        // panel.
        dtpBegDate = NewDateEdit("dtpBegDate");
        dtpEndDate = NewDateEdit("dtpEndDate");
        BtnDataPreset = new QToolButton(plFileDate);
        BtnDataPreset->setObjectName(QStringLiteral("BtnDataPreset"));
        BtnDataPreset->setIcon(QIcon::fromTheme(QStringLiteral("x-office-calendar")));
        BtnDataPreset->setText(QStringLiteral("..."));
        pmDatePreset = NewPresetMenu(false);
        grid->addWidget(dtpBegDate, 1, 0, 1, 2);
        grid->addWidget(BtnDataPreset, 1, 2);
        grid->addWidget(endLabel, 2, 0, 1, 3);
        grid->addWidget(dtpEndDate, 3, 0, 1, 2);
        connect(BtnDataPreset, &QToolButton::clicked, this,
                [this] { pmDatePreset->popup(BtnDataPreset->mapToGlobal(QPoint(0, BtnDataPreset->height()))); });
        miFileDate = MainMenu->addAction(QString());
        // The second label must be registered here: Localize() writes to Label2 of the panels in
        // its pairs table without testing it for null.
        m_criteria.push_back({miFileDate, plFileDate, label, endLabel});
    }

    plFileSize = NewPanel("plFileSize", ctFileSize, label);
    {
        auto *grid = static_cast<QGridLayout *>(plFileSize->layout());
        auto *maxLabel = new QLabel(plFileSize);
        // Sizes are kept as text, and Criteria() passes them on unparsed. Both start at "0".
        EdMinSize = new QLineEdit(QStringLiteral("0"), plFileSize);
        EdMinSize->setObjectName(QStringLiteral("EdMinSize"));
        EdMaxSize = new QLineEdit(QStringLiteral("0"), plFileSize);
        EdMaxSize->setObjectName(QStringLiteral("EdMaxSize"));
        grid->addWidget(EdMinSize, 1, 0, 1, 3);
        grid->addWidget(maxLabel, 2, 0, 1, 3);
        grid->addWidget(EdMaxSize, 3, 0, 1, 3);
        miFileSize = MainMenu->addAction(QString());
        m_criteria.push_back({miFileSize, plFileSize, label, maxLabel});
    }

    plFileFormat = NewPanel("plFileFormat", ctFileFormat, label);
    cbFileFormat = new QComboBox(plFileFormat);
    cbFileFormat->setObjectName(QStringLiteral("cbFileFormat"));
    // The entries come from TSearchCondition, the class that also builds the statement, and
    // Criteria() hands the chosen caption back to it as text.
    for (const TFileFormatEntry &entry : TSearchCondition::FileFormats())
        cbFileFormat->addItem(QString::fromLatin1(entry.Caption));
    static_cast<QGridLayout *>(plFileFormat->layout())->addWidget(cbFileFormat, 1, 0, 1, 3);
    miFileFormat = MainMenu->addAction(QString());
    m_criteria.push_back({miFileFormat, plFileFormat, label});

    plExifdate = NewPanel("plExifdate", ctExifDate, label);
    {
        auto *grid = static_cast<QGridLayout *>(plExifdate->layout());
        auto *endLabel = new QLabel(plExifdate);
        dtpExifBegDate = NewDateEdit("dtpExifBegDate");
        dtpExifEndDate = NewDateEdit("dtpExifEndDate");
        BtnExifDataPreset = new QToolButton(plExifdate);
        BtnExifDataPreset->setObjectName(QStringLiteral("BtnExifDataPreset"));
        BtnExifDataPreset->setIcon(QIcon::fromTheme(QStringLiteral("x-office-calendar")));
        BtnExifDataPreset->setText(QStringLiteral("..."));
        pmExifDatePreset = NewPresetMenu(true);
        grid->addWidget(dtpExifBegDate, 1, 0, 1, 2);
        grid->addWidget(BtnExifDataPreset, 1, 2);
        grid->addWidget(endLabel, 2, 0, 1, 3);
        grid->addWidget(dtpExifEndDate, 3, 0, 1, 2);
        connect(BtnExifDataPreset, &QToolButton::clicked, this, [this] {
            pmExifDatePreset->popup(BtnExifDataPreset->mapToGlobal(QPoint(0, BtnExifDataPreset->height())));
        });
        miExifdate = MainMenu->addAction(QString());
        m_criteria.push_back({miExifdate, plExifdate, label, endLabel});
    }

    plIptcKeywords = NewPanel("plIptcKeywords", ctKeywords, label);
    EdIptcKeywords = new QLineEdit(plIptcKeywords);
    EdIptcKeywords->setObjectName(QStringLiteral("EdIptcKeywords"));
    static_cast<QGridLayout *>(plIptcKeywords->layout())->addWidget(EdIptcKeywords, 1, 0, 1, 3);
    miIptckeywords = MainMenu->addAction(QString());
    m_criteria.push_back({miIptckeywords, plIptcKeywords, label});

    plCameraModel = NewPanel("plCameraModel", ctCamera, label);
    cbCameraModel = new QComboBox(plCameraModel);
    cbCameraModel->setObjectName(QStringLiteral("cbCameraModel"));
    // Editable, so a model can be typed even when the list does not have it. The list itself stays
    // empty until the panel is first shown.
    cbCameraModel->setEditable(true);
    static_cast<QGridLayout *>(plCameraModel->layout())->addWidget(cbCameraModel, 1, 0, 1, 3);
    miCameramodel = MainMenu->addAction(QString());
    m_criteria.push_back({miCameramodel, plCameraModel, label});

    // The form starts with the file name criterion alone: its panel is visible and its item
    // checked, the others are hidden and unchecked. The connection uses triggered, which
    // setChecked does not emit, so setting a check mark in code never comes back as a click.
    for (const TCriterion &c : m_criteria) {
        c.Item->setCheckable(true);
        c.Item->setData(c.Panel->property("Tag"));
        c.Panel->setVisible(c.Item == miFileName);
        c.Item->setChecked(c.Item == miFileName);
        m_panels->addWidget(c.Panel);
        connect(c.Item, &QAction::triggered, this, [this, item = c.Item] { ToggleCriterion(item); });
    }

    plSelect = new QWidget(content);
    plSelect->setObjectName(QStringLiteral("plSelect"));
    auto *select = new QVBoxLayout(plSelect);
    select->setContentsMargins(4, 4, 4, 4);
    LbSearchType = new QLabel(plSelect);
    BtnSelect = new QPushButton(plSelect);
    BtnSelect->setObjectName(QStringLiteral("BtnSelect"));
    // The filter makes Enter on this button start the search instead of acting on the button.
    BtnSelect->installEventFilter(this);
    rbAnd = new QRadioButton(plSelect);
    rbAnd->setObjectName(QStringLiteral("rbAnd"));
    // Radio buttons with the same parent exclude each other, so one of the two is on from here on
    // and Criteria() needs to read only rbOR.
    rbAnd->setChecked(true);
    rbOR = new QRadioButton(plSelect);
    rbOR->setObjectName(QStringLiteral("rbOR"));
    auto *joiners = new QHBoxLayout;
    joiners->addWidget(rbAnd);
    joiners->addWidget(rbOR);
    joiners->addStretch();
    BtnStartSearch = new QPushButton(plSelect);
    BtnStartSearch->setObjectName(QStringLiteral("BtnStartSearch"));
    BtnStartSearch->setIcon(QIcon::fromTheme(QStringLiteral("edit-find")));
    select->addWidget(LbSearchType);
    select->addWidget(BtnSelect);
    select->addLayout(joiners);
    select->addWidget(BtnStartSearch);
    select->addStretch();
    // The select panel takes whatever height the criteria leave.
    column->addWidget(plSelect, 1);
    sbSearch->setWidget(content);

    connect(BtnSelect, &QPushButton::clicked, this,
            [this] { MainMenu->popup(BtnSelect->mapToGlobal(QPoint(0, BtnSelect->height()))); });
    connect(BtnStartSearch, &QPushButton::clicked, this, [this] { BtnStartSearchClick(); });
    // Comes last because it writes to the widgets, the menu actions and the labels in m_criteria.
    // The qualified name states which override runs, as virtual calls in a constructor do not
    // reach a derived class.
    TfrSearch::Localize();
}

TfrSearch::~TfrSearch() = default;

// Returns a panel without a parent; it gets one when the constructor adds it to m_panels. The
// caption label comes back through the reference, still without text.
QWidget *TfrSearch::NewPanel(const char *name, int tag, QLabel *&label)
{
    auto *panel = new QFrame;
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setProperty("Tag", tag);
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setColumnStretch(1, 1);
    label = new QLabel(panel);
    auto *close = new QToolButton(panel);
    // Skips the two letters "pl" of the panel's name, so "plFileName" gives the close button
    // "sbtnFileName". A name passed in must have at least these two characters.
    close->setObjectName(QStringLiteral("sbtn") + QString::fromLatin1(name + 2));
    close->setAutoRaise(true);
    close->setIcon(QIcon::fromTheme(QStringLiteral("window-close")));
    close->setText(QStringLiteral("x"));
    close->setFixedSize(16, 16);
    grid->addWidget(label, 0, 0, 1, 2);
    grid->addWidget(close, 0, 2, Qt::AlignRight | Qt::AlignTop);
    connect(close, &QToolButton::clicked, this, [this, panel] { sbtnFileNameClick(panel); });
    return panel;
}

// The editor starts at the current time and has no parent, so the caller must put it into a layout
// that does.
QDateTimeEdit *TfrSearch::NewDateEdit(const char *name)
{
    auto *edit = new QDateTimeEdit(QDateTime::currentDateTime());
    edit->setObjectName(QString::fromLatin1(name));
    edit->setCalendarPopup(true);
    return edit;
}

QMenu *TfrSearch::NewPresetMenu(bool exif)
{
    auto *menu = new QMenu(this);
    // The order here has to match the rows of the presets table in Localize(), which sets the
    // captions by position.
    for (TPreset preset : {prLast24Hours, prLast2Days, prLastWeek, prLastMonth, prLastYear}) {
        QAction *item = menu->addAction(QString());
        // Slot 0 holds the items of the file date menu, slot 1 those of the EXIF date menu.
        m_presetItems[exif ? 1 : 0].push_back(item);
        connect(item, &QAction::triggered, this, [this, exif, preset] { ApplyDatePreset(exif, preset); });
    }
    return menu;
}

void TfrSearch::Localize()
{
    BtnSelect->setText(DesignText("cap_click_for_select"));
    BtnSelect->setToolTip(DesignText("hint_click_for_select"));
    rbAnd->setText(DesignText("cap_and"));
    rbAnd->setToolTip(DesignText("hint_and"));
    rbOR->setText(DesignText("ALS_OR"));
    rbOR->setToolTip(DesignText("hint_or"));
    BtnStartSearch->setText(DesignText("cap_start_search"));
    BtnStartSearch->setToolTip(DesignText("hint_start_search"));
    LbSearchType->setText(QLatin1Char(' ') + DesignText("cap_select_search_conditions"));
    BtnDataPreset->setToolTip(DesignText("hint_data_preset"));
    BtnExifDataPreset->setToolTip(DesignText("hint_data_preset"));

    const struct
    {
        QAction *Item;
        QString Caption, Hint;
    } items[] = {
        {miFileName, DesignText("ALS_FILE_NAME"), DesignText("hint_file_name")},
        {miFileDate, DesignText("menu_file_date"), DesignText("hint_file_date")},
        {miFileSize, DesignText("FILE_SIZE"), DesignText("hint_file_size")},
        {miFileFormat, DesignText("menu_file_format"), DesignText("hint_file_format")},
        {miExifdate, DesignText("menu_file_date") + k_Exif, DesignText("hint_file_date") + k_Exif},
        {miIptckeywords, DesignText("IPTC_Keywords"), DesignText("hint_keywords")},
        {miCameramodel, DesignText("menu_camera_model"), DesignText("hint_camera_model")},
    };
    for (const auto &item : items) {
        item.Item->setText(item.Caption);
        item.Item->setToolTip(item.Hint);
    }
    // Runs after the loop above because the labels copy their text and hint from the menu items
    // just translated.
    for (const TCriterion &c : m_criteria) {
        c.Label->setText(WithoutAccel(c.Item->text()));
        c.Label->setToolTip(c.Item->toolTip());
    }
    // The date and size panels name their two editors instead.
    const struct
    {
        QWidget *Panel;
        QString First, FirstHint, Second, SecondHint;
    } pairs[] = {
        {plFileDate, DesignText("cap_beg_date"), DesignText("hint_beg_date"), DesignText("cap_end_date"),
         DesignText("hint_end_date")},
        {plExifdate, DesignText("cap_beg_date") + k_Exif, DesignText("hint_beg_date") + k_Exif,
         DesignText("cap_end_date") + k_Exif, DesignText("hint_end_date") + k_Exif},
        {plFileSize, DesignText("cap_min_size") + k_Kb, DesignText("hint_min_size") + k_Kb,
         DesignText("cap_max_size") + k_Kb, DesignText("hint_max_size") + k_Kb},
    };
    // Overwrites the captions the previous loop gave these three panels. It must stay after that
    // loop, or the first editor would be labelled with the name of the criterion.
    for (const auto &pair : pairs)
        for (const TCriterion &c : m_criteria)
            if (c.Panel == pair.Panel) {
                c.Label->setText(pair.First);
                c.Label->setToolTip(pair.FirstHint);
                c.Label2->setText(pair.Second);
                c.Label2->setToolTip(pair.SecondHint);
            }

    // Row i belongs to the i-th item of either preset menu: row 0 is the last 24 hours, row 4 the
    // last year.
    const char *presets[][2] = {{"menu_last_24_hours", "hint_last_24_hours"},
                                {"menu_last_2_days", "hint_last_2_days"},
                                {"menu_last_week", "hint_last_week"},
                                {"menu_last_month", "hint_last_month"},
                                {"menu_last_year", "hint_last_year"}};
    for (const auto &items : m_presetItems)
        for (size_t i = 0; i < items.size(); ++i) {
            items[i]->setText(DesignText(presets[i][0]));
            items[i]->setToolTip(DesignText(presets[i][1]));
        }
}

// Editor values are copied for hidden panels too; the Use flags, read from the menu check marks,
// tell which of them count. A closed panel thus keeps its text and brings it back when it is
// chosen again.
TSearchCriteria TfrSearch::Criteria() const
{
    TSearchCriteria c;
    c.OrJoin = rbOR->isChecked();
    c.UseFileName = miFileName->isChecked();
    c.FileName = EdFileName->text();
    c.UseFileDate = miFileDate->isChecked();
    c.FileDateBeg = DateTime::FromQDateTime(dtpBegDate->dateTime());
    c.FileDateEnd = DateTime::FromQDateTime(dtpEndDate->dateTime());
    c.UseFileSize = miFileSize->isChecked();
    c.MinSize = EdMinSize->text();
    c.MaxSize = EdMaxSize->text();
    c.UseFileFormat = miFileFormat->isChecked();
    c.FileFormat = cbFileFormat->currentText();
    c.UseExifDate = miExifdate->isChecked();
    c.ExifDateBeg = DateTime::FromQDateTime(dtpExifBegDate->dateTime());
    c.ExifDateEnd = DateTime::FromQDateTime(dtpExifEndDate->dateTime());
    c.UseKeywords = miIptckeywords->isChecked();
    c.Keywords = EdIptcKeywords->text();
    c.UseCamera = miCameramodel->isChecked();
    c.Camera = cbCameraModel->currentText();
    return c;
}

TViewRequest TfrSearch::ViewRequest() const
{
    TViewRequest request;
    request.Source = TViewRequest::vsSearch;
    request.Statement = BuildCondition();
    // The SQL text doubles as the request's key, which the browser panel later uses as the path of
    // the view.
    request.Key = QString::fromStdString(request.Statement.Sql);
    return request;
}

void TfrSearch::BtnStartSearchClick()
{
    const TViewRequest request = ViewRequest();
    if (request.IsEmpty() && m_reportError)
        m_reportError(QStringLiteral("mess_nothing_to_search"));
    // An empty request is reported and still sent, because the browser panel answers it by
    // clearing its thumbnails.
    emit SearchStarted(request);
}

bool TfrSearch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == BtnSelect && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Qt has separate codes for the main Enter key and the one on the keypad. Returning true
        // ends the event here; other keys, such as Space, go on to the button and open the menu.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            BtnStartSearch->click();
            return true;
        }
    }
    return TFrParent::eventFilter(watched, event);
}

// The panel, not the check mark, decides the new state, since Qt has already flipped the mark of a
// clicked item. isHidden() reports only a panel hidden itself, whereas isVisible() would also be
// false while the whole form is out of sight.
void TfrSearch::ToggleCriterion(QAction *item)
{
    for (const TCriterion &c : m_criteria)
        if (c.Item == item)
            ShowCriterion(c.Panel->property("Tag").toInt(), c.Panel->isHidden());
}

void TfrSearch::sbtnFileNameClick(QWidget *panel)
{
    ShowCriterion(panel->property("Tag").toInt(), false);
}

void TfrSearch::ShowCriterion(int tag, bool shown)
{
    for (const TCriterion &c : m_criteria) {
        if (c.Panel->property("Tag").toInt() != tag)
            continue;
        c.Item->setChecked(shown);
        if (shown) {
            // The camera list is read from the database on the first showing. If it came back
            // empty, the count is still 0 and the next showing asks again.
            if (c.Panel == plCameraModel && cbCameraModel->count() == 0)
                FillCameraList();
            // A criterion just chosen comes to the top, where the user looks.
            m_panels->removeWidget(c.Panel);
            // Choosing the file size while the file name is shown gives the order size, name. The
            // panel is taken out first so that the layout does not hold it twice.
            m_panels->insertWidget(0, c.Panel);
        }
        c.Panel->setVisible(shown);
    }
    Relayout();
}

void TfrSearch::FillCameraList()
{
    const auto helper =
        m_connection ? std::make_unique<TDataBaseHelper>(m_connection) : std::make_unique<TDataBaseHelper>();
    QStringList cameras = helper->GetCameraList();
    cameras.sort();
    cbCameraModel->addItems(cameras);
    // Filling an empty combo box selects its first entry. Clearing the selection keeps the first
    // camera from becoming a search value nobody chose.
    cbCameraModel->setCurrentIndex(-1);
}

// Dropping the cached size hints first lets adjustSize() measure the content with the panels that
// are shown now.
void TfrSearch::Relayout()
{
    m_panels->invalidate();
    if (QWidget *content = sbSearch->widget())
        content->adjustSize();
}

void TfrSearch::ApplyDatePreset(bool exif, TPreset preset)
{
    // Read once, so that both editors are set from the same moment and the span is exact. The
    // preset only fills the editors; the search still has to be started.
    const QDateTime now = QDateTime::currentDateTime();
    QDateTime begin;
    switch (preset) {
    case prLast24Hours:
        // Counted in seconds, so it is 24 real hours. The other presets go by the calendar and
        // keep the time of day, and a day missing from the target month falls back to its last
        // one: one month before 31 March is the last day of February.
        begin = now.addSecs(qint64(-24) * 3600);
        break;
    case prLast2Days:
        begin = now.addDays(-2);
        break;
    case prLastWeek:
        begin = now.addDays(-7);
        break;
    case prLastMonth:
        begin = now.addMonths(-1);
        break;
    case prLastYear:
        begin = now.addYears(-1);
        break;
    }
    (exif ? dtpExifBegDate : dtpBegDate)->setDateTime(begin);
    (exif ? dtpExifEndDate : dtpEndDate)->setDateTime(now);
}

} // namespace korvane
