/*
 * Adapts the general information window to the main program by passing the frame's edit, view and
 * read requests to the supplied actions object. Showing the window creates a lock object; hiding,
 * closing or destroying it drops that lock. In the show, hide and close handlers the base class
 * runs first.
 */
#include "shared/widgets/HintFormMy.h"

#include "shared/CustUtils.h"
#include "shared/widgets/InfoFrame.h"

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QHideEvent>
#include <QShowEvent>

namespace korvane {

TfmHintMy::TfmHintMy(TInfoWindowActions &actions, QWidget *parent) : TfmHint(parent, ssMain), m_actions(actions)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setMinimumWidth(298);
    setSizeGripEnabled(true);
    Frame()->OnEditIptc = [this] { EditIptc(); };
    Frame()->OnView = [this] { ViewImage(); };
    Frame()->OnGetReadableFile = [this](QString &name) { GetReadableFile(name); };
}

TfmHintMy::~TfmHintMy()
{
    ReleaseCatalogueLock();
}

void TfmHintMy::showEvent(QShowEvent *event)
{
    TfmHint::showEvent(event);
    // A repeated show event keeps the lock already held.
    if (!m_catalogueLock)
        m_catalogueLock.emplace();
}

void TfmHintMy::hideEvent(QHideEvent *event)
{
    TfmHint::hideEvent(event);
    ReleaseCatalogueLock();
}

void TfmHintMy::FormClose()
{
    TfmHint::FormClose();
    ReleaseCatalogueLock();
    // The pointer becomes null if the control was destroyed while the window was open.
    QWidget *control = ReturnControl;
    if (control && QApplication::applicationState() == Qt::ApplicationActive && control->window()->isVisible() &&
        control->isVisible() && control->isEnabled() && control->focusPolicy() != Qt::NoFocus)
        control->setFocus();
}

void TfmHintMy::ReleaseCatalogueLock()
{
    m_catalogueLock.reset();
}

void TfmHintMy::GetReadableFile(QString &fileName)
{
    m_actions.GetReadableFile(fileName);
}

void TfmHintMy::EditIptc()
{
    // Closing gives up the window's own lock; the block below then takes one just for the editor's
    // run.
    if (!Pinned() && isVisible())
        close();
    bool confirmed = false;
    {
        const TDBLocker lock;
        // A pinned window stays on top: the editor must stand in front of it.
        confirmed = m_actions.RunIptcEditor(GetFileName(), ItemId, isVisible() ? this : nullptr);
    }
    if (confirmed && isVisible())
        QCursor::setPos(mapToGlobal(rect().center()));
    if (Pinned())
        RefreshLayout();
}

void TfmHintMy::ViewImage()
{
    close();
    const QString file = GetFileName();
    m_actions.OpenInViewer(file);
    // Deleted after the viewer call has returned, and only when the shown file is itself a
    // temporary copy.
    if (IsTempFile(file))
        QFile::remove(file);
}

} // namespace korvane
