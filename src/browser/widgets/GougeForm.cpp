#include "browser/widgets/GougeForm.h"

#include "shared/MultiLang.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace korvane {

TfmGouge::TfmGouge(QWidget *parent) : TfmParent(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint);
    // Modal without blocking: the operation runs on while the rest of the
    // program takes no input.
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(357, 135);
    if (parent)
        setWindowTitle(parent->window()->windowTitle());

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(0, 0, 357, 2);
    AdvPanel1 = new QWidget(this);
    AdvPanel1->setObjectName(QStringLiteral("AdvPanel1"));
    AdvPanel1->setGeometry(0, 2, 357, 133);
    lbCaption = new QLabel(AdvPanel1);
    lbCaption->setObjectName(QStringLiteral("lbCaption"));
    lbCaption->setGeometry(14, 12, 329, 18);
    GaugeProgress = new QProgressBar(AdvPanel1);
    GaugeProgress->setObjectName(QStringLiteral("GaugeProgress"));
    GaugeProgress->setGeometry(14, 38, 329, 24);
    GaugeProgress->setRange(0, 100);
    GaugeProgress->setValue(0);
    GaugeProgress->setTextVisible(false);
    BtnCancel = new QPushButton(AdvPanel1);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnCancel->setGeometry(255, 84, 88, 28);
    connect(BtnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
}

TfmGouge::~TfmGouge()
{
    // Freed without a close: the lock and the cursor go all the same.
    FormClose();
}

void TfmGouge::Localize()
{
    BtnCancel->setText(LangText("ALS_FRM_CANCEL"));
    BtnCancel->setToolTip(LangText("hint_cancel"));
    lbCaption->setText(LangText("ALS_WAIT"));
}

void TfmGouge::SetMax(int maximum)
{
    GaugeProgress->setRange(0, std::max(maximum, 1));
}

void TfmGouge::Step(bool pump)
{
    if (pump)
        QApplication::processEvents();
    else
        QApplication::processEvents(QEventLoop::AllEvents, 1);
    GaugeProgress->setValue(std::min(GaugeProgress->value() + 1, GaugeProgress->maximum()));
    GaugeProgress->repaint();
}

void TfmGouge::showEvent(QShowEvent *event)
{
    FormShow();
    TfmParent::showEvent(event);
}

void TfmGouge::closeEvent(QCloseEvent *event)
{
    FormClose();
    // Not the dialog's own handling: it routes a close through reject(),
    // which here only asks to stop, and would leave the window on screen
    // after the operation has ended.
    QWidget::closeEvent(event); // NOLINT(bugprone-parent-virtual-call)
}

void TfmGouge::FormShow()
{
    if (!m_cursorSet) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        m_cursorSet = true;
    }
    if (!m_lock)
        m_lock.emplace(SyncObj);
}

void TfmGouge::FormClose()
{
    Cancelled = true;
    if (m_cursorSet) {
        QApplication::restoreOverrideCursor();
        m_cursorSet = false;
    }
    m_lock.reset();
}

} // namespace korvane
