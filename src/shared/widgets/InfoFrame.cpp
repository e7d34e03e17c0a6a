/*
 * Shows a picture's thumbnail, histogram, general information, EXIF and IPTC data as five stacked
 * panels in one scroll area. UpdateInfo is the central refresh: it draws the two previews from the
 * stored thumbnail, obtains a readable file, loads its metadata, fills the three trees and then
 * updates the caption buttons. Clicking a row changes whether its key is kept in the visible list,
 * and each tree's toggle button feeds its checked state into the next fill. Viewing, editing,
 * translation and file access go out through callbacks, which may be unset.
 */
#include "shared/widgets/InfoFrame.h"
#include "shared/widgets/WaitCursor.h"

#include "shared/CustUtils.h"
#include "shared/MultiLang.h"
#include "shared/widgets/SpkRollPanel.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace korvane {

namespace {

// Column 0 of each row carries its untranslated key under this role, so clicks and colouring do
// not depend on the displayed caption.
constexpr int k_KeyRole = Qt::UserRole;
// Shared by the panels and their buttons, which are made 4 pixels lower to fit inside the bar.
constexpr int k_CaptionHeight = 22;
const QColor k_HiddenRowColor(128, 128, 128);

TSpkRollPanel *MakePanel(QWidget *parent)
{
    auto *panel = new TSpkRollPanel(parent);
    panel->SetAnimate(false);
    panel->SetAllowResize(false);
    panel->SetCaptionHeight(k_CaptionHeight);
    auto *layout = new QVBoxLayout(panel);
    // The panel's own margins already leave its caption bar free.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return panel;
}

// The tree has no scroll bars of its own: FillTree makes the panel tall enough for the rows, and
// the surrounding scroll area moves the whole column.
QTreeWidget *MakeTree(TSpkRollPanel *panel)
{
    auto *tree = new QTreeWidget(panel);
    tree->setColumnCount(2);
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated(false);
    tree->setColumnWidth(0, 120);
    tree->setColumnWidth(1, 343);
    tree->header()->setStretchLastSection(true);
    // Values may span several lines, so rows must be free to differ in height.
    tree->setUniformRowHeights(false);
    // The panel grows to the rows; the width follows the window.
    tree->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    tree->setMinimumWidth(0);
    tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tree->setSelectionMode(QAbstractItemView::NoSelection);
    tree->setFocusPolicy(Qt::NoFocus);
    tree->setWordWrap(true);
    panel->layout()->addWidget(tree);
    return tree;
}

// The button is not added to the panel's layout; PlaceButtons positions it by hand in the caption
// bar.
QToolButton *MakeButton(TSpkRollPanel *panel, bool toggle)
{
    auto *button = new QToolButton(panel);
    button->setCheckable(toggle);
    button->setAutoRaise(true);
    button->setFixedHeight(k_CaptionHeight - 4);
    return button;
}

} // namespace

TfrInfo::TfrInfo(QWidget *parent) : TFrParent(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    lbNoFiles = new QLabel(this);
    lbNoFiles->setAlignment(Qt::AlignCenter);
    lbNoFiles->setWordWrap(true);
    layout->addWidget(lbNoFiles);
    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setWidgetResizable(true);
    ScrollBox1->setFrameShape(QFrame::NoFrame);
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(ScrollBox1);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(3);
    rpImage = MakePanel(content);
    ImThumb = new QLabel(rpImage);
    // The tiny minimum and the ignored size policy stop the pixmap from dictating the label's
    // size, which would otherwise feed back into the drawing that is based on that size.
    ImThumb->setMinimumSize(1, 1);
    ImThumb->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    rpImage->layout()->addWidget(ImThumb);
    rpImage->setFixedHeight(220);
    btnView = MakeButton(rpImage, false);
    rpHistogram = MakePanel(content);
    ImGistrogram = new QLabel(rpHistogram);
    ImGistrogram->setMinimumSize(1, 1);
    ImGistrogram->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    rpHistogram->layout()->addWidget(ImGistrogram);
    rpHistogram->setFixedHeight(120);
    btnColor = MakeButton(rpHistogram, true);
    btnColor->setChecked(true);
    rpInfo = MakePanel(content);
    VSTInfo = MakeTree(rpInfo);
    gbShow1 = MakeButton(rpInfo, true);
    rpExif = MakePanel(content);
    VSTExif = MakeTree(rpExif);
    gbShow2 = MakeButton(rpExif, true);
    rpIPTC = MakePanel(content);
    VSTIptc = MakeTree(rpIPTC);
    btnEditIptc = MakeButton(rpIPTC, false);
    gbShow3 = MakeButton(rpIPTC, true);
    // The filters are installed only after all buttons exist, because a resize leads to
    // PlaceButtons, which walks through all six of them.
    for (TSpkRollPanel *panel : {rpImage, rpHistogram, rpInfo, rpExif, rpIPTC}) {
        column->addWidget(panel);
        panel->installEventFilter(this);
    }
    column->addStretch(1);
    ScrollBox1->setWidget(content);
    ImThumb->installEventFilter(this);

    // The signal does not tell which tree sent it, so each connection captures its own.
    for (QTreeWidget *tree : {VSTInfo, VSTExif, VSTIptc})
        connect(tree, &QTreeWidget::itemClicked, this,
                [this, tree](QTreeWidgetItem *item) { VSTInfoColumnClick(tree, item); });
    for (QToolButton *toggle : {gbShow1, gbShow2, gbShow3})
        connect(toggle, &QToolButton::clicked, this, [this] { gbShow1Click(); });
    connect(btnColor, &QToolButton::clicked, this, [this] { btnColorClick(); });
    connect(btnView, &QToolButton::clicked, this, [this] { btnViewClick(); });
    connect(btnEditIptc, &QToolButton::clicked, this, [this] { btnEditIptcClick(); });

    TfrInfo::Localize();
    btnEditIptc->hide();
    // DrawThumbnail treats this height as the standard one, to which the picture panel returns
    // before it is fitted again.
    m_imageInitialHeight = rpImage->height();
    UpdateInfo();
}

TfrInfo::~TfrInfo()
{
    SaveVisibleRows();
}

// The owner's translation callback takes precedence over the program's language texts.
QString TfrInfo::Translate(const QString &key) const
{
    if (OnTranslate)
        return OnTranslate(key);
    return LangText(key);
}

// Stores the image without drawing it; the next UpdateInfo or resize puts it on screen.
void TfrInfo::SetThumbnail(const QImage &bitmap)
{
    m_thumbnail = bitmap;
}

void TfrInfo::LoadVisibleRows(const QString &settingsPath)
{
    m_visible.LoadVisibleRows(settingsPath);
}

void TfrInfo::SaveVisibleRows()
{
    m_visible.SaveVisibleRows();
}

void TfrInfo::SetDefaultVisibleRows(int section)
{
    m_visible.SetDefaultVisibleRows(section);
}

// Rereads the file and rebuilds all panels. With an empty name it shows the message label and
// leaves the trees as they were, since they are hidden with the scroll area.
void TfrInfo::UpdateInfo()
{
    if (m_fileName.isEmpty()) {
        ScrollBox1->hide();
        lbNoFiles->show();
        return;
    }
    lbNoFiles->hide();
    ScrollBox1->show();
    // Both previews come from the stored thumbnail, so they can be drawn before the file is
    // touched.
    DrawThumbnail(true);
    DrawHistogram();

    const TWaitCursor wait;
    // The callback may swap this local name for another path, while m_fileName keeps naming the
    // shown file. Comparing the two afterwards tells whether a separate copy was read.
    QString readable = m_fileName;
    if (OnGetReadableFile)
        OnGetReadableFile(readable);
    m_exifIpts.SetFileName(readable);
    FillInfoTrees();
    UpdateToggles();
    btnEditIptc->setVisible(OnEditIptc && m_iptcEditAllowed);
    PlaceButtons(rpIPTC);
    // A decrypted copy lives only for one read. The shown file itself is
    // never deleted here, even when it is such a copy: every change of view
    // reads it again.
    if (readable != m_fileName && IsTempFile(readable))
        QFile::remove(readable);
}

void TfrInfo::FillInfoTrees()
{
    m_exifIpts.SetShowAllExif(true);
    m_exifIpts.Load();
    if (m_iptcEditAllowed)
        btnEditIptc->setVisible(m_exifIpts.IptcWritable());
    FillTree(1, VSTInfo, m_exifIpts.MainList(), gbShow1);
    FillTree(2, VSTExif, m_exifIpts.ExifList(), gbShow2);
    const int iptcRows = FillTree(3, VSTIptc, m_exifIpts.IptcList(), gbShow3);
    // Without rows the IPTC panel is its caption bar, with the edit button
    // that adds the first ones.
    if (iptcRows == 0) {
        VSTIptc->hide();
        rpIPTC->setFixedHeight(rpIPTC->RolledHeight());
    } else {
        // Undoes the hiding left by an earlier file without IPTC rows.
        VSTIptc->show();
    }
    // This overrides the visibility set by FillTree, so an empty panel can stay for its edit
    // button. isHidden() reports the button's own state; isVisible() would also be false whenever
    // the window is not on screen.
    rpIPTC->setVisible(!btnEditIptc->isHidden() || iptcRows > 0);
}

// Rebuilds one tree, fits its panel to the rows, hides the panel when there are none, and returns
// the number of rows shown.
int TfrInfo::FillTree(int section, QTreeWidget *tree, const QStringList &rows, QToolButton *toggle)
{
    tree->clear();
    const QStringList shown = m_visible.ShownRows(section, rows, toggle->isChecked());
    for (const QString &row : shown) {
        const QString key = RowKey(row);
        auto *item = new QTreeWidgetItem(tree);
        item->setData(0, k_KeyRole, key);
        item->setText(0, TInfoVisibleRows::Caption(key, [this](const QString &k) { return Translate(k); }));
        item->setText(1, RowValue(row));
        const QString hint = TInfoVisibleRows::Hint(key, [this](const QString &k) { return Translate(k); });
        // A row without a hint shows its caption instead, which helps when the narrow column cuts
        // the text.
        item->setToolTip(0, hint.isEmpty() ? item->text(0) : hint);
        item->setToolTip(1, item->text(1));
        VSTInfoBeforeCellPaint(section, item);
    }
    int height = 0;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        // Explicit line breaks are counted because the size hint may be smaller than the text
        // needs. With a line spacing of 16, a value with two breaks needs 3 * 16 + 2 = 50 pixels,
        // which wins over a hint of 20.
        const auto lines = tree->topLevelItem(i)->text(1).count(QLatin1Char('\n')) + 1;
        height += std::max(tree->sizeHintForRow(i), int(lines) * tree->fontMetrics().lineSpacing() + 2);
    }
    // Tree sections 1 to 3 correspond to panels 3 to 5, as the image and histogram panels come
    // first.
    TSpkRollPanel *panel = PanelOf(section + 2);
    // The caption bar, the rows, both frame edges and 4 spare pixels make up the height; too small
    // a sum would cut off rows, as the tree cannot scroll.
    panel->setFixedHeight(panel->RolledHeight() + height + 2 * tree->frameWidth() + 4);
    panel->setVisible(!shown.isEmpty());
    return static_cast<int>(shown.size());
}

// Rows kept in the visible list get an empty brush, meaning the normal background; the others turn
// grey. It sets item data and paints nothing itself.
void TfrInfo::VSTInfoBeforeCellPaint(int section, QTreeWidgetItem *item)
{
    const bool kept = m_visible.Contains(section, item->data(0, k_KeyRole).toString());
    for (int column = 0; column < 2; ++column)
        item->setBackground(column, kept ? QBrush() : QBrush(k_HiddenRowColor));
}

void TfrInfo::UpdateToggles()
{
    const QStringList *lists[] = {&m_exifIpts.MainList(), &m_exifIpts.ExifList(), &m_exifIpts.IptcList()};
    for (int section = 1; section <= 3; ++section) {
        QToolButton *toggle = ToggleOf(section);
        toggle->setVisible(m_visible.HasHiddenRows(section, *lists[section - 1]));
        // With no hidden rows the toggle disappears and is left checked, so a row the user hides
        // next starts out under the "hide" caption. setChecked() does not emit clicked(), so no
        // refresh is triggered from here.
        if (!PanelOf(section + 2)->isHidden() && toggle->isHidden())
            toggle->setChecked(true);
        toggle->setText(
            Translate(toggle->isChecked() ? QStringLiteral("cap_hide_all") : QStringLiteral("cap_show_all")));
        PlaceButtons(PanelOf(section + 2));
    }
}

// Flips the row's key in the visible list and recolours the row. The tree is not refilled, so the
// row stays in place until the next refresh and a second click can undo the first.
void TfrInfo::VSTInfoColumnClick(QTreeWidget *tree, QTreeWidgetItem *item)
{
    const int section = SectionOf(tree);
    if (!item || section == 0)
        return;
    m_visible.Toggle(section, item->data(0, k_KeyRole).toString());
    UpdateToggles();
    VSTInfoBeforeCellPaint(section, item);
    CheckShowAll();
}

// Looks at rows present in the trees; those left out by the last fill do not count.
void TfrInfo::CheckShowAll()
{
    for (QTreeWidget *tree : {VSTInfo, VSTExif, VSTIptc}) {
        const int section = SectionOf(tree);
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            if (!m_visible.Contains(section, tree->topLevelItem(i)->data(0, k_KeyRole).toString())) {
                m_showAll = true;
                return;
            }
        }
    }
    m_showAll = false;
}

// The clicked button has already changed its checked state when this runs, so UpdateInfo fills the
// trees by the new choice. ArrangePanels moves the scroll position, which is why the old one is
// saved first and restored last.
void TfrInfo::gbShow1Click()
{
    m_showAll = !m_showAll;
    const int position = ScrollBox1->verticalScrollBar()->value();
    UpdateInfo();
    ArrangePanels();
    ScrollBox1->verticalScrollBar()->setValue(position);
}

void TfrInfo::btnColorClick()
{
    DrawHistogram();
}

void TfrInfo::rpHistogramResize()
{
    DrawHistogram();
}

// Passes false because adjusting the panel's height inside its own resize handling would cause
// further resizes.
void TfrInfo::rpImageResize()
{
    DrawThumbnail(false);
}

void TfrInfo::rpImageClick()
{
    btnViewClick();
}

void TfrInfo::btnViewClick()
{
    if (OnView)
        OnView();
}

void TfrInfo::btnEditIptcClick()
{
    if (OnEditIptc)
        OnEditIptc();
}

// Draws the thumbnail centred in its label. With adjust set, the panel may also change height: it
// first grows back to its standard height, then gives up the space the picture leaves free.
void TfrInfo::DrawThumbnail(bool adjust)
{
    if (!HasPreview()) {
        ImThumb->clear();
        return;
    }
    if (adjust && rpImage->height() < m_imageInitialHeight)
        rpImage->setFixedHeight(m_imageInitialHeight);
    const QSize client = ImThumb->size();
    if (client.width() <= 0 || client.height() <= 0)
        return;
    // The limit of 1.0 keeps small pictures from being enlarged. A 600 x 200 thumbnail in a 300 x
    // 200 label gets min(0.5, 1.0, 1.0) = 0.5 and becomes 300 x 100.
    const double scale =
        std::min({double(client.width()) / m_thumbnail.width(), double(client.height()) / m_thumbnail.height(), 1.0});
    const QSize size(std::max(1, int(m_thumbnail.width() * scale)), std::max(1, int(m_thumbnail.height() * scale)));
    const int spare = client.height() - size.height();
    // In that example 100 pixels are spare, so a 220 pixel panel shrinks to 120. A panel of 500
    // stays as it is, since 400 would still exceed the standard height.
    if (adjust && spare > 0 && rpImage->height() - spare <= m_imageInitialHeight)
        rpImage->setFixedHeight(rpImage->height() - spare);
    // The pixmap covers the whole label and is filled with the panel's colour, so the margins
    // around the picture blend in.
    QPixmap picture(client);
    picture.fill(rpImage->palette().color(QPalette::Window));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint((client.width() - size.width()) / 2, (client.height() - size.height()) / 2), size),
                      m_thumbnail);
    // The painter must let go of the pixmap before the label shares it.
    painter.end();
    ImThumb->setPixmap(picture);
}

void TfrInfo::DrawHistogram()
{
    const bool colour = btnColor->isChecked();
    // The caption names the mode a click would switch to: while colour is on, it offers
    // monochrome.
    btnColor->setText(Translate(colour ? QStringLiteral("cap_monochrome") : QStringLiteral("cap_color")));
    // The new caption may have another width, so the button has to be aligned again.
    PlaceButtons(rpHistogram);
    if (!HasPreview() || ImGistrogram->width() <= 0 || ImGistrogram->height() <= 0) {
        ImGistrogram->clear();
        return;
    }
    m_histogram.Count(m_thumbnail);
    QImage target(ImGistrogram->size(), QImage::Format_RGB32);
    m_histogram.Draw(target, colour ? THistogram::hmColor : THistogram::hmMonochrome,
                     rpImage->palette().color(QPalette::Window));
    ImGistrogram->setPixmap(QPixmap::fromImage(target));
}

// Remembers the section and refreshes everything before scrolling, because the panel heights
// depend on the fresh rows. A number outside 1 to 5 has no panel and results in a refresh alone.
void TfrInfo::ScrollToSection(int section)
{
    m_section = section;
    UpdateInfo();
    TSpkRollPanel *panel = PanelOf(section);
    if (panel && !panel->isHidden()) {
        // The panels' new heights are laid out and the scroll range follows
        // first, so that the panel's top is where it will be shown.
        QWidget *content = ScrollBox1->widget();
        content->layout()->activate();
        // The content must fill at least the viewport: with a viewport of 400 and panels needing
        // 900 it becomes 900 high, and with panels needing 300 it stays at 400.
        content->resize(ScrollBox1->viewport()->width(),
                        std::max(ScrollBox1->viewport()->height(), content->minimumSizeHint().height()));
        // The scroll bar limits the value to its range, so a panel near the end may not reach the
        // top.
        ScrollBox1->verticalScrollBar()->setValue(panel->y());
    }
}

// Decides which preview panels appear, then scrolls to the remembered section. As ScrollToSection
// calls UpdateInfo, this also reads the file again.
void TfrInfo::ArrangePanels()
{
    ScrollBox1->verticalScrollBar()->setValue(0);
    const bool preview = !m_fileName.isEmpty() && QFileInfo::exists(m_fileName) && HasPreview();
    rpImage->setVisible(preview);
    rpHistogram->setVisible(preview);
    btnView->setVisible(static_cast<bool>(OnView));
    // Zero stands for no section chosen yet and is replaced by 1, which ScrollToSection then
    // remembers.
    ScrollToSection(m_section == 0 ? 1 : m_section);
    for (TSpkRollPanel *panel : {rpImage, rpHistogram, rpInfo, rpExif, rpIPTC})
        PlaceButtons(panel);
    // Each call puts the second widget right after the first, so the chain has to be built from
    // top to bottom.
    setTabOrder(rpImage, rpHistogram);
    setTabOrder(rpHistogram, rpInfo);
    setTabOrder(rpInfo, rpExif);
    setTabOrder(rpExif, rpIPTC);
}

// Aligns the visible caption buttons from the right edge. In a panel 300 wide the start is 296: a
// toggle of 60 goes to x = 236, and an edit button of 40 follows at 228 - 40 = 188.
void TfrInfo::PlaceButtons(TSpkRollPanel *panel)
{
    int right = panel->width() - 4;
    const int top = panel->Margin() + 2;
    for (QObject *child : panel->children()) {
        auto *button = qobject_cast<QToolButton *>(child);
        // The roll panel's own caption button is left at the size the panel gave it.
        if (!button || button == panel->CaptionButton())
            continue;
        button->adjustSize();
        button->setFixedHeight(k_CaptionHeight - 4);
    }
    // From the right: the toggle, then (8 pixels left of it) the edit button.
    QToolButton *order[] = {btnView, btnColor, gbShow1, gbShow2, gbShow3, btnEditIptc};
    for (QToolButton *button : order) {
        // Hidden buttons take no space, so the next one moves up to the right.
        if (button->parentWidget() != panel || button->isHidden())
            continue;
        right -= button->width();
        button->move(right, top);
        button->raise();
        right -= 8;
    }
}

// Renews the fixed texts and then realigns the buttons, whose widths depend on them. Row captions
// in the trees are translated by FillTree and change with the next UpdateInfo.
void TfrInfo::Localize()
{
    rpImage->SetCaption(Translate(QStringLiteral("cap_image")));
    rpHistogram->SetCaption(Translate(QStringLiteral("ALS_BR_EQUALIZER")));
    rpInfo->SetCaption(Translate(QStringLiteral("cap_image_info")));
    rpExif->SetCaption(Translate(QStringLiteral("cap_exif")));
    rpIPTC->SetCaption(Translate(QStringLiteral("cap_iptc")));
    btnView->setText(Translate(QStringLiteral("ALS_VIEW")));
    btnColor->setText(
        Translate(btnColor->isChecked() ? QStringLiteral("cap_monochrome") : QStringLiteral("cap_color")));
    btnEditIptc->setText(Translate(QStringLiteral("ALS_EDIT")));
    lbNoFiles->setText(Translate(QStringLiteral("cap_no_files_sel")));
    btnView->setToolTip(Translate(QStringLiteral("hint_view")));
    btnColor->setToolTip(Translate(QStringLiteral("hint_color")));
    for (QToolButton *toggle : {gbShow1, gbShow2, gbShow3}) {
        toggle->setToolTip(Translate(QStringLiteral("hint_show")));
        toggle->setText(
            Translate(toggle->isChecked() ? QStringLiteral("cap_hide_all") : QStringLiteral("cap_show_all")));
    }
    btnEditIptc->setToolTip(Translate(QStringLiteral("hint_edit_iptc")));
    for (TSpkRollPanel *panel : {rpImage, rpHistogram, rpInfo, rpExif, rpIPTC})
        PlaceButtons(panel);
}

// Redraws previews and realigns buttons on resizes, and treats a mouse release on the thumbnail as
// a request to view. Events still go on to the base class, so the watched widgets receive them as
// usual.
bool TfrInfo::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == rpImage || watched == ImThumb)
            rpImageResize();
        else if (watched == rpHistogram)
            rpHistogramResize();
        // The thumbnail label is watched too, but it is no roll panel, so the cast skips it.
        if (auto *panel = qobject_cast<TSpkRollPanel *>(watched))
            PlaceButtons(panel);
    } else if (event->type() == QEvent::MouseButtonRelease && watched == ImThumb) {
        rpImageClick();
    }
    return TFrParent::eventFilter(watched, event);
}

void TfrInfo::resizeEvent(QResizeEvent *event)
{
    TFrParent::resizeEvent(event);
    // The value column takes what the caption column leaves, but at least 60 pixels: with a
    // caption column of 120, a viewport of 463 gives 343 and one of 150 gives 60.
    for (QTreeWidget *tree : {VSTInfo, VSTExif, VSTIptc})
        tree->setColumnWidth(1, std::max(60, tree->viewport()->width() - tree->columnWidth(0)));
}

// Returns 0 for a tree that is not one of the three, which callers can test.
int TfrInfo::SectionOf(const QTreeWidget *tree) const
{
    return tree == VSTInfo ? 1 : tree == VSTExif ? 2 : tree == VSTIptc ? 3 : 0;
}

QTreeWidget *TfrInfo::TreeOf(int section) const
{
    QTreeWidget *trees[] = {VSTInfo, VSTExif, VSTIptc};
    return section >= 1 && section <= 3 ? trees[section - 1] : nullptr;
}

QToolButton *TfrInfo::ToggleOf(int section) const
{
    QToolButton *toggles[] = {gbShow1, gbShow2, gbShow3};
    return section >= 1 && section <= 3 ? toggles[section - 1] : nullptr;
}

// Counts all five panels from 1, unlike TreeOf and ToggleOf, which count just the three trees;
// callers holding a tree section add 2. Other numbers give null.
TSpkRollPanel *TfrInfo::PanelOf(int section) const
{
    TSpkRollPanel *panels[] = {rpImage, rpHistogram, rpInfo, rpExif, rpIPTC};
    return section >= 1 && section <= 5 ? panels[section - 1] : nullptr;
}

} // namespace korvane
