#pragma once

#include "browser/FileQuestions.h"

#include <QList>
#include <QStringList>

namespace korvane::test {

// Answers the file questions for the user and records each one asked:
// "trash <paths>" and "clash <source> <target>". Name clashes take the
// scripted answers in order, then Answer.
class TRecordingFileQuestions final : public TFileQuestions
{
public:
    QStringList Asked;
    bool TrashAnswer = true;
    QList<TConflictChoice> Answers;
    TConflictChoice Answer;

    bool ConfirmTrash(const QStringList &paths) override
    {
        Asked << QStringLiteral("trash ") + paths.join(QLatin1Char(' '));
        return TrashAnswer;
    }
    TConflictChoice AskNameClash(const QString &source, const QString &target) override
    {
        Asked << QStringLiteral("clash %1 %2").arg(source, target);
        return Answers.isEmpty() ? Answer : Answers.takeFirst();
    }
};

} // namespace korvane::test
