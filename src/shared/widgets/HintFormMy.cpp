#include "shared/widgets/HintFormMy.h"

#include "shared/CustUtils.h"
#include "shared/widgets/InfoFrame.h"

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QHideEvent>
#include <QShowEvent>

namespace korvane {

TfmHintMy::TfmHintMy(QWidget *parent) : TfmHint(parent, ssMain)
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
    if (DecryptToTemporaryCopy)
        DecryptToTemporaryCopy(fileName);
}

void TfmHintMy::EditIptc()
{
    if (!Pinned() && isVisible())
        close();
    if (!RunIptcEditor)
        return;
    bool confirmed = false;
    {
        const TDBLocker lock;
        confirmed = RunIptcEditor(GetFileName(), ItemId);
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
    if (OpenInViewer)
        OpenInViewer(file);
    if (IsTempFile(file))
        QFile::remove(file);
}

} // namespace korvane
