#pragma once

#include "importer/ImporterStart.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace korvane {

// The main window's one-shot scheduler without the window: what the start
// timer's tick does (rescan, close, or the start decision), the run of a
// scan or copy with its stop request, and the close that waits for that run.
// The window owns one, starts its timer when TimerEnabled() turns on and
// carries out the answered action.
class TImporterScheduler
{
public:
    enum class TTick {
        Nothing,     // timer off, nothing to do
        WaitForStop, // a rescan is due but a scan still runs: stop asked, timer stays on
        Scan,        // scan SourcePath() now
        Close,       // close the window
        ChooseDrive  // no argument: let the user choose the source
    };

    TImporterScheduler(QStringList args, TStartProbe probe);

    // Arguments without the program's own name.
    const QStringList &Arguments() const { return m_args; }
    QString SourcePath() const { return m_sourcePath; }
    void SetSourcePath(const QString &path) { m_sourcePath = path; }

    bool TimerEnabled() const { return m_timerEnabled; }
    void EnableTimer() { m_timerEnabled = true; }
    bool ReloadPending() const { return m_reloadPending; }
    // The end of a copy run clears it before it asks for the close.
    void ClearReload() { m_reloadPending = false; }
    bool ClosePending() const { return m_closePending; }
    void SetClosePending() { m_closePending = true; }

    // One tick of the start timer.
    TTick Tick();

    // acReload: by the user (marks kept by position) or by the program
    // (marks forgotten); either way the next tick rescans.
    void Reload(const QList<bool> &marksToKeep = {});
    const QList<bool> &SavedMarks() const { return m_savedMarks; }

    // A scan or a copy runs on the main thread between these two; while it
    // runs every command that changes the strip is off except Stop.
    void RunStarted();
    // True when a close was asked for during the run: the window closes now.
    bool RunFinished();
    bool Running() const { return m_running; }

    bool StopRequested() const { return m_stopRequest; }
    void RequestStop() { m_stopRequest = true; }
    void ClearStop() { m_stopRequest = false; }

    // The window is to close (the user, a removed source volume). True when
    // it may close now; during a run the stop is asked and the close waits
    // until the run has returned.
    bool RequestClose();

private:
    QStringList m_args;
    TStartProbe m_probe;
    QString m_sourcePath;
    QList<bool> m_savedMarks;
    bool m_timerEnabled = false;
    bool m_reloadPending = false;
    bool m_closePending = false;
    bool m_closeAfterRun = false;
    bool m_stopRequest = false;
    bool m_running = false;
};

} // namespace korvane
