#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace korvane {

// A settings file of sections and key=value lines, shared by the programs.
// Every read looks at the file as it is on disk and every write goes through
// at once: under a lock file (flock on "<file>.lock") the file is read again,
// changed and replaced atomically (temporary file + rename), so two processes
// that update one file lose none of each other's keys, and a reader never sees
// a half-written file.
//
// Section and key names match without regard to case; the first section and
// the first key of a name win. Values are read exactly as written after "=".
// Lines the class does not understand (comments, blank lines) are kept.
class TIniFile
{
public:
    explicit TIniFile(const QString &fileName);

    QString FileName() const { return m_fileName; }

    QString ReadString(const QString &section, const QString &ident, const QString &defaultValue = QString()) const;
    // Decimal, or hexadecimal with "$" or "0x"; the default when it does not parse.
    int ReadInteger(const QString &section, const QString &ident, int defaultValue) const;
    // Any integer other than 0 is true.
    bool ReadBool(const QString &section, const QString &ident, bool defaultValue) const;

    // The writes answer false when nothing could be written: the file or its
    // lock cannot be created, or a name or value would break the line format
    // (a line break, a key with "=", a section with "]").
    bool WriteString(const QString &section, const QString &ident, const QString &value);
    bool WriteInteger(const QString &section, const QString &ident, int value);
    bool WriteBool(const QString &section, const QString &ident, bool value);

    bool SectionExists(const QString &section) const; // the section has at least one key
    bool ValueExists(const QString &section, const QString &ident) const;
    QStringList ReadSection(const QString &section) const;       // its keys, in file order
    QStringList ReadSections() const;                            // every section name
    QStringList ReadSectionValues(const QString &section) const; // its "key=value" lines

    bool EraseSection(const QString &section);
    bool DeleteKey(const QString &section, const QString &ident);
    // Replaces the whole content of a section with the given keys in one
    // update of the file (an empty list erases the section), so a reader sees
    // either the old list or the new one.
    bool ReplaceSection(const QString &section, const QList<QPair<QString, QString>> &values);

    // Parses file bytes into lines (UTF-8, an optional byte-order mark, LF or
    // CR LF endings). Exposed for the fuzz target.
    static QStringList ParseLines(const QByteArray &bytes);

private:
    QStringList ReadLines() const;
    template <typename Change> bool Update(Change change);

    QString m_fileName;
};

} // namespace korvane
