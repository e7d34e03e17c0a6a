/*
 * Turns a scheme number into a table of colours and puts that table, with the program's fonts,
 * onto widget trees through a palette, a style sheet and settings for each control type. The
 * number, the table and the design variant are file-wide state: the table must be rebuilt after
 * the number changes, and the forms styled again after that, which SetColorScheme does in this
 * order. ApplyDesign styles one control and everything below it, and RestyleForms repeats that for
 * the listed forms. The text helpers at the end share the variant, which decides whether a key is
 * looked up or taken as the finished text.
 */
#include "shared/widgets/img_collection.h"

#include "shared/MultiLang.h"
#include "shared/ZQImgUtils.h"
#include "shared/widgets/ImageCollection.h"
#include "shared/widgets/PicaView.h"
#include "shared/widgets/SlideBar.h"
#include "shared/widgets/SpkRollPanel.h"
#include "shared/zqSync.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include <cmath>
#include <optional>

namespace korvane {

// Writing this variable alone changes no colour: g_colors follows at the next BuildSchemeColors,
// and the controls at their next ApplyDesign. It starts with the same scheme as g_colors, so the
// two agree before any scheme is set.
int CurrentColorScheme = csSilver;

namespace {

// Read while roll panels and scroll areas are styled and while texts are fetched; the colour table
// does not depend on it.
TDesignVariant g_variant = dvMain;
TDesignColors g_colors = ComputeSchemeColors(csSilver);

// The three roles start as the same font but are held apart, so one of them can change without
// touching the callers of the others.
struct TFonts
{
    QFont design;
    QFont edit;
    QFont tree;
};

// Builds the fonts on the first call and keeps them until the program ends, so a later change of
// the system font is not picked up. Asking Qt for the system font needs the application object,
// which file-level variables would come too early for.
TFonts &Fonts()
{
    static std::optional<TFonts> fonts;
    if (!fonts) {
        const QFont limited = LimitDesignFont(CreateSystemFont());
        fonts = TFonts{limited, limited, limited};
    }
    return *fonts;
}

// Gives the #rrggbb form that style sheets read; an alpha value is dropped.
QString Css(const QColor &color)
{
    return color.name(QColor::HexRgb);
}

} // namespace

// Stores the variant and restyles nothing, so it belongs before the first ApplyDesign. Leaving
// dvImporter later does not undo the colours a roll panel got from it, because the other variants
// leave roll panels untouched.
void SetDesignVariant(TDesignVariant variant)
{
    g_variant = variant;
}

TDesignVariant DesignVariant()
{
    return g_variant;
}

// The lowest byte is red and the third is blue, the reverse of a web colour: 0xFEECDD gives red
// DD, green EC, blue FE. The top byte is ignored.
QColor ColorFromTColor(uint32_t value)
{
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

QColor DesignBlendColors(const QColor &a, const QColor &b, double weight)
{
    // The image helpers' blends: a single-precision weight and halves to
    // even, so that a design colour equals the same blend drawn anywhere else.
    return BlendColors(a, b, static_cast<float>(weight));
}

// Narrows the factor to single precision for the same reason as DesignBlendColors. The sign
// matters: the callers here pass factors from -0.7 to 0.8.
QColor DesignShadeColor(const QColor &color, double factor)
{
    return ShadeColor(color, static_cast<float>(factor));
}

QColor SchemeBaseColor(int scheme)
{
    // The tool-bar colours of the four schemes, as the settings of older
    // installations hold them.
    switch (scheme) {
    case csBlue:
        return ColorFromTColor(0xFEECDD);
    case csSilver:
        return ColorFromTColor(0xFAF4F3);
    case csOlive:
        return ColorFromTColor(0xDEF7F4);
    // The classic scheme and every unknown number end here, so a bad value from the settings still
    // gives a usable colour.
    default:
        return ColorFromTColor(0xC8D0D4);
    }
}

// Depends on the scheme number alone and changes no shared state, so it can also serve to look at
// a scheme without switching to it.
TDesignColors ComputeSchemeColors(int scheme)
{
    TDesignColors d;
    const QColor c = SchemeBaseColor(scheme);
    // Most shades below start from this panel colour and not from the base, so changing its factor
    // shifts nearly the whole table.
    const QColor b = DesignShadeColor(c, -0.1);
    const QColor l = DesignShadeColor(c, 0.2);
    const QColor a = DesignShadeColor(b, 0.2);
    d.Base = c;
    d.Panel = b;
    d.Form = l;
    d.TabBackground = l;
    d.TabBorder = DesignShadeColor(b, -0.3);
    d.ViewBackground = DesignShadeColor(b, 0.2);
    d.GroupBand = DesignShadeColor(b, -0.2);
    d.ListView1 = DesignShadeColor(b, 0.4);
    d.ListView2 = Qt::black;
    d.Splitter = Qt::black;
    d.SplitterFrom = DesignShadeColor(b, 0.8);
    d.SplitterTo = DesignShadeColor(b, 0.2);
    // This green and the greys for disabled parts are fixed values, the same in every scheme.
    d.SlideActive = ColorFromTColor(0x008000);
    d.SlideInactive = DesignShadeColor(b, -0.7);
    d.SlideDivider = DesignShadeColor(b, -0.5);
    d.SlideDividerDisabled = ColorFromTColor(0x808080);
    d.SlideCross = DesignShadeColor(ColorFromTColor(0x008000), 0.3);
    d.SlideCrossDisabled = ColorFromTColor(0x808080);
    d.SlideCrossShadow = DesignShadeColor(b, -0.3);
    d.SlideCrossShadowDisabled = d.SlideCrossShadow;
    d.SlideLine = DesignShadeColor(b, 0.3);
    d.SlideLineShadow = DesignShadeColor(b, -0.3);
    d.EditHighlight = DesignShadeColor(b, 0.3);
    d.SelectorBorder = DesignShadeColor(b, -0.3);
    d.RollPanel = DesignShadeColor(b, 0.2);
    d.RollCaptionFrom = d.RollPanel;
    d.RollCaptionTo = DesignShadeColor(b, 0.8);
    d.RollMargin = DesignShadeColor(b, -0.4);
    d.ButtonFrom = l;
    d.ButtonTo = a;
    // Numbers below 0 or above 3 get the classic border, in line with the classic base colour they
    // were given above.
    d.ButtonBorder =
        scheme == csClassic || scheme < 0 || scheme > 3 ? DesignShadeColor(b, -0.1) : DesignShadeColor(b, -0.35);
    // This is a range test: a scheme numbered between csBlue and csOlive would get the warm
    // colours too, even without a case of its own in the switches.
    if (scheme >= csBlue && scheme <= csOlive) {
        // The warm hot and pressed colours of the office look.
        d.HotFrom = ColorFromTColor(0xCCF4FF);
        d.HotTo = ColorFromTColor(0x91D0FF);
        d.PressedFrom = ColorFromTColor(0x4E91FE);
        d.PressedTo = ColorFromTColor(0x8ED3FF);
        d.SplitterHotFrom = d.HotTo;
    } else {
        d.HotFrom = DesignShadeColor(b, 0.6);
        d.HotTo = DesignShadeColor(b, 0.3);
        d.PressedFrom = DesignShadeColor(b, -0.2);
        d.PressedTo = DesignShadeColor(b, -0.05);
        d.SplitterHotFrom = d.HotFrom;
    }
    d.SplitterHotTo = Qt::white;
    switch (scheme) {
    case csBlue:
        d.Highlight = ColorFromTColor(0xC56A31);
        break;
    case csSilver:
        d.Highlight = ColorFromTColor(0x8F6D6E);
        break;
    case csOlive:
        d.Highlight = ColorFromTColor(0x70A093);
        break;
    default:
        d.Highlight = ColorFromTColor(0x6A240A);
        break;
    }
    d.HighlightedText = Qt::white;
    return d;
}

void BuildSchemeColors()
{
    g_colors = ComputeSchemeColors(CurrentColorScheme);
}

// The reference is to the live table, so a caller that keeps it sees the new colours after the
// next BuildSchemeColors. Copy the values to hold on to the old ones.
const TDesignColors &DesignColors()
{
    return g_colors;
}

// The order matters: the table is computed from the number, and the forms are painted from the
// table. Restyling first would apply the old colours again.
void SetColorScheme(int scheme)
{
    CurrentColorScheme = scheme;
    BuildSchemeColors();
    RestyleForms();
}

QPalette DesignPalette()
{
    const TDesignColors &d = g_colors;
    // Starting from the application's palette keeps every role that is not set below, such as the
    // text colours of disabled controls.
    QPalette palette = QApplication::palette();
    // Both groups get the same colours, so a window does not change its look when it loses the
    // focus.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, d.Form);
        palette.setColor(group, QPalette::WindowText, Qt::black);
        palette.setColor(group, QPalette::Base, d.ViewBackground);
        palette.setColor(group, QPalette::AlternateBase, d.ListView1);
        palette.setColor(group, QPalette::Text, Qt::black);
        palette.setColor(group, QPalette::Button, d.Form);
        palette.setColor(group, QPalette::ButtonText, Qt::black);
        palette.setColor(group, QPalette::Light, Qt::white);
        palette.setColor(group, QPalette::Midlight, d.ButtonTo);
        palette.setColor(group, QPalette::Mid, d.TabBorder);
        palette.setColor(group, QPalette::Dark, DesignShadeColor(d.Panel, -0.5));
        palette.setColor(group, QPalette::Shadow, DesignShadeColor(d.Panel, -0.7));
        palette.setColor(group, QPalette::Highlight, d.Highlight);
        palette.setColor(group, QPalette::HighlightedText, d.HighlightedText);
    }
    // Disabled fields take the form's colour as their base and so blend into the form.
    palette.setColor(QPalette::Disabled, QPalette::Window, d.Form);
    palette.setColor(QPalette::Disabled, QPalette::Base, d.Form);
    palette.setColor(QPalette::Disabled, QPalette::Button, d.Form);
    return palette;
}

// The same table must always give the same text, because ApplyDesign and InheritsSheet compare
// sheets as strings to avoid needless repolishing.
QString DesignStyleSheet()
{
    const TDesignColors &d = g_colors;
    // Runs from top to bottom. Both colours go into one arg call, which fills the two places in a
    // single pass.
    const auto gradient = [](const QColor &from, const QColor &to) {
        return QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2)").arg(Css(from), Css(to));
    };
    QString css;
    css +=
        QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 3px; padding: 4px 10px; background: %2; }\n")
            .arg(Css(d.ButtonBorder), gradient(d.ButtonFrom, d.ButtonTo));
    css += QStringLiteral("QPushButton:hover { background: %1; }\n").arg(gradient(d.HotFrom, d.HotTo));
    // Must stay after the hover rule: both weigh the same and the later one wins, so in the other
    // order a button pressed under the mouse would keep its hover colours.
    css += QStringLiteral("QPushButton:pressed, QPushButton:checked { background: %1; }\n")
               .arg(gradient(d.PressedFrom, d.PressedTo));
    css += QStringLiteral("QPushButton:focus { border: 1px solid %1; }\n").arg(Css(d.SlideDivider));
    css += QStringLiteral("QPushButton:disabled { color: %1; background: %2; }\n")
               .arg(Css(QColor(0x80, 0x80, 0x80)), Css(d.Form));
    // Spin and date boxes keep the base style's frame: given a border, Qt
    // draws their up and down buttons without arrows and a date box's
    // drop-down button half framed.
    css += QStringLiteral("QLineEdit { border: 1px solid %1; padding: 1px 2px; background: white; }\n")
               .arg(Css(d.SelectorBorder));
    css += QStringLiteral("QLineEdit:focus { background: %1; }\n").arg(Css(d.EditHighlight));
    // The splitter needs its own gradient text, because it runs from left to right.
    css += QStringLiteral("QSplitter::handle { background: %1; }\n")
               .arg(QStringLiteral("qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, stop:1 %2)")
                        .arg(Css(d.SplitterFrom), Css(d.SplitterTo)));
    css += QStringLiteral("QTabWidget::pane { border: 1px solid %1; background: %2; }\n")
               .arg(Css(d.TabBorder), Css(d.Panel));
    css += QStringLiteral("QTabBar::tab { background: %1; border: 1px solid %2; padding: 3px 8px; }\n")
               .arg(Css(d.TabBackground), Css(d.TabBorder));
    css += QStringLiteral("QTabBar::tab:selected { background: %1; }\n").arg(Css(d.Panel));
    css += QStringLiteral(
               "QHeaderView::section { background: %1; border: 0px; border-right: 1px solid %2; height: 20px; }\n")
               .arg(Css(d.Panel), Css(d.TabBorder));
    return css;
}

QFont CreateSystemFont()
{
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont);
}

QFont LimitDesignFont(const QFont &font)
{
    QFont limited = font;
    // A font set in points reports a pixel size of -1, so QFontInfo works out the real one. At 96
    // dpi, 12 points are 16 pixels and get cut to 15, while 9 points are 12 pixels and stay a
    // point size.
    const int pixels = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    if (pixels > 15)
        limited.setPixelSize(15);
    return limited;
}

// Returns a copy, so a caller may change it, as StyleControl does with the underline, without
// affecting the stored font.
QFont DesignFont()
{
    return Fonts().design;
}

QFont DesignEditFont()
{
    return Fonts().edit;
}

QFont DesignTreeFont()
{
    return Fonts().tree;
}

namespace {

// Sets the role for the active, inactive and disabled groups at once, so it also overrides what
// DesignPalette chose for disabled controls.
void SetColor(QWidget *widget, QPalette::ColorRole role, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
}

// A control told the font it shows already still gets a change event for
// itself and its children, and a combo box builds its drop-down list for it;
// equal fonts are left alone.
void SetFont(QWidget *control, const QFont &font)
{
    if (control->font() != font)
        control->setFont(font);
}

// The first matching type wins and ends the work, so a derived class has to be tested before its
// base. A type without a branch keeps what it inherits from its parent.
void StyleControl(QWidget *control, bool padTabs)
{
    const TDesignColors &d = g_colors;
    // Check boxes and radio buttons are abstract buttons too; the second half of the test lets
    // them through to their own branches.
    if (auto *button = qobject_cast<QAbstractButton *>(control);
        button && (qobject_cast<QPushButton *>(control) || qobject_cast<QToolButton *>(control))) {
        // Buttons in this font family keep it; the design font would replace the glyphs they show.
        if (button->font().family() != QLatin1String("Korvane32"))
            SetFont(button, DesignFont());
        // Without focus, a click on a tool bar leaves the keyboard input where it was. A button
        // without a parent is no problem, since qobject_cast answers null for null.
        if (auto *tool = qobject_cast<QToolButton *>(control); tool && qobject_cast<QToolBar *>(tool->parentWidget())) {
            tool->setAutoRaise(true);
            tool->setFocusPolicy(Qt::NoFocus);
        }
        return;
    }
    if (auto *label = qobject_cast<QLabel *>(control)) {
        QFont font = DesignFont();
        // The underline is the one trait carried over; bold, italic or a size of the label's own
        // gives way to the design font.
        font.setUnderline(label->font().underline());
        SetFont(label, font);
        return;
    }
    if (qobject_cast<QLineEdit *>(control) || qobject_cast<QAbstractSpinBox *>(control)) {
        SetFont(control, DesignEditFont());
        return;
    }
    if (qobject_cast<QCheckBox *>(control)) {
        SetFont(control, DesignEditFont());
        control->setFocusPolicy(Qt::StrongFocus);
        return;
    }
    if (qobject_cast<QRadioButton *>(control)) {
        SetFont(control, DesignFont());
        return;
    }
    if (auto *grid = qobject_cast<TThumbGrid *>(control)) {
        SetFont(grid, DesignFont());
        SetColor(grid, QPalette::Base, d.ViewBackground);
        SetColor(grid->viewport(), QPalette::Base, d.ViewBackground);
        // The band colour is a setting of the grid and not a palette role, so it has to be handed
        // over separately.
        grid->SetGroupBandColor(d.GroupBand);
        return;
    }
    // Has to come before the item view branch: a QListWidget is an item view as well and would get
    // the view background instead of the form colour.
    if (auto *list = qobject_cast<QListWidget *>(control)) {
        SetFont(list, DesignFont());
        SetColor(list, QPalette::Base, d.Form);
        return;
    }
    if (auto *view = qobject_cast<QAbstractItemView *>(control)) {
        SetFont(view, DesignFont());
        SetColor(view, QPalette::Base, d.ViewBackground);
        return;
    }
    if (auto *splitter = qobject_cast<QSplitter *>(control)) {
        splitter->setHandleWidth(3);
        return;
    }
    if (auto *tabs = qobject_cast<QTabWidget *>(control)) {
        SetFont(tabs, DesignFont());
        // The five spaces are added to the current title on each run, so ask for padding once per
        // tab widget.
        if (padTabs)
            for (int i = 0; i < tabs->count(); ++i)
                tabs->setTabText(i, tabs->tabText(i) + QStringLiteral("     "));
        return;
    }
    if (auto *slider = qobject_cast<TSlideBar *>(control)) {
        SetFont(slider, DesignFont());
        // Thumb styles from tsCircle1R to tsCircle1B are kept as a deliberate choice of the form;
        // any other becomes tsBar2.
        if (slider->ThumbStyle() < TSlideBar::tsCircle1R || slider->ThumbStyle() > TSlideBar::tsCircle1B)
            slider->SetThumbStyle(TSlideBar::tsBar2);
        slider->SetActiveColor(d.SlideActive);
        slider->SetInactiveColor(d.SlideInactive);
        slider->SetDividerColor(d.SlideDivider);
        slider->SetDividerColorDisabled(d.SlideDividerDisabled);
        slider->SetCrossColor(d.SlideCross);
        slider->SetCrossColorDisabled(d.SlideCrossDisabled);
        slider->SetCrossColorShadow(d.SlideCrossShadow);
        slider->SetCrossColorShadowDisabled(d.SlideCrossShadowDisabled);
        slider->SetLineColor(d.SlideLine);
        slider->SetLineColorShadow(d.SlideLineShadow);
        // Fixes the size across the bar; the length stays with the layout.
        if (slider->Orientation() == TSlideBar::orHorizontal)
            slider->setFixedHeight(19);
        else
            slider->setFixedWidth(21);
        return;
    }
    if (auto *roll = qobject_cast<TSpkRollPanel *>(control)) {
        // Outside the importer a roll panel keeps its own look. Here both body colours are equal,
        // which makes the body flat, while the caption runs between two shades.
        if (g_variant == dvImporter) {
            SetFont(roll, DesignFont());
            roll->SetPanelColorFrom(d.RollPanel);
            roll->SetPanelColorTo(d.RollPanel);
            roll->SetCaptionColorFrom(d.RollCaptionFrom);
            roll->SetCaptionColorTo(d.RollCaptionTo);
            roll->SetCaptionGradientMode(TSpkRollPanel::gmUser);
            roll->SetMarginColor(d.RollMargin);
            roll->SetBorderColor(d.RollPanel);
            roll->SetCaptionHeight(22);
            roll->ShowCaptionButton(true);
        }
        return;
    }
    if (qobject_cast<QComboBox *>(control)) {
        SetFont(control, DesignFont());
        return;
    }
    if (auto *gauge = qobject_cast<QProgressBar *>(control)) {
        SetColor(gauge, QPalette::Highlight, DesignShadeColor(d.Base, -0.2));
        SetColor(gauge, QPalette::Base, DesignShadeColor(d.Base, 0.2));
        return;
    }
    if (auto *scroll = qobject_cast<QScrollArea *>(control)) {
        if (g_variant == dvImporter)
            SetColor(scroll->viewport(), QPalette::Window, d.ViewBackground);
        return;
    }
}

void StyleTree(QWidget *control, bool padTabs)
{
    StyleControl(control, padTabs);
    // The control is styled before its children are walked, so children created by the styling are
    // visited too. The list also holds layouts and other objects that are not widgets, which the
    // cast skips.
    for (QObject *child : control->children())
        if (auto *widget = qobject_cast<QWidget *>(child))
            StyleTree(widget, padTabs);
}

// Looks upward from the parent to the nearest window, that window included. A window itself
// answers false, so each one carries its own copy of the sheet.
bool InheritsSheet(const QWidget *control, const QString &sheet)
{
    if (control->isWindow())
        return false;
    for (const QWidget *above = control->parentWidget(); above; above = above->parentWidget()) {
        if (above->styleSheet() == sheet)
            return true;
        if (above->isWindow())
            break;
    }
    return false;
}

} // namespace

// A null control is ignored, and so is the unnamed last parameter. A sheet the control had of its
// own does not survive: it is cleared when the design sheet comes from above and replaced
// otherwise.
void ApplyDesign(QWidget *control, bool padTabs, bool)
{
    if (!control)
        return;
    // The root of a styling run carries the scheme; children inherit it.
    control->setPalette(DesignPalette());
    // Qt repolishes the whole tree on every sheet it is given, even the same
    // one again; children added since take the sheet from their parent anyway.
    // A control inside a window that carries the sheet already takes none of
    // its own: every look-up below a second copy would match each rule twice.
    const QString sheet = DesignStyleSheet();
    if (InheritsSheet(control, sheet)) {
        if (!control->styleSheet().isEmpty())
            control->setStyleSheet(QString());
    } else if (control->styleSheet() != sheet) {
        control->setStyleSheet(sheet);
    }
    if (control->isWindow()) {
        control->setAutoFillBackground(true);
        SetColor(control, QPalette::Window, g_colors.Form);
    }
    // Comes after the palette, because StyleControl changes single roles on top of it; the other
    // way round, a list passed as the root would lose its own background.
    StyleTree(control, padTabs);
}

// Does nothing while there is no form list. Forms that are not in the list keep their old colours
// until ApplyDesign is called for them.
void RestyleForms()
{
    if (!FormList)
        return;
    for (QObject *object : FormList->All())
        if (auto *widget = qobject_cast<QWidget *>(object))
            ApplyDesign(widget);
}

// With no button, no collection or no picture of that number, the button keeps the icon it has.
void SetButtonPictures(QAbstractButton *button, int number)
{
    if (button && ImageCollection && ImageCollection->HasPicture(number))
        button->setIcon(ImageCollection->Picture(number));
}

QString GetDesignText(const QString &key)
{
    if (g_variant == dvImporter) {
        // The importer's texts arrive looked up already; a quoted star marks a line break.
        QString text = key;
        // The star needs its quotes and a space on both sides, and all of these go with it: Copy
        // "*" files becomes Copy and files on two lines.
        text.replace(QStringLiteral(" \"*\" "), QStringLiteral("\r\n"));
        return text.trimmed();
    }
    return LangText(key);
}

QString GetDesignTextCap(const QString &key)
{
    QString text = GetDesignText(key);
    // An @ in second place keeps the first letter as written: a@bc ends as abc, but a#bc as Abc.
    // The test has to run before CleanDesignText, which removes the mark.
    if (!text.isEmpty() && !(text.size() > 1 && text.at(1) == QLatin1Char('@')))
        text.replace(0, 1, QLocale().toUpper(text.left(1)));
    return CleanDesignText(text);
}

QString CleanDesignText(const QString &text)
{
    // This exact text stands for a deliberately empty one.
    if (text == QStringLiteral("\"_\""))
        return QString();
    QString result = text;
    // A mark counts in second place alone, and one at most is removed: a#b#c becomes ab#c. Shorter
    // texts cannot hold a mark, and the size test also keeps at(1) within range.
    if (result.size() > 1) {
        if (result.at(1) == QLatin1Char('#'))
            result.remove(result.indexOf(QLatin1Char('#')), 1);
        else if (result.at(1) == QLatin1Char('@'))
            result.remove(result.indexOf(QLatin1Char('@')), 1);
    }
    return result;
}

} // namespace korvane
