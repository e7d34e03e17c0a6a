/*
 * Lets the user pick one filter criterion from a menu, set its values in a panel and apply it to
 * the list. The tag of a menu entry is both the filter kind and the index of its panel, so
 * choosing an entry swaps panels and stores the kind. The values stay in the controls until an
 * update button or Enter runs btnFilterClick(), which copies them into m_filter and applies it;
 * showing everything applies at once. Panels are made only when first needed, so code that touches
 * their controls must call BuildPanels() or Panel() first, or check that they exist.
 */
#include "browser/widgets/FilterBar.h"

#include "browser/FilterList.h"
#include "database/DataBaseHelper.h"
#include "shared/MultiLang.h"
#include "shared/widgets/ImageCollection.h"
#include "shared/widgets/WaitCursor.h"
#include "shared/widgets/img_collection.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

// The picture of every "Update" button.
constexpr int k_UpdatePicture = 57;

// The size policy follows the entries, so the box fits again when SetEntries() puts in longer or
// shorter translations.
QComboBox *NewSelector(QWidget *parent, const char *name, const QStringList &entries = {})
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(entries);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return box;
}

QLineEdit *NewEdit(QWidget *parent, const char *name, int width)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setFixedWidth(width);
    return edit;
}

// The validator has two ranges: 9 digits or more allow 0 to 999999999, which still fits an int,
// and fewer digits allow 0 to 99. The field may be left empty, which toInt() reads as 0.
QLineEdit *NewNumberEdit(QWidget *parent, const char *name, int width, int maxDigits)
{
    QLineEdit *edit = NewEdit(parent, name, width);
    edit->setValidator(new QIntValidator(0, maxDigits >= 9 ? 999999999 : 99, edit));
    edit->setMaxLength(maxDigits);
    edit->setText(QStringLiteral("0"));
    return edit;
}

QDateTimeEdit *NewDatePicker(QWidget *parent, const char *name)
{
    auto *picker = new QDateTimeEdit(QDateTime::currentDateTime(), parent);
    picker->setObjectName(QString::fromLatin1(name));
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    // Starts hidden because the date selector starts on its first entry, which uses a number and a
    // unit instead.
    picker->hide();
    return picker;
}

// The position is what the filter gets as Compare: 0 for ">", 1 for "=", 2 for "<". Reordering the
// entries would change what a choice means.
QStringList Symbols()
{
    return {QStringLiteral(">"), QStringLiteral("="), QStringLiteral("<")};
}

} // namespace

// Both the list and the tool bar may be null. Without a tool bar the button stands in the bar
// itself, left of the panels; without a list the criteria can be set but are not applied.
TFilterBar::TFilterBar(TFilterList *list, QWidget *parent, QToolBar *toolBar, TDbConnection *connection)
    : TFrParent(parent), m_list(list), m_filter(connection)
{
    setObjectName(QStringLiteral("FilterBar"));
    tbFilter = new QToolButton(this);
    tbFilter->setObjectName(QStringLiteral("tbFilter"));
    tbFilter->setToolButtonStyle(Qt::ToolButtonTextOnly);
    BuildMenu();
    // The button drops the menu down itself, at the place tbFilterClick uses.
    tbFilter->setMenu(pmFilter);
    tbFilter->setPopupMode(QToolButton::InstantPopup);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    if (toolBar)
        toolBar->addWidget(tbFilter);
    else
        row->addWidget(tbFilter, 0, Qt::AlignTop);
    // Stays empty until BuildPanels() fills it, so a bar that only shows all images has no panels
    // to carry.
    m_panelSlot = new QVBoxLayout;
    m_panelSlot->setContentsMargins(0, 0, 0, 0);
    m_panelSlot->setSpacing(0);
    row->addLayout(m_panelSlot, 1);

    // One handler serves all nine entries and tells them apart by their tag.
    connect(m_criteria, &QActionGroup::triggered, this, [this](QAction *entry) { miFilterDuplicatesClick(entry); });
    TFilterBar::Localize();
}

TFilterBar::~TFilterBar() = default;

// The English captions are placeholders that Localize() replaces at the end of the constructor.
// The group is exclusive, so checking one entry clears the one before.
void TFilterBar::BuildMenu()
{
    pmFilter = new QMenu(this);
    pmFilter->setObjectName(QStringLiteral("pmFilter"));
    m_criteria = new QActionGroup(this);
    m_criteria->setExclusive(true);
    const auto entry = [this](const char *name, const char *caption, int tag) {
        QAction *action = pmFilter->addAction(QString::fromLatin1(caption));
        action->setObjectName(QString::fromLatin1(name));
        action->setCheckable(true);
        // The tag must stay equal to the filter kind, as miFilterDuplicatesClick() uses it for
        // both m_filter.Kind and the panel lookup.
        action->setData(tag);
        m_criteria->addAction(action);
        return action;
    };
    miFilterShowAll = entry("miFilterShowAll", "Show all images", fkShowAll);
    miFilterFileName = entry("miFilterFileName", "Filter by file name", fkFileName);
    miFilterKeyWords = entry("miFilterKeyWords", "Filter by keywords", fkKeywords);
    miFilterRating = entry("miFilterRating", "Filter by ratings", fkRating);
    miFilterDate = entry("miFilterDate", "Filter by date", fkDate);
    miFilterCamera = entry("miFilterCamera", "Filter by camera", fkCamera);
    miFilterType = entry("miFilterType", "Filter by image type", fkType);
    miFilterSize = entry("miFilterSize", "Filter by image size", fkSize);
    miFilterDuplicates = entry("miFilterDuplicates", "Show duplicates", fkDuplicates);
    // Checking an entry from code does not emit triggered, so no filter runs here.
    miFilterShowAll->setChecked(true);
}

// Only the label joins the layout here. The update button is created but left out, because the
// controls of the panel have to come before it; MakePanels() adds both.
QWidget *TFilterBar::NewPanel(const char *name, QLabel *&label, QPushButton *&update)
{
    auto *panel = new QFrame(this);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameShape(QFrame::StyledPanel);
    label = new QLabel(panel);
    update = new QPushButton(panel);
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(6, 3, 6, 3);
    layout->setSpacing(6);
    layout->addWidget(label);
    return panel;
}

void TFilterBar::BuildPanels()
{
    // The panels are all made in one go, so the first one tells whether they exist. This makes the
    // call cheap to repeat.
    if (m_panels[fkFileName])
        return;
    MakePanels();
    // Hidden before they join the layout, which would otherwise show them
    // in a bar that is on screen.
    CollapseFilterPanels();
    for (int kind = fkFileName; kind <= fkDuplicates; ++kind)
        m_panelSlot->addWidget(m_panels[kind]);
    // Connected after all panels exist, since cbExifDateChange() calls BuildPanels() itself and
    // must find it done.
    ConnectPanels();
    LocalizePanels();
    // The frame gives what it holds its look when first shown; panels made
    // after that take the same look now.
    ApplyDesign(this);
}

// Creates the controls with English entries, which LocalizePanels() then replaces where they are
// words. The order of entries matters more than their text, as ReadPanel() mostly stores the
// index.
void TFilterBar::MakePanels()
{
    // The cast relies on NewPanel() giving each panel a QHBoxLayout. The stretch at the end keeps
    // the controls together on the left.
    const auto finish = [](QWidget *panel, std::initializer_list<QWidget *> controls, QPushButton *update) {
        auto *layout = static_cast<QHBoxLayout *>(panel->layout());
        for (QWidget *control : controls)
            layout->addWidget(control);
        layout->addWidget(update);
        layout->addStretch(1);
    };

    plFileName = NewPanel("plFileName", lbFileName, BtnUpdate1);
    cbCaption = NewSelector(plFileName, "cbCaption", {"Contains", "Starts", "Does not contain"});
    EdFileName = NewEdit(plFileName, "EdFileName", 160);
    finish(plFileName, {cbCaption, EdFileName}, BtnUpdate1);

    plKeywords = NewPanel("plKeywords", lbKeyWords, BtnUpdate2);
    edKeyWord1 = NewEdit(plKeywords, "edKeyWord1", 100);
    cbCond1 = NewSelector(plKeywords, "cbCond1", {"and", "or"});
    edKeyWord2 = NewEdit(plKeywords, "edKeyWord2", 100);
    cbCond2 = NewSelector(plKeywords, "cbCond2", {"and", "or"});
    edKeyWord3 = NewEdit(plKeywords, "edKeyWord3", 100);
    finish(plKeywords, {edKeyWord1, cbCond1, edKeyWord2, cbCond2, edKeyWord3}, BtnUpdate2);

    plRating = NewPanel("plRating", lbRating, BtnUpdate3);
    cbRating = NewSelector(plRating, "cbRating", Symbols());
    cvRatingVal = NewSelector(plRating, "cvRatingVal", {"1", "2", "3", "4", "5"});
    finish(plRating, {cbRating, cvRatingVal}, BtnUpdate3);

    // Holds the controls of both date modes; cbExifDateChange() shows the number and unit or the
    // two pickers, never both sets.
    plExifDate = NewPanel("plExifDate", lbExifDate, BtnUpdate4);
    cbExifDate = NewSelector(plExifDate, "cbExifDate", {"not older than", "between"});
    EdDate = NewNumberEdit(plExifDate, "EdDate", 40, 2);
    cbDate = NewSelector(plExifDate, "cbDate", {"hour(s)", "day(s)", "week(s)", "month(s)", "year(s)"});
    seExifDate1 = NewDatePicker(plExifDate, "seExifDate1");
    seExifDate2 = NewDatePicker(plExifDate, "seExifDate2");
    finish(plExifDate, {cbExifDate, EdDate, cbDate, seExifDate1, seExifDate2}, BtnUpdate4);

    plCameraModel = NewPanel("plCameraModel", lbCamera, BtnUpdate5);
    cbCameraModel = NewSelector(plCameraModel, "cbCameraModel");
    // The box is empty until FillCameras() runs, so without a minimum it would start very narrow.
    cbCameraModel->setMinimumWidth(160);
    finish(plCameraModel, {cbCameraModel}, BtnUpdate5);

    plImageExt = NewPanel("plImageExt", lbImage, BtnUpdate6);
    // ReadPanel() hands the text of this box to the filter, not its index, so these entries are
    // left out of the translation.
    cbFileExt = NewSelector(plImageExt, "cbFileExt", {"JPEG", "RAW", "not RAW"});
    finish(plImageExt, {cbFileExt}, BtnUpdate6);

    plFileSize = NewPanel("plFileSize", lbSize, BtnUpdate7);
    cbFileSize = NewSelector(plFileSize, "cbFileSize", Symbols());
    EdFileSize = NewNumberEdit(plFileSize, "EdFileSize", 80, 9);
    Label9 = new QLabel(QStringLiteral("Kb"), plFileSize);
    Label9->setObjectName(QStringLiteral("Label9"));
    finish(plFileSize, {cbFileSize, EdFileSize, Label9}, BtnUpdate7);

    plDublicates = NewPanel("plDublicates", lbDublicates, BtnUpdate8);
    cbDublicates = NewSelector(plDublicates, "cbDublicates", {"the same name", "the same contents"});
    finish(plDublicates, {cbDublicates}, BtnUpdate8);

    // The order must follow the fk constants, because the panels are looked up by kind. The first
    // place is null, as showing all images needs no panel.
    m_panels = {nullptr,       plFileName, plKeywords, plRating,    plExifDate,
                plCameraModel, plImageExt, plFileSize, plDublicates};
}

void TFilterBar::ConnectPanels()
{
    connect(cbExifDate, &QComboBox::currentIndexChanged, this, [this](int index) { cbExifDateChange(index); });
    for (QPushButton *button :
         {BtnUpdate1, BtnUpdate2, BtnUpdate3, BtnUpdate4, BtnUpdate5, BtnUpdate6, BtnUpdate7, BtnUpdate8}) {
        // Enter is handled by the event filter. In a dialog an auto-default button could answer
        // the same key.
        button->setAutoDefault(false);
        // The picture collection may not be there, in which case the buttons carry text only.
        if (ImageCollection)
            button->setIcon(ImageCollection->Picture(k_UpdatePicture));
        connect(button, &QPushButton::clicked, this, [this] { btnFilterClick(); });
    }
    for (QWidget *w : std::initializer_list<QWidget *>{EdFileName, cbCaption, edKeyWord1, edKeyWord2, edKeyWord3,
                                                       cbRating, cvRatingVal, cbCameraModel, EdFileSize, cbDate})
        w->installEventFilter(this);
}

// Kinds without a panel return null before anything is built, so asking for fkShowAll does not
// create the panels. Any other valid kind makes all of them on first use.
QWidget *TFilterBar::Panel(int kind)
{
    if (kind <= fkShowAll || kind > fkDuplicates)
        return nullptr;
    BuildPanels();
    return m_panels[kind];
}

void TFilterBar::SetEntries(QComboBox *box, const QStringList &keys)
{
    // Replacing the entries resets the index; set it again so the shown text
    // follows the language.
    const int index = box->currentIndex();
    // Clearing and refilling would emit index changes, and the date selector would then switch its
    // fields back and forth. The keys must come in the same order as the old entries: index 1 of
    // cbCond1 is "or" in every language.
    const QSignalBlocker block(box);
    box->clear();
    for (const QString &key : keys)
        box->addItem(GetDesignText(key));
    box->setCurrentIndex(index);
}

void TFilterBar::Localize()
{
    // The menu goes first, because pmFilterChange() copies the text of the checked entry onto the
    // button.
    LocalizeMenu();
    pmFilterChange();
    // Panels made later take the language of that moment.
    if (m_panels[fkFileName])
        LocalizePanels();
}

void TFilterBar::LocalizeMenu()
{
    miFilterShowAll->setText(GetDesignText(QStringLiteral("cap_show_all")));
    miFilterFileName->setText(GetDesignText(QStringLiteral("ALS_FLTR_NAME")));
    miFilterKeyWords->setText(GetDesignText(QStringLiteral("ALS_FLTR_KEYWORDS")));
    miFilterRating->setText(GetDesignText(QStringLiteral("ALS_FLTR_RATING")));
    miFilterDate->setText(GetDesignText(QStringLiteral("ALS_FLTR_DATE")));
    miFilterCamera->setText(GetDesignText(QStringLiteral("ALS_FLTR_CAMERE")));
    miFilterType->setText(GetDesignText(QStringLiteral("ALS_FLTR_TYPE")));
    miFilterSize->setText(GetDesignText(QStringLiteral("ALS_FLTR_SIZE")));
    miFilterDuplicates->setText(GetDesignText(QStringLiteral("ALS_FLTR_DUBL")));
}

void TFilterBar::LocalizePanels()
{
    // For labels made of two parts: the translated term is handed to the ALS_IS text as its
    // argument.
    const auto is = [](const char *key) {
        return FormatLangText(QStringLiteral("ALS_IS"), {GetDesignText(QString::fromLatin1(key))});
    };
    lbFileName->setText(GetDesignText(QStringLiteral("ALS_FILE_NAME")));
    lbKeyWords->setText(GetDesignText(QStringLiteral("ALS_KEYWORDS_CONTAIN")));
    lbSize->setText(GetDesignText(QStringLiteral("FILE_SIZE")));
    lbDublicates->setText(GetDesignText(QStringLiteral("ALS_IMG_HAVE")));
    lbRating->setText(is("ALS_RATING"));
    lbExifDate->setText(is("ALS_EXIF_DATE"));
    lbCamera->setText(is("menu_camera_model"));
    lbImage->setText(is("ALS_IMAGE"));
    for (QPushButton *button :
         {BtnUpdate1, BtnUpdate2, BtnUpdate3, BtnUpdate4, BtnUpdate5, BtnUpdate6, BtnUpdate7, BtnUpdate8})
        button->setText(GetDesignText(QStringLiteral("ALS_UPDATE")));

    // The keys repeat the order used in MakePanels(), as the indexes are stored as modes. Boxes
    // with symbols, digits, camera names or file types keep their entries.
    SetEntries(cbCaption,
               {QStringLiteral("ALS_CONTAINS"), QStringLiteral("ALS_STARTS"), QStringLiteral("ALS_NOT_CONTAINS")});
    SetEntries(cbCond1, {QStringLiteral("cap_and"), QStringLiteral("ALS_OR")});
    SetEntries(cbCond2, {QStringLiteral("cap_and"), QStringLiteral("ALS_OR")});
    SetEntries(cbExifDate, {QStringLiteral("ALS_NOT_OLDER"), QStringLiteral("ALS_BETWEEN")});
    SetEntries(cbDate, {QStringLiteral("ALS_HOUR"), QStringLiteral("ALS_DAY"), QStringLiteral("ALS_WEEK"),
                        QStringLiteral("ALS_MONTH"), QStringLiteral("ALS_YEAR")});
    SetEntries(cbDublicates, {QStringLiteral("ALS_SAME_NAME"), QStringLiteral("ALS_SAME_CONTENTS")});
}

// Copies only the fields of the current kind; values read earlier for other kinds stay in
// m_filter.
void TFilterBar::ReadPanel()
{
    // A criterion set on the filter from outside reads the panel's first values.
    if (m_filter.Kind != fkShowAll)
        BuildPanels();
    switch (m_filter.Kind) {
    case fkFileName:
        // An empty selection has index -1, which would turn into 255 as a uint8_t, so it is read
        // as the first entry. The other modes below are guarded the same way.
        m_filter.NameMode = static_cast<uint8_t>(std::max(0, cbCaption->currentIndex()));
        m_filter.Text = EdFileName->text();
        break;
    case fkKeywords:
        m_filter.Keywords = {edKeyWord1->text(), edKeyWord2->text(), edKeyWord3->text()};
        m_filter.Cond1 = static_cast<uint8_t>(std::max(0, cbCond1->currentIndex()));
        m_filter.Cond2 = static_cast<uint8_t>(std::max(0, cbCond2->currentIndex()));
        break;
    case fkRating:
        m_filter.Compare = static_cast<uint8_t>(std::max(0, cbRating->currentIndex()));
        // Taken from the text, not the index: the third entry has index 2 but means a rating of 3.
        m_filter.RatingValue = cvRatingVal->currentText().toInt();
        break;
    case fkDate:
        m_filter.DateMode = static_cast<uint8_t>(std::max(0, cbExifDate->currentIndex()));
        // Mode 1 takes both ends from the pickers. Otherwise only DateFrom is worked out, counted
        // from the present moment, so pressing update later moves the limit. An entry of 2 with
        // "day(s)" passes 2 and unit index 1; DateTo keeps its old value.
        if (m_filter.DateMode == 1) {
            m_filter.DateFrom = DateTime::FromQDateTime(seExifDate1->dateTime());
            m_filter.DateTo = DateTime::FromQDateTime(seExifDate2->dateTime());
        } else {
            m_filter.DateFrom =
                TItemFilter::NotOlderThan(QDateTime::currentDateTime(), EdDate->text().toInt(), cbDate->currentIndex());
        }
        break;
    case fkCamera:
        m_filter.Camera = cbCameraModel->currentText();
        break;
    case fkType:
        m_filter.FileType = cbFileExt->currentText();
        break;
    case fkSize:
        m_filter.Compare = static_cast<uint8_t>(std::max(0, cbFileSize->currentIndex()));
        m_filter.SizeKB = EdFileSize->text().toInt();
        break;
    case fkDuplicates:
        m_filter.DuplicateMode = static_cast<uint8_t>(std::max(0, cbDublicates->currentIndex()));
        // Runs on every update, after the mode has been set, and not when the menu entry is
        // chosen.
        m_filter.LoadDuplicates();
        break;
    default:
        break;
    }
}

// The panel is read even without a list, so m_filter matches the controls either way.
// FilterApplied() comes after Apply(), once the filter has gone over the list.
void TFilterBar::btnFilterClick()
{
    const TWaitCursor wait;
    ReadPanel();
    if (!m_list)
        return;
    m_filter.Apply(*m_list);
    m_list->FilterApplied();
}

// Enter in one of the watched fields works like the update button. Returning true stops the key
// there, so neither the field nor a surrounding dialog acts on it; other keys go on as usual.
bool TFilterBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            btnFilterClick();
            return true;
        }
    }
    return TFrParent::eventFilter(watched, event);
}

void TFilterBar::pmFilterChange()
{
    const QAction *checked = m_criteria->checkedAction();
    // The button doubles as a display of the current criterion, and is blank if no entry is
    // checked.
    tbFilter->setText(checked ? checked->text() : QString());
    tbFilter->update();
}

void TFilterBar::miFilterDuplicatesClick(QAction *entry)
{
    // Already true after a click; needed when the method is called from code. It emits no
    // triggered signal, so the method does not call itself again.
    entry->setChecked(true);
    pmFilterChange();
    const int kind = entry->data().toInt();
    // The old panel is found through m_filter.Kind, so it must be hidden before the kind is
    // overwritten. Choosing the same entry twice hides its panel and shows it again.
    if (QWidget *current = Panel(m_filter.Kind))
        current->hide();
    if (QWidget *next = Panel(kind))
        next->show();
    m_filter.Kind = static_cast<uint8_t>(kind);
    // Showing all has no values to enter and is applied right away. Other kinds only open their
    // panel and leave the list as it is until the user updates.
    if (kind == fkShowAll)
        btnFilterClick();
    else if (kind == fkCamera && cbCameraModel->count() == 0)
        FillCameras();
}

void TFilterBar::FillCameras()
{
    const TWaitCursor wait;
    // Reads the names through the filter's database helper. The caller asks for this only while
    // the box is empty, so the names are fetched once, or again at the next choice if none were
    // found.
    cbCameraModel->addItems(TItemFilter::CameraEntries(m_filter.Helper()));
    // The second name is chosen on purpose; a catalogue with fewer names
    // gets the one it has, or none.
    cbCameraModel->setCurrentIndex(TItemFilter::CameraIndexAfterFill(cbCameraModel->count()));
}

// The first entry needs a number and a unit, "between" needs two dates. ReadPanel() reads the same
// index, so the fields on show are the ones it uses.
void TFilterBar::cbExifDateChange(int index)
{
    BuildPanels();
    const bool notOlder = index == 0;
    EdDate->setVisible(notOlder);
    cbDate->setVisible(notOlder);
    seExifDate1->setVisible(!notOlder);
    seExifDate2->setVisible(!notOlder);
}

void TFilterBar::tbFilterClick()
{
    // Opens at the lower left corner of the button, mapped to the screen as popup() expects.
    pmFilter->popup(tbFilter->mapToGlobal(QPoint(0, tbFilter->height())));
}

// Hides the panels without touching m_filter.Kind or the checked entry. The null test covers the
// place of fkShowAll and the time before the panels are made.
void TFilterBar::CollapseFilterPanels()
{
    for (QWidget *panel : m_panels)
        if (panel)
            panel->hide();
}

} // namespace korvane
