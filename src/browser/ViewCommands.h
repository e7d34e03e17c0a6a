#pragma once

#include "shared/ItemDataObj.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QMimeData;

namespace korvane {

class TDbConnection;
class TFileQuestions;
class TOpenSafeList;
class TViewerLauncher;

// The progress display of a long command; it closes when the object goes.
class TCommandProgress
{
public:
    virtual ~TCommandProgress() = default;
    // Shows the next position; false when the user asked to stop.
    virtual bool Step(const QString &caption, const QString &label) = 0;
};

// What the thumbnail view's commands need of the main window.
class TViewCommandHost
{
public:
    virtual ~TViewCommandHost() = default;
    // True when the file still exists; otherwise the main window brings the
    // catalogue and the views in line with its absence.
    virtual bool FileExists(const QString &file, int id) = 0;
    // The folder of a changed file goes to the front of the scanner's queue.
    virtual void ScanFolder(const QString &folder) = 0;
    // The other panel re-reads a row whose rating changed.
    virtual void RowRated(int id) = 0;
    // A category membership of the row is gone: both panels follow.
    virtual void MembershipRemoved(int id) = 0;
    virtual std::unique_ptr<TCommandProgress> StartProgress(const QString &caption, int count) = 0;
    // Asks before files go to the trash.
    virtual TFileQuestions &FileQuestions() = 0;
};

enum class TRenameResult : uint8_t {
    Renamed,
    BadName,   // not one plain name: empty, ".", "..", a "/" or a NUL in it, too long
    NameTaken, // a file of that name exists already; nothing was replaced
    Failed,    // the file system refused
};

struct TRotateOutcome
{
    int Rotated = 0;
    int Skipped = 0;         // gone, not decryptable or not turnable
    bool SafeClosed = false; // stopped at a file of a safe that is not open
    bool Cancelled = false;
};

struct TDeleteOutcome
{
    int Removed = 0; // memberships removed, or files moved to the trash
    bool Cancelled = false;
    bool Failed = false; // the trash refused a file
};

// Which entries of the item menu show, for the items its commands act on.
struct TEditMenuState
{
    bool HasItems = false; // information, viewer, copy, delete, rotate, rating, rename and the rest
    bool Cut = false;      // only for files of a folder view
    bool PasteEnabled = false;
    bool Encrypt = false; // some item is in no safe
    bool Decrypt = false; // some item is in a safe
    bool CryptSeparator = false;
    bool Iptc = false; // the first item's type carries IPTC
};

TEditMenuState EditMenuState(const QList<TItemDataObj *> &items, int viewKind, bool pasteEnabled);
// JPEG and TIFF files, whose IPTC the editor writes.
bool CarriesIptc(const QString &fileName);

// The commands of the thumbnail view on its items, without the windows: the
// view hands the items its commands act on, the commands change the files,
// the catalogue and the items, and tell the main window through the host.
// Lists of the view kind vkCategory hold category paths in FullPath, so the
// file's path comes from the catalogue there.
class TViewCommands
{
public:
    TViewCommands(TDbConnection *connection, const TOpenSafeList *openSafes, TViewCommandHost *host);

    // The viewer launcher re-encrypts a turned picture of a safe; without it
    // pictures of safes are not turned.
    void SetLauncher(TViewerLauncher *launcher) { m_launcher = launcher; }
    TViewerLauncher *Launcher() const { return m_launcher; }

    QString DiskPath(const TItemDataObj &item, int viewKind) const;

    // Rates each item in the catalogue and on screen, until the progress
    // display (shown for several items) is cancelled; how many were rated.
    int RateItems(const QList<TItemDataObj *> &items, int rating);

    // Whether the typed text names a file in the same folder and nothing else.
    static bool IsPlainFileName(const QString &name);
    // The folder of the old path, the typed name and the old extension; empty
    // when the typed name is not a plain name.
    static QString RenamedPath(const QString &oldPath, const QString &typed);
    // Renames the item's file and its catalogue row; never replaces a file.
    TRenameResult RenameItem(TItemDataObj &item, const QString &diskPath, const QString &typed);

    // Removes the items' memberships of the shown category (list view kind
    // vkCategory), or moves their files to the trash once the user agreed;
    // the scanner notices the files are gone. A cancelled progress display or
    // a declined question ends the command; for files nothing is deleted then.
    TDeleteOutcome DeleteItems(const QList<TItemDataObj *> &items, int viewKind);

    // Turns the items' files: direction 1 clockwise, 2 counter-clockwise, 3 a
    // half turn. A file of an open safe is turned in a decrypted working copy
    // that goes on every path; the safe file is replaced only by a complete
    // new one. A file of a closed safe ends the command.
    TRotateOutcome RotateItems(const QList<TItemDataObj *> &items, int viewKind, int direction);

    // The file list of a copy or cut as the desktop's file managers read it.
    static std::unique_ptr<QMimeData> FileListMimeData(const QStringList &paths, bool cut);

    static constexpr int k_MaxNameLength = 255;

private:
    bool RotateFile(const QString &path, int direction, bool &safeClosed);
    bool RotateSafeFile(const QString &path, int direction, bool &safeClosed);

    TDbConnection *m_connection;
    const TOpenSafeList *m_openSafes;
    TViewCommandHost *m_host;
    TViewerLauncher *m_launcher = nullptr;
};

} // namespace korvane
