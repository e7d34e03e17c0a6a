#pragma once

#include <QDockWidget>
#include <QPointer>

class QLabel;

namespace korvane {

class TDockDragger;
class TDockHandler;

// The base of the main window's tool windows: a dock widget of the owner
// that floats, docks into an edge panel or becomes a page of a tabbed host.
// Docked in a panel it shows its own caption bar; in a host the tab carries
// the caption.
class TDockableForm : public QDockWidget
{
    Q_OBJECT

public:
    TDockableForm(TDockHandler &handler, const QString &name, const QString &caption);
    ~TDockableForm() override;

    virtual QString GetDockState() const;
    virtual void SetDockState(const QString &text);
    // Shows the caption bar exactly when the form is docked in a panel.
    virtual void UpdateCaptionBar();
    // Whether the form stands as a page of a tabbed host.
    bool InHost() const;
    // The form's rectangle on the screen, wherever it stands.
    QRect ScreenRect() const;
    // Whether the form, floating, stays above the other windows.
    virtual bool StaysOnTop() const { return false; }
    TDockDragger *Dragger() const { return m_dragger; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The handler may go first when the owner frees its children.
    QPointer<TDockHandler> m_handler;
    QWidget *m_captionBar;
    QLabel *m_caption;
    QWidget *m_noCaptionBar;
    TDockDragger *m_dragger = nullptr;
};

} // namespace korvane
