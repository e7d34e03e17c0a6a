#pragma once

#include <QString>

#include <sys/stat.h>

namespace korvane {

// Gives a file or folder a new name without ever replacing what stands under
// that name, even when it appeared a moment ago. Answers 0, or an errno value
// (EEXIST when the name is taken).
//
// renameat2(RENAME_NOREPLACE) where the file system offers it; else a hard
// link, which fails on an existing name just as well, and the old name
// removed; on file systems without hard links (FAT, exFAT) a test and a plain
// rename, the nearest thing left.
int RenameNoReplace(const QString &from, const QString &to);

// Flushes a folder's entries, so that a new name or a removal survives a crash.
// An empty folder means the current one.
bool SyncFolder(const QString &folder);

// True when the two stats name the same file with the same size and
// last-write time: the file has not changed in between.
bool SameFileUnchanged(const struct stat &a, const struct stat &b);

} // namespace korvane
