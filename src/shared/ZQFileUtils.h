#pragma once

#include "platform/DateTime.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <ctime>

namespace korvane {

// The folder key of a path: one byte per folder level, level 1 (the root "/")
// in the most significant byte. A folder's subtree is every catalogue row whose
// FOLDERHASH lies in [Min, Max]. Different folders can share a key, so the range
// is only a pre-filter; callers also compare the folder path itself.
struct TFolderHash
{
    qint64 Min = 0;
    qint64 Max = 0;
};

TFolderHash GetFolderHash(const QString &path);

// True when the prefix begins the text, compared exactly; an empty prefix matches.
bool WideStartsWith(const QString &text, const QString &prefix);

// True when a folder may be moved or copied into the target: not onto itself,
// not into its own parent, not into its own subtree.
bool IsValidFolderMoveTarget(const QString &folder, const QString &target);

// A name in the same folder that does not exist yet: stem_1.ext, stem_2.ext ...
// With keepInnerExtension, photo.jpg.enc becomes photo_1.jpg.enc.
QString GetUniqueFileName(const QString &path, bool keepInnerExtension);

// Raw file times as the file system keeps them. Linux keeps a birth time only
// on some file systems; where it has none, creation reads as the change time.
struct TFileTimes
{
    timespec Creation{};
    timespec LastAccess{};
    timespec LastWrite{};
};

TFileTimes GetFileTimes(const QString &path);                    // all zero when not found
bool SetFileTimes(const QString &path, const TFileTimes &times); // access and write times
TDateTime FileTimeToDateTime(const timespec &fileTime);          // 0.0 for a zero time
TDateTime GetFileModifiedTime(const QString &path);              // -1.0 when it cannot be read

// True when the file cannot be opened for reading and writing, or is missing.
bool IsFileInUse(const QString &path);

// False for ".", "..", "thumbs.db" and "*.thb" (in any case); true otherwise.
bool IsUsableFileName(const QString &name);

bool FolderHasSubfolders(const QString &folder);               // non-hidden subfolder, first hit ends
void ListSubfolders(const QString &folder, QStringList &list); // hidden ones included

QString WideExtractFileName(const QString &path);
QString RemoveNullChars(const QString &text);
QString BufferToHex(const void *buffer, int length);

// Folder part of a path: everything before the last "/", keeping the "/" when it
// is the root ("/a/b" gives "/a", "/a" gives "/", "/a/" gives "/a").
QString WideExtractDir(const QString &path);
// The characters behind the last "/"; a trailing "/" is kept ("/a/" gives "a/").
QString WideLastPathPart(const QString &path);
// The path a source folder (ending in "/") gets inside a target folder.
QString WideTargetFolder(const QString &source, const QString &target);
bool WideDirectoryExists(const QString &path);
bool WideFileExists(const QString &path);

// A drive is a mounted volume: true for "/" and for every mount point (a
// folder on another device than its parent), with or without a trailing "/".
bool IsDriveRoot(const QString &path);
// True when the path is not an absolute local path (a name the desktop shows
// for something that is no folder of its own).
bool HasNoDriveLetter(const QString &path);
// True when the volume's root folder can be listed.
bool IsDriveReady(const QString &root);

// The file operations the windows start, on the program's default handlers of
// TFileOperations (progress, conflict questions, trash confirmation).
//
// ShellMoveFile and ShellCopyFile take folder paths that end in "/": both are
// cut to their folder part, and the source folder goes into the target folder
// when that exists, or becomes it when it does not.
bool ShellMoveFile(const QString &source, const QString &target);
bool ShellCopyFile(const QString &source, const QString &target);
// Renames in place; false when the new name is taken.
bool ShellRenameFile(const QString &oldPath, const QString &newPath);
// To the trash, asking first when confirm is set; false when it failed or
// was cancelled.
bool RecycleFile(const QString &path, bool confirm);
// Removes a file or folder tree for good, without questions (temporary and
// replaced files).
bool ShellDeleteFileSilent(const QString &path);
// kind 1 copies and 2 moves each source into the folder of the same index in
// targets (created when missing); 3 puts the sources in the trash. False with
// nothing done for another kind, no sources, or (copy, move) a target list of
// another length.
bool ShellFileOperation(const QStringList &sources, const QStringList &targets, int kind);

// Adds the trailing "/" that folder prefixes compare with.
QString IncludeTrailingSlash(const QString &path);
QString ExcludeTrailingSlash(const QString &path);

} // namespace korvane

namespace korvane {

// The image library's supported-file test, for a usable file name.
bool IsSupportedImageFile(const QString &path);
// True at the first file in the folder (hidden ones included) that is a
// supported image; subfolders are not entered.
bool FolderHasImages(const QString &folder);

} // namespace korvane
