#pragma once

#include <QObject>
#include <QPointer>
#include <QTabWidget>

class QDockWidget;

namespace korvane {

class TDockHandler;
class TDockableForm;

// An edge panel of the main window: one of its dock areas, with the depth a
// first client gets (iWidth), the least depth while it has visible clients
// (MinSize) and the tab position of tabbed hosts docked into it. Without
// clients it takes no room.
class TDockPanel : public QObject
{
    Q_OBJECT

public:
    TDockPanel(TDockHandler &handler, Qt::DockWidgetArea area, const QString &name);
    ~TDockPanel() override;

    int iWidth = 200;
    int MinSize = 50;
    QTabWidget::TabPosition TabPosition = QTabWidget::North;

    Qt::DockWidgetArea Area() const { return m_area; }
    bool Vertical() const; // a left or right panel
    // Forms and hosts docked here, in the order they stand.
    QList<QDockWidget *> Clients() const;
    QList<QDockWidget *> VisibleClients() const;
    // Width of a left or right panel, height of a top or bottom one; 0 empty.
    int Depth() const;
    void SetDepth(int depth);
    QSize Size() const;

    virtual QString GetDockState() const;
    virtual void SetDockState(const QString &text);

    // A plain drop: the client docks below (or right of) the others.
    void DockControl(QDockWidget *client);
    // A form dropped onto the middle of a docked client: a new tabbed host
    // takes the client's place and holds both.
    void DockTabbed(QDockWidget *target, TDockableForm *dragged);
    // Called by the handler's update: keeps the depth recorded while clients
    // are visible and gives it back as iWidth once the last one leaves.
    void Update();

private:
    void Place(QDockWidget *client);

    QPointer<TDockHandler> m_handler; // may go first when the owner frees its children
    Qt::DockWidgetArea m_area;
    int m_lastDepth = 0;
};

} // namespace korvane
