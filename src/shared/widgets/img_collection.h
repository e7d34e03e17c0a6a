#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

#include <cstdint>

class QAbstractButton;
class QWidget;

namespace korvane {

// One look for every window of a program: the colour scheme, the design
// colours derived from it, the design fonts, the styling of a form and its
// controls by class, and the routines that turn language texts into captions.

// Which program's variant of the styling runs: the importer styles its roll
// panels and scroll boxes too, and its design texts are not keys.
enum TDesignVariant : uint8_t { dvMain = 0, dvImporter = 1 };
void SetDesignVariant(TDesignVariant variant);
TDesignVariant DesignVariant();

// 0 classic, 1 blue, 2 silver, 3 olive; any other number looks classic.
enum TColorScheme : int { csClassic = 0, csBlue = 1, csSilver = 2, csOlive = 3 };
// The program's scheme; the program context's design part keeps it.
extern int CurrentColorScheme;

// Colours of stored settings and older files are TColor values: blue in the
// third byte, red in the first.
QColor ColorFromTColor(uint32_t value);

// The blends the design colours are made with: a factor above 0 moves the
// colour towards white, 0 or below towards black.
QColor DesignBlendColors(const QColor &a, const QColor &b, double weight);
QColor DesignShadeColor(const QColor &color, double factor);

struct TDesignColors
{
    QColor Base;  // the scheme's tool-bar colour everything derives from
    QColor Panel; // browser panels, tab sheets, list headers
    QColor Form;  // every form
    QColor TabBackground;
    QColor TabBorder;
    QColor ViewBackground; // thumbnail lists, lists, trees, the importer's roll panels
    QColor GroupBand;
    QColor ListView1, ListView2;
    QColor Splitter, SplitterFrom, SplitterTo, SplitterHotFrom, SplitterHotTo;
    QColor SlideActive, SlideInactive, SlideDivider, SlideDividerDisabled, SlideCross, SlideCrossDisabled,
        SlideCrossShadow, SlideCrossShadowDisabled, SlideLine, SlideLineShadow;
    QColor EditHighlight;
    QColor SelectorBorder;
    QColor RollPanel, RollCaptionFrom, RollCaptionTo, RollMargin;
    QColor ButtonFrom, ButtonTo, ButtonBorder; // glow buttons: form colour to the glow end
    QColor HotFrom, HotTo, PressedFrom, PressedTo;
    QColor Highlight, HighlightedText;
};

// The first colour of a scheme's tool-bar gradient.
QColor SchemeBaseColor(int scheme);
TDesignColors ComputeSchemeColors(int scheme);
// Recomputes the design colours for CurrentColorScheme.
void BuildSchemeColors();
const TDesignColors &DesignColors();
// Sets CurrentColorScheme, rebuilds the colours and styles every form and
// frame of the form list again.
void SetColorScheme(int scheme);
QPalette DesignPalette();
QString DesignStyleSheet();

// Design fonts: the system's font with its character height limited to 15 pixels.
QFont CreateSystemFont();
QFont LimitDesignFont(const QFont &font);
QFont DesignFont();
QFont DesignEditFont();
QFont DesignTreeFont();

// Styles a control and all its children by their class; a window or a
// frame gets the scheme's palette and style sheet. padTabs appends five
// blanks to every tab caption. The third argument changes nothing.
void ApplyDesign(QWidget *control, bool padTabs = false, bool flag = false);
// Styles every form and frame of the form list again.
void RestyleForms();
// Gives a button the store's picture of that number, when it has one.
void SetButtonPictures(QAbstractButton *button, int number);

QString GetDesignText(const QString &key);
QString GetDesignTextCap(const QString &key);
QString CleanDesignText(const QString &text);

} // namespace korvane
