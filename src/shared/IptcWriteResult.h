#pragma once

#include <QString>
#include <QStringList>

namespace korvane {

// What one run of IPTC writes came to: the files written and the files that
// could not be written, with the reason for the log. The editor shows the
// failed files together in one message after the run, however many there are.
class TIptcWriteResult
{
public:
    void AddWritten(const QString &path);
    void AddFailed(const QString &path, const QString &reason);
    void Clear();

    int WrittenCount() const { return m_written; }
    bool HasFailures() const { return !m_failed.isEmpty(); }
    const QStringList &Failed() const { return m_failed; }
    const QStringList &Reasons() const { return m_reasons; }

    // The heading followed by one failed file per line. A long list shows its
    // first maxFiles files and then the "more" text with the number left out
    // (its "%d" filled in), so the message still fits on the screen.
    QString FailureText(const QString &heading, const QString &moreFormat, int maxFiles = 15) const;

private:
    int m_written = 0;
    QStringList m_failed;
    QStringList m_reasons;
};

} // namespace korvane
