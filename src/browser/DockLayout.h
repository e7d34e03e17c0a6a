#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace korvane {

// Where a docked or floating tool window stands: its screen rectangle and
// whether it is shown and floating. The state text of a dockable form.
struct TDockFormState
{
    int Left = 0;
    int Top = 0;
    int Width = 200;
    int Height = 200;
    bool Visible = true;
    bool Floating = true;

    static TDockFormState FromText(const QString &text);
    QString ToText() const;
    bool operator==(const TDockFormState &) const = default;
};

template <class TState> struct TNamedDockState
{
    QString Name;
    TState State;
    bool operator==(const TNamedDockState &) const = default;
};

using TNamedFormState = TNamedDockState<TDockFormState>;

// A tabbed tool window: its pages (forms by name, in tab order), the caption
// of the active page, its own rectangle and tab position (0 top, 1 bottom,
// 2 left, 3 right).
struct TDockHostState
{
    QList<TNamedFormState> DockedControls;
    QString ActivePage;
    int Left = 0;
    int Top = 0;
    int Width = 200;
    int Height = 200;
    int TabPos = 0;
    bool Visible = true;
    bool Floating = true;

    static TDockHostState FromText(const QString &text);
    QString ToText() const;
    bool operator==(const TDockHostState &) const = default;
};

// One entry of a dock panel's tree: a docked control by name and its extent
// along the panel (height in a left or right panel, width in a top or bottom
// one), in the order the controls stand.
struct TDockTreeItem
{
    QString Name;
    int Extent = 0;
    bool operator==(const TDockTreeItem &) const = default;
};

// The panel's own serialisation of its dock tree, kept as bytes (the layout
// stores them as hex text).
QByteArray DockTreeToBytes(const QList<TDockTreeItem> &tree);
QList<TDockTreeItem> DockTreeFromBytes(const QByteArray &bytes);

// An edge panel: its clients with their state texts (a client is a form or a
// tabbed host, so the text is kept as written), its size, the depth it takes
// when a first client docks, and its dock tree.
struct TDockPanelState
{
    QList<TNamedDockState<QString>> DockClients;
    int Width = 200;
    int Height = 200;
    int iWidth = 200;
    QByteArray DockingData;

    static TDockPanelState FromText(const QString &text);
    QString ToText() const;
    bool operator==(const TDockPanelState &) const = default;
};

// A tabbed host of the older layout form, one per side: its size, the
// selected tab (-1 none) and its forms. Present only when the stored text
// named at least one form.
struct TOldHostState
{
    bool Present = false;
    int Width = 200;
    int Height = 200;
    int TabIndex = -1;
    QList<TNamedFormState> Forms;

    static TOldHostState FromText(const QString &text);
    bool operator==(const TOldHostState &) const = default;
};

// The whole stored arrangement of tool windows ("dockData"). The current form
// is version 1; a text with any other version (an empty text included) is
// read in the older form, whose fields are kept apart from the current ones.
struct TDockLayout
{
    // Version 1.
    QList<TNamedFormState> FloatingDockForms;
    QList<TNamedDockState<TDockHostState>> PageControlHosts;
    QList<TNamedDockState<TDockPanelState>> DockPanels;

    // The older form.
    bool OldForm = false;
    QList<TNamedFormState> Floating;
    TOldHostState pcLeft;
    TOldHostState pcTop;
    TOldHostState pcRight;
    TOldHostState pcBottom;

    static TDockLayout FromString(const QString &text);
    // Always the current form.
    QString ToString() const;
    bool operator==(const TDockLayout &) const = default;
};

} // namespace korvane
