#pragma once

#include "platform/FileOperations.h"

#include <QString>
#include <QStringList>

namespace korvane {

// The user's answer to one name clash; ForAll makes it stand for every
// further clash of the same copy or move.
struct TConflictChoice
{
    TConflictAnswer Answer = TConflictAnswer::Cancel;
    bool ForAll = false;
};

// The questions the desktop's file manager asks before it changes files, as
// the windows of the main program ask them: before pictures go to the trash,
// and when a copy or move finds a file of the same name at its target. The
// main window answers with its dialogs; tests answer for the user.
class TFileQuestions
{
public:
    virtual ~TFileQuestions() = default;
    // True when the files may go to the trash.
    virtual bool ConfirmTrash(const QStringList &paths) = 0;
    // The target already holds a file of the source's name.
    virtual TConflictChoice AskNameClash(const QString &source, const QString &target) = 0;

    // "Move photo.jpg to the trash?" for one file, with the count for several.
    static QString TrashQuestion(const QStringList &paths);
    // Names the folder and the file that is in the way.
    static QString NameClashQuestion(const QString &target);
};

} // namespace korvane
