/*
 * Builds the texts of the trash and name-clash questions from language keys.
 */
#include "browser/FileQuestions.h"

#include "shared/MultiLang.h"

#include <QFileInfo>

namespace korvane {

QString TFileQuestions::TrashQuestion(const QStringList &paths)
{
    // One path is shown by its file name without the folder; any other number, including zero,
    // shows the count.
    if (paths.size() == 1)
        return FormatLangText(QStringLiteral("mess_trash_file"), {QFileInfo(paths.first()).fileName()});
    return FormatLangText(QStringLiteral("mess_trash_files"), {int(paths.size())});
}

QString TFileQuestions::NameClashQuestion(const QString &target)
{
    const QFileInfo info(target);
    return FormatLangText(QStringLiteral("mess_name_clash"), {info.path(), info.fileName()});
}

} // namespace korvane
