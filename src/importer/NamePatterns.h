#pragma once

#include "platform/DateTime.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace korvane {

// Name patterns: the text with bracketed variables ("[YEAR4]-[MONTH]-[DAY]_[####]")
// that names every imported picture and every group's target folder.
//
// Names are built from what the source offers (file and folder names, dates),
// which the importer does not control: a card may hold a folder named "..",
// a file named "a[name].jpg" or a name with "/" in its EXIF text. So every
// value taken from the source becomes path components of its own ("/" and
// "\" replaced, "." and ".." dropped), and a pattern is read once from left
// to right: text that a variable inserts is never read as a pattern again.

// What naming reads of one strip item.
struct TPatternItem
{
    QString Path;       // full path of the source file
    TDateTime Date = 0; // the item's date (file time or shooting date)
};

// Replaces the characters that a target name must not hold by "_":
// ; : * ? | ' < > " and "\" always, "/" unless pathMode, where it separates
// the folder levels.
QString SanitizePathText(const QString &text, bool pathMode);

// The name of one item by the pattern; counter is the item's zero-based
// number ("[COUNTER]" shows it plus 1). With sanitize, the characters of
// SanitizePathText and control characters become "_" ("/" is kept in
// pathMode). The result is lower-cased. root is the scan's source folder.
QString ExpandPattern(const QString &pattern, const TPatternItem &item, int counter, bool pathMode, bool sanitize,
                      const QString &root);

// The example of a pattern that the options show while it is edited: the
// name "test", counter 1, folderSample for both folder variables, the given
// date. The case is kept.
QString PreviewPattern(const QString &pattern, const QString &folderSample, bool sanitize, TDateTime date,
                       bool pathMode);

// Naming of one group: every item by the file pattern, the group by the
// group pattern, each name unique within its group and the caption unique
// among the view's groups.
struct TGroupNaming
{
    QString FilePattern;
    QString GroupPattern;
    QString Root;              // the scan's source folder
    bool Ascending = false;    // items oldest first
    int GroupIndex = 0;        // the group's index among the view's groups
    int GroupCount = 1;        // the number of groups of the view
    QStringList OtherCaptions; // the captions of the view's other groups
    // Renaming progress for large groups: phase 0 before, 1 with the
    // percentage, 2 with 100 after.
    std::function<void(int phase, int percent)> Progress;
};

struct TGroupNames
{
    // Per item, in the group's order: its new destination name (pattern
    // name plus the source's extension), or nothing when the pattern
    // expanded to nothing and the item keeps the name it has.
    std::vector<std::optional<QString>> ItemNames;
    QString Caption; // the group's new caption; empty for a group without items
};

TGroupNames RenameGroup(const QList<TPatternItem> &items, const TGroupNaming &naming);

// The target name of an item relative to the target folder: the group's
// caption as folder levels, then the destination name. Nothing when the name
// would not lie inside the target folder (an empty name, a "." or ".." level).
std::optional<QString> GetTargetFileName(const QString &groupCaption, const QString &destinationName);

// The full target path of a relative target name: targetFolder + sub-folder
// text (sanitised as folder levels) + relativeName. Nothing unless the result
// lies strictly inside targetFolder, so a copy never writes outside it.
std::optional<QString> GetTargetPath(const QString &targetFolder, const QString &subFolderText,
                                     const QString &relativeName);

} // namespace korvane
