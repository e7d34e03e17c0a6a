#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

#include "browser/DockDropZone.h"

class QDockWidget;
class QMainWindow;

namespace korvane {

class TDockPanel;
class TDockableForm;
class TPageControlHost;

// The one registry of the main window's dock panels, tabbed hosts and
// dockable forms; it writes their arrangement as the layout string and puts
// an arrangement back from one. It belongs to the main window (its owner),
// which also parents every panel, host and form, so names are looked up
// among the registered objects.
//
// Forms and hosts are dock widgets of the owner. A panel is one of the
// owner's dock areas. A form or host whose stored state says it is docked is
// parked (taken out of every area, hidden) until its panel's dock tree
// places it.
class TDockHandler : public QObject
{
    Q_OBJECT

public:
    // The owner's handler, made on the first call.
    static TDockHandler *Instance(QMainWindow *owner);
    ~TDockHandler() override;

    QMainWindow *Owner() const { return m_owner; }
    // False once the owner's destruction has begun.
    bool OwnerAlive() const;

    void BeginUpdate();
    void EndUpdate();
    // Deepens shallow panels to their least depth and records the depth of
    // panels whose last client left.
    virtual void UpdateDockPanels();

    virtual QString SaveToString();
    virtual void LoadFromString(const QString &text);
    // The "dockData" value of the key (a path in the per-user settings store).
    // Loaded tells afterwards whether a stored layout was found.
    void LoadFromRegistry(const QString &key);
    void SaveToRegistry(const QString &key);
    bool Loaded() const { return m_loaded; }
    bool LayoutLoading() const { return m_layoutLoading; }
    // A tabbed host of the older layout form for one side ("Left", "Top",
    // "Right" or "Bottom").
    void LoadOldHost(const QString &side, const QString &text);

    virtual void AddDockPanel(TDockPanel *panel);
    virtual void RemoveDockPanel(TDockPanel *panel);
    virtual void AddPageControlHost(TPageControlHost *host);
    virtual void RemovePageControlHost(TPageControlHost *host);
    virtual void AddDockableForm(TDockableForm *form);
    virtual void RemoveDockableForm(TDockableForm *form);

    QList<TDockPanel *> DockPanels() const;
    QList<TPageControlHost *> PageControlHosts() const;
    QList<TDockableForm *> DockableForms() const;
    TDockPanel *FindDockPanel(const QString &name) const;
    TPageControlHost *FindPageControlHost(const QString &name) const;
    TDockableForm *FindDockableForm(const QString &name) const;
    // A form or host by name.
    QDockWidget *FindDockClient(const QString &name) const;
    // The panel whose area holds the widget, or null.
    TDockPanel *PanelOf(const QDockWidget *widget) const;

    // The hidden site: a parked widget keeps the visibility it should get
    // when a dock tree places it.
    void Park(QDockWidget *widget, bool visible);
    bool IsParked(const QDockWidget *widget) const { return m_parked.contains(widget); }
    // Takes the widget off the hidden site; returns the visibility it keeps.
    bool Unpark(QDockWidget *widget);
    // Takes the widget out of wherever it is and floats it at the rectangle.
    void FloatAt(QDockWidget *widget, const QRect &screenRect, bool visible);
    // A name no registered object has yet: base + 1, 2, ...
    QString UniqueName(const QString &base) const;

    // The tabbed host whose page holds the form, or null.
    TPageControlHost *HostOf(const TDockableForm *form) const;
    // What letting go of the dragged form or host at the screen point would
    // do; floatRect is where it would float. The mouse gestures and their
    // preview ask this, and DropAt carries it out.
    TDockZone DockZoneAt(const QDockWidget *dragged, const QPoint &globalPos, const QRect &floatRect) const;
    TDockZone DropAt(QDockWidget *dragged, const QPoint &globalPos, const QRect &floatRect);

private:
    explicit TDockHandler(QMainWindow *owner);
    // The visible clients of every panel, panel by panel, then the visible
    // floating hosts: the windows a drop may land on, in the order the zone
    // numbers them.
    QList<QDockWidget *> DropTargets(QList<int> *panelOf) const;

    QMainWindow *m_owner;
    QList<QPointer<TDockPanel>> m_panels;
    QList<QPointer<TPageControlHost>> m_hosts;
    QList<QPointer<TDockableForm>> m_forms;
    QHash<const QDockWidget *, bool> m_parked;
    int m_updateCount = 0;
    bool m_loaded = false;
    bool m_layoutLoading = false;
};

} // namespace korvane
