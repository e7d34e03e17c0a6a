#pragma once

#include <QDockWidget>
#include <QPointer>

class QTabWidget;

namespace korvane {

class TDockDragger;
class TDockHandler;
class TDockableForm;

// A tool window holding several dockable forms as tabbed pages; floating or
// docked in a panel like a form. It dissolves itself once fewer than two
// visible pages are left: the last form takes its place.
class TPageControlHost : public QDockWidget
{
    Q_OBJECT

public:
    TPageControlHost(TDockHandler &handler, const QString &name);
    ~TPageControlHost() override;

    QTabWidget *PageControl() const { return m_pageControl; }
    TDockDragger *Dragger() const { return m_dragger; }

    virtual QString GetDockState() const;
    virtual void SetDockState(const QString &text);

    // A form may join unless it is here already or its tag is 1 or 2.
    bool CanDock(const TDockableForm *form) const;
    void DockForm(TDockableForm *form);
    // Takes the form out of its page and floats it where it stood; the host
    // dissolves on the next turn of the event loop when one visible page or
    // none is left.
    void UndockForm(TDockableForm *form);
    // A host dropped here: all its pages move over and it closes.
    void DockHost(TPageControlHost *other);
    QList<TDockableForm *> Forms() const;
    TDockableForm *ActiveForm() const;
    // 0 top, 1 bottom, 2 left, 3 right.
    void SetTabPos(int tabPos);
    int TabPos() const;

    void PageControlChange(int index);
    void Dissolve();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int PageOf(const TDockableForm *form) const;
    // Takes the form out of its page without placing it anywhere; returns
    // whether it was shown.
    bool ReleaseForm(TDockableForm *form);
    void UpdatePages();

    QPointer<TDockHandler> m_handler; // may go first when the owner frees its children
    QTabWidget *m_pageControl;
    TDockDragger *m_dragger = nullptr;
    bool m_dissolveScheduled = false;
};

} // namespace korvane
