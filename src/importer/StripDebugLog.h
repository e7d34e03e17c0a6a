#pragma once

#include <QString>

#include <atomic>
#include <mutex>

namespace korvane {

// The strip's trace of what its loader does, for a user who sends it in when
// thumbnails go missing. Off unless the importer was started with "DEBUG".
// Each line is a key of section "_" in "Log.ini": a running number of nine
// digits and the time, so the lines sort in the order they were written.
// The loader thread and the main thread both write.
class TStripDebugLog
{
public:
    // In the program's folder unless a file is given (tests).
    explicit TStripDebugLog(const QString &fileName = QString());

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool on) { m_enabled = on; }
    QString FileName() const { return m_fileName; }

    void Write(const QString &text);

private:
    QString m_fileName;
    // Switched on the main thread while the loader thread writes.
    std::atomic<bool> m_enabled = false;
    std::mutex m_lock;
    qint64 m_counter = 0;
};

} // namespace korvane
