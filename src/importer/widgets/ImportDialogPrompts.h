#pragma once

#include "importer/widgets/ImportPrompts.h"

namespace korvane {

// The importer's questions as the running program shows them: modal dialogs
// and message boxes over the main window.
class TImportDialogPrompts : public TImportPrompts
{
public:
    QString ChooseSource(QWidget *owner) override;
    int AskImport(TfrmMessageCopy &question) override;
    int AskOptions(TfrmOptions &dialog) override;
    bool AskCloseImport(TfrmCloseImport &dialog, int count, const QString &folder, bool &runMain) override;
    int Message(const TPromptMessage &message, QWidget *owner) override;
    int AskIptc(TfmEditIPTC &dialog) override;
    int AskFileExists(TfmRewrite &question) override;
    QString AskNewName(const QString &caption, const QString &prompt, const QString &name, QWidget *owner) override;
    void CopyRunStarted(TfmCopyProgress &progress) override;
};

} // namespace korvane
