#include "database/SafeMoveRecovery.h"

#include "database/DataBaseHelper.h"
#include "database/Log.h"
#include "platform/AtomicFile.h"
#include "platform/SafeRename.h"
#include "safes/EncRec.h"
#include "safes/Fingerprint.h"
#include "safes/SafeTrailer.h"
#include "shared/ZQFileUtils.h"
#include "shared/zqSync.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

namespace {

bool RegularFile(const QString &path, struct stat &st)
{
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// A safe file as the mover publishes it: its trailer reads and its body is
// the one the trailer's fingerprint names.
bool CompleteSafeFile(const QString &safeFile, TEncRec &rec)
{
    QByteArray body;
    return ReadTrailerFromFile(safeFile, rec) && FileFingerprint(safeFile, rec.TrailerSize, body) &&
           body == rec.Fingerprint;
}

// The plain file and the safe file of one move carry the same time stamp,
// to the nanosecond: the safe layer gives each the other's.
bool SameTimeStamp(const struct stat &a, const struct stat &b)
{
    return a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Whether `plain` and `safe` are the two ends of one move, the safe one
// complete.
bool SameMove(const QString &plain, const QString &safe, bool checkName)
{
    struct stat plainStat
    {
    };
    struct stat safeStat
    {
    };
    TEncRec rec;
    return RegularFile(plain, plainStat) && RegularFile(safe, safeStat) && SameTimeStamp(plainStat, safeStat) &&
           CompleteSafeFile(safe, rec) && (!checkName || PlainNameFromTrailer(rec) == WideExtractFileName(plain));
}

bool RemoveFile(const QString &path)
{
    if (::unlink(QFile::encodeName(path).constData()) != 0)
        return false;
    SyncFolder(WideExtractDir(path));
    return true;
}

} // namespace

TSafeMoveRecovery::TSafeMoveRecovery(TDbConnection *connection) : m_connection(connection) {}

TSafeMoveRecovery::TCounts TSafeMoveRecovery::SettleAll()
{
    TDBLocker lock;
    TCounts counts;
    for (const TSafeMoveIntent &intent : TSafeMoveJournal(m_connection).Pending()) {
        switch (Settle(intent)) {
        case TSettled::Finished:
            ++counts.Finished;
            break;
        case TSettled::Undone:
            ++counts.Undone;
            break;
        case TSettled::Left:
            ++counts.Left;
            break;
        case TSettled::Waiting:
            ++counts.Waiting;
            break;
        }
    }
    return counts;
}

TSafeMoveRecovery::TSettled TSafeMoveRecovery::Settle(const TSafeMoveIntent &intent)
{
    // Both files lie in one folder. Without it (a card that was pulled), the
    // move waits for the next start rather than being judged on missing files.
    if (!QFileInfo(WideExtractDir(intent.Target)).isDir())
        return TSettled::Waiting;
    const QString named = TDataBaseHelper(m_connection).GetItemFileName(intent.ItemId);
    const TSettled settled = named == intent.Target ? Finish(intent) : Undo(intent);
    TSafeMoveJournal(m_connection).Remove(intent.Id);
    return settled;
}

TSafeMoveRecovery::TSettled TSafeMoveRecovery::Finish(const TSafeMoveIntent &intent)
{
    struct stat st
    {
    };
    if (!RegularFile(intent.Source, st))
        return TSettled::Finished;
    const bool sameMove =
        intent.IntoSafe ? SameMove(intent.Source, intent.Target, true) : SameMove(intent.Target, intent.Source, false);
    if (sameMove && RemoveFile(intent.Source)) {
        qCInfo(lcCatalogue) << "finished an interrupted safe move:" << intent.Target;
        return TSettled::Finished;
    }
    // Changed since, or not the move's: a picture of its own, which the
    // scanner catalogues.
    qCWarning(lcCatalogue) << "an interrupted safe move left" << intent.Source << "as it is now";
    return TSettled::Left;
}

TSafeMoveRecovery::TSettled TSafeMoveRecovery::Undo(const TSafeMoveIntent &intent)
{
    TAtomicFile::RemoveLeftovers(intent.Target);
    struct stat st
    {
    };
    if (!RegularFile(intent.Target, st))
        return TSettled::Undone;
    // Without its source the target is the only copy of the picture, whatever
    // the row says; and a target that is not the move's is somebody else's.
    const bool sameMove =
        intent.IntoSafe ? SameMove(intent.Source, intent.Target, true) : SameMove(intent.Target, intent.Source, false);
    if (sameMove && RemoveFile(intent.Target)) {
        qCInfo(lcCatalogue) << "undid an interrupted safe move:" << intent.Source;
        return TSettled::Undone;
    }
    qCWarning(lcCatalogue) << "an interrupted safe move left" << intent.Target << "as it is";
    return TSettled::Left;
}

} // namespace korvane
