#pragma once

#include "importer/widgets/ImportDialogPrompts.h"

#include <QStringList>

#include <functional>

namespace korvane::test {

// Answers the question after a scan with "only mark them".
inline int MarkOnly(TfrmMessageCopy &)
{
    return 2;
}

// The importer's questions answered by the test: every question asked is
// noted by its kind, each answered by the test's function when one is set
// and shown as the program shows it otherwise (a test then closes it itself).
class TRecordingPrompts : public TImportDialogPrompts
{
public:
    std::function<QString()> SourceChooser;
    std::function<int(TfrmMessageCopy &)> ImportQuestion;
    std::function<int(TfrmOptions &)> OptionsQuestion;
    std::function<bool(int count, const QString &folder, bool &runMain)> CloseImportQuestion;
    std::function<int(const TPromptMessage &)> AnswerMessage;
    std::function<int(TfmEditIPTC &)> IptcQuestion;
    std::function<int(TfmRewrite &)> RewriteQuestion;
    std::function<void(TfmCopyProgress &)> OnCopyRun;

    // "source", "import", "options", "close", "iptc", "exists", "rename",
    // "copy", and the key of each message box.
    QStringList Asked;

    QString ChooseSource(QWidget *owner) override
    {
        Asked << QStringLiteral("source");
        return SourceChooser ? SourceChooser() : TImportDialogPrompts::ChooseSource(owner);
    }
    int AskImport(TfrmMessageCopy &question) override
    {
        Asked << QStringLiteral("import");
        return ImportQuestion ? ImportQuestion(question) : TImportDialogPrompts::AskImport(question);
    }
    int AskOptions(TfrmOptions &dialog) override
    {
        Asked << QStringLiteral("options");
        return OptionsQuestion ? OptionsQuestion(dialog) : TImportDialogPrompts::AskOptions(dialog);
    }
    bool AskCloseImport(TfrmCloseImport &dialog, int count, const QString &folder, bool &runMain) override
    {
        Asked << QStringLiteral("close");
        return CloseImportQuestion ? CloseImportQuestion(count, folder, runMain)
                                   : TImportDialogPrompts::AskCloseImport(dialog, count, folder, runMain);
    }
    int Message(const TPromptMessage &message, QWidget *owner) override
    {
        Asked << message.Key;
        return AnswerMessage ? AnswerMessage(message) : TImportDialogPrompts::Message(message, owner);
    }
    int AskIptc(TfmEditIPTC &dialog) override
    {
        Asked << QStringLiteral("iptc");
        return IptcQuestion ? IptcQuestion(dialog) : TImportDialogPrompts::AskIptc(dialog);
    }
    int AskFileExists(TfmRewrite &question) override
    {
        Asked << QStringLiteral("exists");
        return RewriteQuestion ? RewriteQuestion(question) : TImportDialogPrompts::AskFileExists(question);
    }
    QString AskNewName(const QString &caption, const QString &prompt, const QString &name, QWidget *owner) override
    {
        Asked << QStringLiteral("rename");
        return TImportDialogPrompts::AskNewName(caption, prompt, name, owner);
    }
    void CopyRunStarted(TfmCopyProgress &progress) override
    {
        Asked << QStringLiteral("copy");
        if (OnCopyRun)
            OnCopyRun(progress);
    }
};

} // namespace korvane::test
