/*
 * Turns the callbacks of a safe move into a gauge window and message boxes. Start opens the gauge,
 * Step and Progress update it, AbortRequested and ConfirmAbort work on its cancel flag, and Finish
 * closes it. The hooks capture this object by pointer, so it must outlive them.
 */
#include "browser/widgets/SafeMoveGouge.h"

#include "browser/widgets/GougeForm.h"
#include "shared/CustUtils.h"
#include "shared/MultiLang.h"
#include "shared/widgets/vqz_messages.h"

#include <QApplication>
#include <QLabel>

namespace korvane {

TSafeMoveGouge::TSafeMoveGouge(QWidget *owner) : m_owner(owner) {}

TSafeMoveGouge::~TSafeMoveGouge()
{
    if (m_gouge)
        m_gouge->close();
}

TSafeMoveHooks TSafeMoveGouge::Hooks()
{
    TSafeMoveHooks hooks;
    hooks.Start = [this](int maximum) { Start(maximum); };
    hooks.Step = [this] {
        if (m_gouge)
            m_gouge->Step(true);
    };
    hooks.Progress = [this](const QString &caption, const QString &label) {
        if (!m_gouge)
            return;
        m_gouge->setWindowTitle(caption);
        m_gouge->lbCaption->setText(label);
    };
    hooks.AbortRequested = [this] { return m_gouge && m_gouge->Cancelled; };
    hooks.ConfirmAbort = [this] {
        if (Ask(LangText("mess_abort_operation"), 0, 2) == mrOk)
            return true;
        // Without this reset AbortRequested would keep answering true after the user chose to go
        // on.
        if (m_gouge)
            m_gouge->Cancelled = false;
        return false;
    };
    hooks.AskDecryptError = [this](const QString &fileName) {
        return Ask(QStringLiteral("(") + fileName + QStringLiteral(") ") + LangText("mess_decrypt_err"), 0, 2) == mrOk;
    };
    hooks.Finish = [this](const TSafeMoveResult &result) { Finish(result); };
    return hooks;
}

void TSafeMoveGouge::Start(int maximum)
{
    if (m_gouge)
        m_gouge->close();
    m_gouge = new TfmGouge(m_owner);
    m_gouge->SetMax(maximum);
    m_gouge->show();
    // Paints at once instead of waiting for the event loop to get its turn.
    m_gouge->repaint();
}

void TSafeMoveGouge::Finish(const TSafeMoveResult &result)
{
    if (m_gouge)
        m_gouge->close();
    // Cleared by hand so that Gouge() is already null when the after-run callback runs, even if
    // closing only hid the window.
    m_gouge.clear();
    if (m_afterRun)
        m_afterRun();
    // Comes last, so the callback's work is done before a message waits for the user; an empty
    // summary shows nothing.
    const QString summary = TSafeMover::SkippedSummary(result);
    if (!summary.isEmpty())
        Ask(summary, 1, 1);
}

int TSafeMoveGouge::Ask(const QString &text, int kind, int buttonSet) const
{
    if (m_ask)
        return m_ask(text, kind, buttonSet);
    return ShowMessageDlg(text, ApplicationTitle(), kind, nullptr, 0, 1, buttonSet, m_owner);
}

} // namespace korvane
