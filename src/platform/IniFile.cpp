/*
 * Reads and changes INI files as lists of text lines, so that lines it does not understand survive
 * a change. Nothing is cached: each read call loads the file anew. Each change goes through
 * Update, which takes the lock, reads the lines, lets a callback edit them and replaces the file
 * as a whole. Names are compared without regard to case, and lookups use the first section of a
 * name and the first matching key in it.
 */
#include "platform/IniFile.h"

#include "platform/FileDescriptor.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace korvane {

namespace {

// Holds flock on "<file>.lock" for one read-change-replace of the file. The
// file itself cannot carry the lock: the rename gives it a new inode.
class TIniLock
{
public:
    // Waits until the lock is free. The lock belongs to this one open descriptor, so it also keeps
    // out other objects in the same process, and a second lock on the same file taken while this
    // one is held would wait forever.
    explicit TIniLock(const QString &fileName)
    {
        const QByteArray path = QFile::encodeName(fileName + QStringLiteral(".lock"));
        m_fd.Reset(open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
        if (!m_fd.IsOpen())
            return;
        int r;
        do {
            r = flock(m_fd.Get(), LOCK_EX);
        } while (r != 0 && errno == EINTR);
        // Dropping the descriptor is what makes Held answer false.
        if (r != 0)
            m_fd.Reset();
    }

    bool Held() const { return m_fd.IsOpen(); }

private:
    TFileDescriptor m_fd; // closing it releases the lock
};

// Takes the text up to the first "]", so "[Main] note" gives "Main"; without a "]" the rest of the
// line is the name.
bool ParseHeader(const QString &line, QString &name)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return false;
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    name = (close > 0 ? t.mid(1, close - 1) : t.mid(1)).trimmed();
    return true;
}

// Splits at the first "=", so "a=b=c" gives the key "a" and the value "b=c". The key is trimmed,
// but spaces in the value are kept.
bool ParseKey(const QString &line, QString &key, QString &value)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    key = line.left(eq).trimmed();
    if (key.isEmpty())
        return false;
    value = line.mid(eq + 1);
    return true;
}

bool SameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The lines of the first section of the name: [Header, End) with Header the
// line of "[name]"; Header is -1 when the section is missing.
struct TSectionRange
{
    qsizetype Header = -1;
    qsizetype End = -1;
};

// Any header ends the section, even one that repeats its name. For the lines "[A]", "x=1", "[B]",
// section A is Header 0 and End 2. Callers that remove sections pass from to continue behind what
// they have already handled.
TSectionRange FindSection(const QStringList &lines, const QString &section, qsizetype from = 0)
{
    TSectionRange range;
    QString name;
    for (qsizetype i = from; i < lines.size(); ++i) {
        if (!ParseHeader(lines.at(i), name))
            continue;
        if (range.Header >= 0) {
            range.End = i;
            return range;
        }
        if (SameName(name, section))
            range.Header = i;
    }
    if (range.Header >= 0)
        range.End = lines.size();
    return range;
}

// A missing section needs no check by the caller: with Header and End both -1 the loop does not
// run and the result is -1. The value is written only when the key is found.
qsizetype FindKey(const QStringList &lines, const TSectionRange &range, const QString &ident, QString *value = nullptr)
{
    QString key;
    QString v;
    for (qsizetype i = range.Header + 1; i < range.End; ++i) {
        if (ParseKey(lines.at(i), key, v) && SameName(key, ident)) {
            if (value)
                *value = v;
            return i;
        }
    }
    return -1;
}

bool HasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// Accepts only names that ParseHeader would give back unchanged; a name with outer spaces or a "]"
// could be written but not found again.
bool ValidSection(const QString &section)
{
    const QString t = section.trimmed();
    return !t.isEmpty() && t == section && !HasLineBreak(section) && !section.contains(QLatin1Char(']'));
}

// The same rule for keys: an "=" would cut the name short, and a leading "[" would turn the line
// into a header.
bool ValidIdent(const QString &ident)
{
    const QString t = ident.trimmed();
    return !t.isEmpty() && t == ident && !HasLineBreak(ident) && !ident.contains(QLatin1Char('=')) &&
           !ident.startsWith(QLatin1Char('['));
}

} // namespace

TIniFile::TIniFile(const QString &fileName) : m_fileName(fileName) {}

QStringList TIniFile::ParseLines(const QByteArray &bytes)
{
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    QStringList lines = QString::fromUtf8(view).split(QLatin1Char('\n'));
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    // Splitting "a\n" gives "a" and an empty piece, which is dropped. Only one goes, so real blank
    // lines at the end stay, and an empty file gives no lines.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the final line break ends the last line, it opens none
    return lines;
}

QStringList TIniFile::ReadLines() const
{
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return ParseLines(file.readAll());
}

// The callback edits the lines and answers whether they changed; if not, the file is left
// untouched and the call still succeeds. The callback must not start another Update on this file,
// which would wait for the lock held here.
template <typename Change> bool TIniFile::Update(Change change)
{
    TIniLock lock(m_fileName);
    if (!lock.Held())
        return false;
    QStringList lines = ReadLines();
    if (!change(lines))
        return true; // nothing to change
    // QSaveFile writes to a temporary file, and commit puts it in place, so leaving early keeps
    // the old content. The lock is declared first and is therefore released last, after the
    // replacement.
    QSaveFile out(m_fileName);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QByteArray bytes;
    for (const QString &line : std::as_const(lines)) {
        // Lines were stripped of "\r" when read, so the first real change turns a file with
        // Windows line ends into one with plain "\n".
        bytes += line.toUtf8();
        bytes += '\n';
    }
    return out.write(bytes) == bytes.size() && out.commit();
}

QString TIniFile::ReadString(const QString &section, const QString &ident, const QString &defaultValue) const
{
    const QStringList lines = ReadLines();
    QString value;
    if (FindKey(lines, FindSection(lines, section), ident, &value) < 0)
        return defaultValue;
    return value;
}

// Accepts decimal, "$" and "0x" forms: "$FF" is 255. A missing key reads as empty text, which is
// no number and gives the default, as does "$1FFFFFFFF", which exceeds 32 bits.
int TIniFile::ReadInteger(const QString &section, const QString &ident, int defaultValue) const
{
    const QString text = ReadString(section, ident).trimmed();
    bool ok = false;
    qlonglong value = 0;
    if (text.startsWith(QLatin1Char('$')))
        value = text.mid(1).toLongLong(&ok, 16);
    else if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = text.mid(2).toLongLong(&ok, 16);
    else {
        const int decimal = text.toInt(&ok);
        return ok ? decimal : defaultValue;
    }
    // Hexadecimal spells the 32 bits, so $FFFFFFFF is -1.
    if (!ok || value < 0 || value > 0xFFFFFFFFLL)
        return defaultValue;
    return static_cast<int>(static_cast<quint32>(value));
}

// Any number but 0 is true. Text that is no number, such as "yes", gives the default.
bool TIniFile::ReadBool(const QString &section, const QString &ident, bool defaultValue) const
{
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

// Refuses a line break in the value, since the rest would be read back as a line of its own. An
// existing key's line is replaced whole and takes the spelling of ident given here.
bool TIniFile::WriteString(const QString &section, const QString &ident, const QString &value)
{
    if (!ValidSection(section) || !ValidIdent(ident) || HasLineBreak(value))
        return false;
    const QString line = ident + QLatin1Char('=') + value;
    return Update([&](QStringList &lines) {
        TSectionRange range = FindSection(lines, section);
        if (range.Header < 0) {
            if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
                lines.append(QString());
            lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
            lines.append(line);
            return true;
        }
        const qsizetype at = FindKey(lines, range, ident);
        if (at >= 0) {
            if (lines.at(at) == line)
                return false;
            lines[at] = line;
            return true;
        }
        // New keys go behind the section's last key, before the blank lines that part it from the next.
        qsizetype insertAt = range.End;
        // With "[A]", "x=1", "", "[B]" the end is 3 and the key goes in at 2. The bound keeps it
        // below the header when the section holds only blank lines.
        while (insertAt > range.Header + 1 && lines.at(insertAt - 1).trimmed().isEmpty())
            --insertAt;
        lines.insert(insertAt, line);
        return true;
    });
}

bool TIniFile::WriteInteger(const QString &section, const QString &ident, int value)
{
    return WriteString(section, ident, QString::number(value));
}

bool TIniFile::WriteBool(const QString &section, const QString &ident, bool value)
{
    return WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

// Keys come in file order, and a key that occurs twice is listed twice.
QStringList TIniFile::ReadSection(const QString &section) const
{
    const QStringList lines = ReadLines();
    const TSectionRange range = FindSection(lines, section);
    QStringList keys;
    QString key;
    QString value;
    for (qsizetype i = range.Header + 1; range.Header >= 0 && i < range.End; ++i)
        if (ParseKey(lines.at(i), key, value))
            keys.append(key);
    return keys;
}

QStringList TIniFile::ReadSectionValues(const QString &section) const
{
    const QStringList lines = ReadLines();
    const TSectionRange range = FindSection(lines, section);
    QStringList values;
    QString key;
    QString value;
    for (qsizetype i = range.Header + 1; range.Header >= 0 && i < range.End; ++i)
        if (ParseKey(lines.at(i), key, value))
            values.append(key + QLatin1Char('=') + value);
    return values;
}

// Sections that differ only in case are listed once, in the spelling that comes first.
QStringList TIniFile::ReadSections() const
{
    QStringList sections;
    QString name;
    for (const QString &line : ReadLines())
        if (ParseHeader(line, name) && !sections.contains(name, Qt::CaseInsensitive))
            sections.append(name);
    return sections;
}

// A header without any keys counts as missing.
bool TIniFile::SectionExists(const QString &section) const
{
    return !ReadSection(section).isEmpty();
}

// A key with an empty value does exist, which ReadString alone could not tell from a missing one.
bool TIniFile::ValueExists(const QString &section, const QString &ident) const
{
    const QStringList lines = ReadLines();
    return FindKey(lines, FindSection(lines, section), ident) >= 0;
}

bool TIniFile::EraseSection(const QString &section)
{
    return Update([&](QStringList &lines) {
        bool changed = false;
        // Every section of the name goes, so no older copy surfaces afterwards.
        for (TSectionRange range = FindSection(lines, section); range.Header >= 0;
             range = FindSection(lines, section, range.Header)) {
            lines.remove(range.Header, range.End - range.Header);
            changed = true;
        }
        return changed;
    });
}

bool TIniFile::DeleteKey(const QString &section, const QString &ident)
{
    return Update([&](QStringList &lines) {
        bool changed = false;
        TSectionRange range = FindSection(lines, section);
        // Repeated keys go as well, or the next one would become visible to reads. Each removal
        // shortens the section by a line, so End must follow or the search would run into the next
        // section.
        for (qsizetype at = FindKey(lines, range, ident); at >= 0; at = FindKey(lines, range, ident)) {
            lines.removeAt(at);
            --range.End;
            changed = true;
        }
        return changed;
    });
}

// Checks all values before taking the lock, so one bad entry leaves the file as it was. An empty
// list removes the section.
bool TIniFile::ReplaceSection(const QString &section, const QList<QPair<QString, QString>> &values)
{
    if (!ValidSection(section))
        return false;
    QStringList body;
    for (const auto &[ident, value] : values) {
        if (!ValidIdent(ident) || HasLineBreak(value))
            return false;
        body.append(ident + QLatin1Char('=') + value);
    }
    return Update([&](QStringList &lines) {
        const QStringList before = lines;
        qsizetype insertAt = -1;
        for (TSectionRange range = FindSection(lines, section); range.Header >= 0;
             range = FindSection(lines, section, range.Header)) {
            // The first section's place is kept for the new block. Later removals happen at or
            // behind it, so the index stays valid.
            if (insertAt < 0)
                insertAt = range.Header;
            lines.remove(range.Header, range.End - range.Header);
        }
        if (body.isEmpty())
            return lines != before;
        QStringList block;
        block.append(QLatin1Char('[') + section + QLatin1Char(']'));
        block.append(body);
        if (insertAt < 0) {
            if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
                lines.append(QString());
            lines.append(block);
        } else {
            if (insertAt < lines.size())
                block.append(QString()); // keep the blank line before the next section
            for (qsizetype i = 0; i < block.size(); ++i)
                lines.insert(insertAt + i, block.at(i));
        }
        // Comparing with the lines as read avoids a rewrite when the new block equals the old one.
        return lines != before;
    });
}

} // namespace korvane
