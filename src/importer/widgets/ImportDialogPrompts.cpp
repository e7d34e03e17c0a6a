/*
 * Answers the importer's questions with real dialogs. Most methods run a dialog that the caller
 * has built and return its modal result unchanged, so the caller keeps ownership and can read the
 * dialog's fields afterwards; the source chooser is created here and lives for one call.
 */
#include "importer/widgets/ImportDialogPrompts.h"

#include "importer/LangText.h"
#include "importer/widgets/FormRewrite.h"
#include "importer/widgets/FrmOptions.h"
#include "importer/widgets/ufCloseImport.h"
#include "importer/widgets/ufMessageCopy.h"
#include "importer/widgets/ufRename.h"
#include "importer/widgets/ufSelectDrive.h"
#include "shared/widgets/EditIPTC.h"
#include "shared/widgets/vqz_messages.h"

#include <QFileDialog>

namespace korvane {

QString TImportDialogPrompts::ChooseSource(QWidget *owner)
{
    // A card or disc is imported from its root; the home folder asks which
    // folder below it.
    TfrmSelectDrive chooser(owner);
    // Both values are filled in by Execute and are used only when it returns true.
    QString root;
    bool pickFolder = false;
    if (!chooser.Execute(root, pickFolder))
        return {};
    if (!pickFolder)
        return root;
    // The browser starts at the chosen root. Cancelling it gives an empty string, the same answer
    // as cancelling the chooser, so callers test for one case.
    return QFileDialog::getExistingDirectory(owner, LangText(QStringLiteral("ALS_SELECT_FOLDER")), root);
}

int TImportDialogPrompts::AskImport(TfrmMessageCopy &question)
{
    return question.exec();
}

int TImportDialogPrompts::AskOptions(TfrmOptions &dialog)
{
    return dialog.exec();
}

bool TImportDialogPrompts::AskCloseImport(TfrmCloseImport &dialog, int count, const QString &folder, bool &runMain)
{
    return dialog.Execute(count, folder, runMain);
}

// Text and caption arrive ready to show; Key is not used here.
int TImportDialogPrompts::Message(const TPromptMessage &message, QWidget *owner)
{
    return ShowMessageDlg(message.Text, message.Caption, message.Kind, nullptr, 0, message.DefaultButton,
                          message.ButtonSet, owner);
}

int TImportDialogPrompts::AskIptc(TfmEditIPTC &dialog)
{
    return dialog.exec();
}

int TImportDialogPrompts::AskFileExists(TfmRewrite &question)
{
    return question.exec();
}

QString TImportDialogPrompts::AskNewName(const QString &caption, const QString &prompt, const QString &name,
                                         QWidget *owner)
{
    return InputNewName(caption, prompt, name, owner);
}

// Nothing is asked at this point, so the run continues at once.
void TImportDialogPrompts::CopyRunStarted(TfmCopyProgress &progress)
{
    // The window is modeless: the user's clicks reach it while the run
    // lets events through.
    (void)progress;
}

} // namespace korvane
