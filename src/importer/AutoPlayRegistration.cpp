/*
 * Makes the importer the desktop's handler of camera cards by writing a desktop entry and naming
 * it in mimeapps.list, or takes the entry and its added association away. RegisterAutoPlay clears
 * the last error and branches to Register or Remove; both report through Fail, which keeps the
 * text for Error() and logs it. The entry is handled before the list in both directions, and a
 * failure at the list does not undo what was done to the entry.
 */
#include "importer/AutoPlayRegistration.h"

#include "importer/Log.h"
#include "platform/AtomicFile.h"
#include "platform/DesktopEntry.h"
#include "platform/IniFile.h"
#include "platform/SpecialFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace korvane {

namespace {

const QString k_Defaults = QStringLiteral("Default Applications");
const QString k_Added = QStringLiteral("Added Associations");

// Skipping empty parts drops the one after the closing semicolon, so "a;b;" reads as two entries
// and an empty value as none.
QStringList EntryList(const QString &value)
{
    return value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

// Closes the last entry with a semicolon too: "a" and "b" give "a;b;". No entries give an empty
// text, not a lone ";".
QString JoinEntries(const QStringList &entries)
{
    return entries.isEmpty() ? QString() : entries.join(QLatin1Char(';')) + QLatin1Char(';');
}

} // namespace

const QString TAutoPlayRegistration::k_EntryName = QStringLiteral("Gathermere.AutoplayHandler.desktop");
const QString TAutoPlayRegistration::k_ContentType = QStringLiteral("x-content/image-dcf");

QString TAutoPlayRegistration::EntryPath()
{
    return SpecialFolders::DataHome() + QStringLiteral("/applications/") + k_EntryName;
}

QString TAutoPlayRegistration::MimeAppsPath()
{
    return SpecialFolders::ConfigHome() + QStringLiteral("/mimeapps.list");
}

QByteArray TAutoPlayRegistration::EntryText(const QString &program, const QString &actionText)
{
    // The field code stays outside the quotes, because the desktop entry format does not define
    // its expansion inside a quoted argument.
    const QString exec = DesktopEntry::QuoteExecArgument(program) + QStringLiteral(" %f");
    QString text;
    text += QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Name=Import images by Gathermere\n");
    text += QStringLiteral("Exec=") + exec + QLatin1Char('\n');
    text += QStringLiteral("MimeType=") + k_ContentType + QStringLiteral(";\n");
    text += QStringLiteral("NoDisplay=true\n");
    text += QStringLiteral("Terminal=false\n");
    text += QStringLiteral("Actions=Show;\n");
    text += QStringLiteral("\n[Desktop Action Show]\n");
    text += QStringLiteral("Name=") + DesktopEntry::EscapeString(actionText) + QLatin1Char('\n');
    text += QStringLiteral("Exec=") + exec + QLatin1Char('\n');
    return text.toUtf8();
}

bool TAutoPlayRegistration::RegisterAutoPlay(bool doRegister, const QString &program, const QString &actionText)
{
    m_error.clear();
    return doRegister ? Register(program, actionText) : Remove();
}

bool TAutoPlayRegistration::Register(const QString &program, const QString &actionText)
{
    if (program.isEmpty())
        return Fail(QStringLiteral("no program path"));
    const QString path = EntryPath();
    if (!QDir().mkpath(QFileInfo(path).path()))
        return Fail(QStringLiteral("cannot create the folder of ") + path);
    const QByteArray text = EntryText(program, actionText);
    TAtomicFile entry;
    if (!entry.Create(path, 0644) || !entry.Write(text) || !entry.Commit(TPublishMode::Replace, text.size()))
        return Fail(path + QStringLiteral(": ") + entry.ErrorString());

    const QString list = MimeAppsPath();
    if (!QDir().mkpath(QFileInfo(list).path()))
        return Fail(QStringLiteral("cannot create the folder of ") + list);
    TIniFile mimeApps(list);
    QStringList added = EntryList(mimeApps.ReadString(k_Added, k_ContentType));
    // Removing first keeps a repeated registration from listing the entry twice; prepending puts
    // it ahead of other programs, whose own order stays.
    added.removeAll(k_EntryName);
    added.prepend(k_EntryName);
    if (!mimeApps.WriteString(k_Added, k_ContentType, JoinEntries(added)) ||
        !mimeApps.WriteString(k_Defaults, k_ContentType, k_EntryName + QLatin1Char(';')))
        return Fail(QStringLiteral("cannot write ") + list);
    return true;
}

bool TAutoPlayRegistration::Remove()
{
    const QString path = EntryPath();
    // An entry that is already gone counts as removed, so Remove can be repeated.
    if (QFileInfo::exists(path) && !QFile::remove(path))
        return Fail(QStringLiteral("cannot remove ") + path);
    const QString list = MimeAppsPath();
    if (!QFileInfo::exists(list))
        return true;
    TIniFile mimeApps(list);
    if (!mimeApps.ValueExists(k_Added, k_ContentType))
        return true;
    QStringList added = EntryList(mimeApps.ReadString(k_Added, k_ContentType));
    // removeAll answers how many it took out; with none the list is left unwritten.
    if (!added.removeAll(k_EntryName))
        return true;
    // When ours was the last entry the key goes as well, instead of staying with an empty value.
    const bool ok = added.isEmpty() ? mimeApps.DeleteKey(k_Added, k_ContentType)
                                    : mimeApps.WriteString(k_Added, k_ContentType, JoinEntries(added));
    return ok || Fail(QStringLiteral("cannot write ") + list);
}

bool TAutoPlayRegistration::Fail(const QString &error)
{
    m_error = error;
    qCWarning(lcImporter, "importer: card handler: %s", qPrintable(error));
    // The constant false lets callers return the failure in one statement.
    return false;
}

} // namespace korvane
