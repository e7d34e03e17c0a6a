/*
 * Puts the trash and name-clash questions to the user in modal dialogs and returns the answers.
 */
#include "browser/widgets/FileQuestionDialogs.h"

#include "browser/widgets/NameClashDlg.h"
#include "shared/CustUtils.h"
#include "shared/widgets/vqz_messages.h"

namespace korvane {

bool TFileQuestionDialogs::ConfirmTrash(const QStringList &paths)
{
    // Nothing to trash counts as a no, without asking.
    if (paths.isEmpty())
        return false;
    return ShowMessageDlg(TrashQuestion(paths), ApplicationTitle(), 0, nullptr, 0, 1, 3, m_owner) == mrYes;
}

TConflictChoice TFileQuestionDialogs::AskNameClash(const QString &source, const QString &target)
{
    TfmNameClash dialog(source, target, m_owner);
    // Any other way out yields a default-constructed choice.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.Choice();
}

} // namespace korvane
