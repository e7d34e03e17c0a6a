#pragma once

#include "shared/zqSync.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class QMimeData;

namespace korvane {

class TDbConnection;
class TOpenSafeList;

// Why a name typed for a new or renamed folder was refused.
enum class TFolderNameCheck : uint8_t {
    Ok,
    Empty,    // nothing but blanks
    Invalid,  // ".", "..", a "/" or a control character: no single plain name
    Exists,   // a file or folder of that name is already there
    NoParent, // the folder to create it in or rename it in is gone
};

// How a long removal of catalogue rows shows its progress; both may be empty.
struct TFolderProgress
{
    std::function<void(int maximum)> Start;
    std::function<void()> Step;
};

// The folder menu's work on one folder of the disk and its catalogue rows,
// without a window: checking names, creating, deleting, excluding from the
// scan and taking back, collecting the catalogued files for a safe run.
//
// Folders are paths without or with a trailing "/"; the catalogue sees every
// folder with its trailing "/", and a folder's subtree is selected by that
// literal prefix, so "/a/My_Photos/" never reaches "/a/MyXPhotos/". Without
// a catalogue connection only the disk is touched.
class TFolderCommands
{
public:
    // Puts a path in the trash, asking the user first; false when it failed
    // or was cancelled.
    using TRecycle = std::function<bool(const QString &path)>;

    explicit TFolderCommands(TDbConnection *connection, TSyncObj *sync = SyncObj);

    // The trash of the desktop, with the program's confirmation, unless set.
    void SetRecycle(TRecycle recycle) { m_recycle = std::move(recycle); }

    // Whether `name` can become the name of a new entry of `parent`.
    static TFolderNameCheck CheckNewName(const QString &parent, const QString &name);
    // The message that tells the user why the name was refused; empty for Ok.
    static QString RefusalText(TFolderNameCheck check, const QString &name);

    // Creates `name` inside `folder`. On success newPath is the new folder
    // (no trailing "/"); otherwise error holds the message and nothing on
    // disk changed.
    static bool CreateFolder(const QString &folder, const QString &name, QString &newPath, QString &error);
    // The path `folder` would get under the new name, after the same checks
    // as a new folder; false with the message in error. A name equal to the
    // old one is no rename: false with an empty error.
    static bool RenameTarget(const QString &folder, const QString &name, QString &newPath, QString &error);
    // The folder's own name, the last component of its path.
    static QString FolderName(const QString &folder);

    // The folder goes to the trash and, only when it went, its rows and its
    // subtree's rows leave the catalogue. Holds the catalogue lock across both.
    bool DeleteFolder(const QString &folder);

    // Adds the exclusion entry of the folder (with its trailing "/") and
    // removes the catalogue rows of its subtree; the count of rows removed.
    // `entered` runs between the two, still under the catalogue lock, so the
    // scanner's list can learn of the entry before it could add rows again.
    int ExcludeFolder(const QString &folder, const TFolderProgress &progress = {},
                      const std::function<void()> &entered = {});
    // Removes the exclusion entries of the folder and of every folder above it.
    void IncludeFolder(const QString &folder);
    // Removes every catalogue row of the folder's subtree with its category
    // memberships and its thumbnail when no other row uses it; the count.
    int DeleteFolderItems(const QString &folder, const TFolderProgress &progress = {});

    // The full names of the catalogued files of the folder's subtree, in row
    // order: every row to encrypt; to decrypt only rows in a safe that is open.
    QStringList SafeFileNames(const QString &folder, bool encrypt, const TOpenSafeList *openSafes) const;

private:
    TDbConnection *m_connection;
    TSyncObj *m_sync;
    TRecycle m_recycle;
};

// The folder clipboard as the desktop's file managers share it: the file
// list as "text/uri-list" and, telling a cut from a copy, the
// "x-special/gnome-copied-files" text ("copy" or "cut", then one URL a line).
namespace FolderClipboard {

// The clipboard contents for the paths (no trailing "/"); the caller owns it.
QMimeData *MakeMimeData(const QStringList &paths, bool cut);
// The local files of the clipboard contents; false when there are none.
bool ReadMimeData(const QMimeData *data, QStringList &paths, bool &cut);
// Copies (or, for a cut, moves) the paths into the folder. Nothing is
// overwritten: an entry whose name is taken there gets a free name beside
// it; a folder is never put into itself or below itself, and moving an entry
// into the folder it is already in changes nothing. False when an entry
// failed; error then names it.
bool PasteInto(const QStringList &paths, bool cut, const QString &folder, QString &error);

} // namespace FolderClipboard

} // namespace korvane
