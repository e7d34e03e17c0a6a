/*
 * Gathers the small helpers the programs share: the application title, searches for files and
 * folders, tests by file name, the text form of a dragged item, program starts, rectangle
 * arithmetic and a timing log. Most of them keep no state. The exceptions are the safe-file test
 * and the log, each behind its own mutex, and the title, which lives on the application object.
 * The file tests build on one another, from the bare name through the image library's test to the
 * plugged-in test for safe files.
 */
#include "shared/CustUtils.h"

#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "platform/ProcessStart.h"
#include "platform/SpecialFolders.h"
#include "platform/image/ImageSession.h"
#include "shared/ZQFileUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace korvane {

namespace {

// ---- hooks

std::mutex g_hookMutex;
// Empty until SetSafeTrailerTest is called; read and replaced only through Hook and SetHook, which
// hold g_hookMutex.
TPathTest g_safeTest;

// Returns a copy made under the lock, so the caller runs the test after the lock is released. A
// slow test then blocks nobody, and one that sets the hook itself cannot deadlock.
TPathTest Hook(const TPathTest &hook)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    return hook;
}

void SetHook(TPathTest &hook, TPathTest test)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    hook = std::move(test);
}

QString FileNameOf(const QString &path)
{
    // Without a slash lastIndexOf gives -1, so mid starts at 0 and the whole text is the name.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString ExtensionOf(const QString &name)
{
    // The dot stays part of the extension, so callers compare with ".enc" and not "enc". A name
    // that begins with its only dot is all extension.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

// ---- drag texts

constexpr int k_NumberWidth = 10;

// Ten characters; longer numbers keep their last ten digits. A negative number
// keeps its sign in front so that it reads back as itself.
QString DragNumber(int value)
{
    if (value < 0) {
        // Widened to 64 bits first, as negating the smallest int would overflow. The sign takes
        // one of the ten places: -1 becomes "-000000001", while 42 becomes "0000000042".
        const QString digits = QString::number(-static_cast<qint64>(value)).right(k_NumberWidth - 1);
        return QLatin1Char('-') + digits.rightJustified(k_NumberWidth - 1, QLatin1Char('0'));
    }
    return QString::number(value).right(k_NumberWidth).rightJustified(k_NumberWidth, QLatin1Char('0'));
}

// ---- timing log

std::mutex g_logMutex;
// This flag and the lines below are touched only under g_logMutex.
bool g_logEnabled = false;
QStringList g_logLines;
constexpr qsizetype k_MaxLogLines = 10000;

QElapsedTimer &LogClock()
{
    // Started by the first call, whichever thread makes it; later calls share the same running
    // clock.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock;
}

} // namespace

namespace {
constexpr char k_TitleProperty[] = "korvaneApplicationTitle";
} // namespace

void SetApplicationTitle(const QString &title)
{
    // Kept as a dynamic property, so it lives as long as the application object. A title set
    // before that object exists is dropped.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->setProperty(k_TitleProperty, title);
}

QString ApplicationTitle()
{
    const QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return {};
    const QString title = application->property(k_TitleProperty).toString();
    return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

QString GetInfoRecsPath()
{
    const QString folder = SpecialFolders::CommonFolder();
    return folder.isEmpty() ? QStringLiteral("InfoRecs.ini") : folder + QStringLiteral("/InfoRecs.ini");
}

bool GetFilterAppPathIn(const QString &root, QString &path)
{
    const QString base = IncludeTrailingSlash(root);
    // Counts down so that the highest numbered folder with a usable application wins.
    for (int n = 10; n >= 1; --n) {
        const QString folder = base + QString::number(n);
        const QString settings = folder + QStringLiteral("/zt.ini");
        if (!WideDirectoryExists(folder) || !WideFileExists(settings))
            continue;
        const TIniFile ini(settings);
        const QString app = ini.ReadString(QStringLiteral("QBPluginPath"), QStringLiteral("FilterFolder")) +
                            QLatin1Char('/') +
                            ini.ReadString(QStringLiteral("QBPluginPath"), QStringLiteral("NameFilterApp"));
        // Settings that name a vanished application do not end the search; the next lower folder
        // is tried. path is written only on success.
        if (WideFileExists(app)) {
            path = QDir::cleanPath(app);
            return true;
        }
    }
    return false;
}

bool GetFilterAppPath(QString &path)
{
    return GetFilterAppPathIn(SpecialFolders::DataHome() + QStringLiteral("/Korvane/Frostvale/"), path);
}

bool GetFileDateTimes(const QString &path, TDateTime &creation, TDateTime &lastAccess, TDateTime &lastWrite)
{
    // Checked before anything is assigned, which keeps the caller's three values unchanged when
    // the file is not found.
    if (!QFileInfo::exists(path))
        return false;
    const TFileTimes times = GetFileTimes(path);
    creation = FileTimeToDateTime(times.Creation);
    lastAccess = FileTimeToDateTime(times.LastAccess);
    lastWrite = FileTimeToDateTime(times.LastWrite);
    return true;
}

QString GetExistingParentFolder(const QString &path)
{
    QString current = ExcludeTrailingSlash(path);
    for (;;) {
        const QString parent = WideExtractDir(current);
        // With only /a present, /a/b/c/d climbs to /a/b/c and then /a/b, whose parent exists, so
        // /a/b is the answer. The empty and equal tests end the climb where no higher folder is
        // left; without them it could loop for ever.
        if (parent.isEmpty() || parent == current || WideDirectoryExists(parent))
            return current;
        current = parent;
    }
}

bool IsTempFile(const QString &path)
{
    const QString name = FileNameOf(path);
    return name.startsWith(QLatin1String("qsvt_temp_"), Qt::CaseSensitive) || TAtomicFile::IsTemporaryName(name);
}

bool IsScanCandidate(const QString &name)
{
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    const QString lower = name.toLower();
    const QString ext = ExtensionOf(lower);
    return lower != QLatin1String("thumbs.db") && ext != QLatin1String(".thb") && ext != QLatin1String(".db");
}

bool IsKnownImageFile(const QString &path, TNameRules rules)
{
    const QString name = FileNameOf(path);
    // The name test comes first, so a rejected name never reaches the image library.
    const bool nameOk = rules == TNameRules::Importer ? IsUsableFileName(name) : IsScanCandidate(name);
    if (!nameOk)
        return false;
    return TImageSession::IsSupportedImageFile(path);
}

bool IsImageOrSafeFile(const QString &path, bool allowSafeFiles)
{
    // Has to come before the image test, since a temporary copy may well be a supported image.
    if (IsTempFile(path))
        return false;
    if (IsKnownImageFile(path))
        return true;
    if (!allowSafeFiles || ExtensionOf(FileNameOf(path)).toLower() != QLatin1String(".enc"))
        return false;
    const TPathTest test = Hook(g_safeTest);
    // An empty function answers false here instead of being called, which would throw.
    return test && test(path);
}

void SetSafeTrailerTest(TPathTest test)
{
    SetHook(g_safeTest, std::move(test));
}

QString EncodeDragText(const TFileNameStruct &item)
{
    return QLatin1Char('!') + DragNumber(item.Id) + DragNumber(item.RefId) + item.FullPath;
}

bool DecodeDragText(const QString &text, TFileNameStruct &item)
{
    // Reset before any check, so a refused text leaves the numbers at -1 and the path empty rather
    // than the caller's old values.
    item = TFileNameStruct();
    // One mark and two ten-character numbers put the path at position 21:
    // "!0000000042-000000001/a/b.jpg" gives 42, -1 and "/a/b.jpg". A text of exactly 21 characters
    // is accepted with an empty path.
    constexpr int pathStart = 1 + 2 * k_NumberWidth;
    if (text.size() < pathStart || !text.startsWith(QLatin1Char('!')))
        return false;
    bool ok1 = false;
    bool ok2 = false;
    const int id = text.mid(1, k_NumberWidth).toInt(&ok1);
    const int refId = text.mid(1 + k_NumberWidth, k_NumberWidth).toInt(&ok2);
    if (!ok1 || !ok2)
        return false;
    item.Id = id;
    item.RefId = refId;
    item.FullPath = text.mid(pathStart);
    if (item.FullPath.endsWith(QChar(0)))
        item.FullPath.chop(1);
    return true;
}

bool RunProgram(const QString &program, const QStringList &args, const QString &workingFolder)
{
    return ProcessStart::StartDetached(program, args, workingFolder);
}

int RunProgram(const QString &program, const QStringList &args, int milliseconds, const QString &workingFolder)
{
    const ProcessStart::TProcessResult result = ProcessStart::StartAndWait(program, args, workingFolder, milliseconds);
    return result.Started ? result.ExitCode : -1;
}

bool PointInRect(const QPoint &point, const QRect &rect)
{
    // Both far edges count as inside: a rectangle at x = 0 with width 10 accepts x from 0 to 10.
    // QRect::contains would stop at 9.
    return point.x() >= rect.x() && point.x() <= rect.x() + rect.width() && point.y() >= rect.y() &&
           point.y() <= rect.y() + rect.height();
}

int RectWidth(const QRect &rect)
{
    return rect.width();
}

int RectHeight(const QRect &rect)
{
    return rect.height();
}

QRect ScaleRectToFit(const QRect &bounds, const QRect &content)
{
    // At least 1, so that an empty content does not divide by zero.
    const double contentWidth = std::max(1, RectWidth(content));
    const double contentHeight = std::max(1, RectHeight(content));
    // The tighter direction decides. Content of 200 x 100 in bounds of 100 x 100 gives min(0.5,
    // 1.0) = 0.5, hence a 100 x 50 rectangle with 25 free above and below. The clamp keeps 50 x 20
    // at its own size there, although a factor of 2 would fit.
    double factor = std::min(RectWidth(bounds) / contentWidth, RectHeight(bounds) / contentHeight);
    factor = std::clamp(factor, 0.0, 1.0);
    // nearbyint rounds halves to even, as the layout has always done.
    const int left =
        static_cast<int>(std::nearbyint((RectWidth(bounds) - RectWidth(content) * factor) / 2)) + bounds.x();
    const int top =
        static_cast<int>(std::nearbyint((RectHeight(bounds) - RectHeight(content) * factor) / 2)) + bounds.y();
    const int right = static_cast<int>(std::nearbyint(RectWidth(content) * factor)) + left;
    const int bottom = static_cast<int>(std::nearbyint(RectHeight(content) * factor)) + top;
    return QRect(left, top, right - left, bottom - top);
}

void WriteTimeLog(const QString &message, int value, int step, const QString &category, qint64 elapsed, int extra)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    if (!g_logEnabled)
        return;
    // The two texts go in with a single arg call, so a "%3" inside the category is not taken for a
    // placeholder. The later fields are appended separately for the same reason: a "%1" in the
    // message stays as it is.
    QString line = QStringLiteral("%1 ms\t%2\t%3").arg(elapsed).arg(category, message);
    line += QStringLiteral("\t%1").arg(value);
    // A step of -1 means none and leaves its column out, so the lines do not all have the same
    // number of fields.
    if (step != -1)
        line += QStringLiteral("\tstep %1").arg(step);
    line += QStringLiteral("\t%1").arg(extra);
    if (g_logLines.size() >= k_MaxLogLines) // a long session must not grow it without end
        g_logLines.removeFirst();
    g_logLines.append(line);
}

void SetTimeLogEnabled(bool enabled)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    // Switching off only stops new lines; those already recorded stay until ClearTimeLog.
    g_logEnabled = enabled;
}

bool TimeLogEnabled()
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    return g_logEnabled;
}

QStringList TimeLogLines()
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    // Hands out a copy, so the caller can go through it while other threads go on logging.
    return g_logLines;
}

void ClearTimeLog()
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_logLines.clear();
}

qint64 TimeLogElapsed()
{
    return LogClock().elapsed();
}

} // namespace korvane
