#pragma once

#include "database/SafeMover.h"

#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace korvane {

class TfmGouge;

// The window side of a move into or out of a safe: the gauge window with its
// Cancel button, the question whether to stop, the question about a file
// that cannot be decrypted and the closing list of skipped files, all plugged
// into the mover's hooks. Lives for one run on the main thread.
class TSafeMoveGouge
{
public:
    // `owner`: the window the gauge and the questions belong to.
    explicit TSafeMoveGouge(QWidget *owner);
    ~TSafeMoveGouge();
    TSafeMoveGouge(const TSafeMoveGouge &) = delete;
    TSafeMoveGouge &operator=(const TSafeMoveGouge &) = delete;

    TSafeMoveHooks Hooks();

    // What the main window does after every run (refill the panels and the
    // safes lists); runs once the gauge is closed.
    void SetAfterRun(std::function<void()> afterRun) { m_afterRun = std::move(afterRun); }
    // Shows a message and answers its modal result; the message dialog unless
    // set (tests answer for the user).
    using TAsk = std::function<int(const QString &text, int kind, int buttonSet)>;
    void SetAsk(TAsk ask) { m_ask = std::move(ask); }

    // The gauge while a run shows it; null before and after.
    TfmGouge *Gouge() const { return m_gouge.data(); }

private:
    void Start(int maximum);
    void Finish(const TSafeMoveResult &result);
    int Ask(const QString &text, int kind, int buttonSet) const;

    QWidget *m_owner;
    QPointer<TfmGouge> m_gouge;
    std::function<void()> m_afterRun;
    TAsk m_ask;
};

} // namespace korvane
