#pragma once

#include <QString>

class QWidget;

namespace korvane {

class TfmCopyProgress;
class TfmEditIPTC;
class TfmRewrite;
class TfrmCloseImport;
class TfrmMessageCopy;
class TfrmOptions;

// A message box of the importer: the language key it was made from, its text
// and caption as shown, and the kinds and sets of ShowMessageDlg.
struct TPromptMessage
{
    QString Key;
    QString Text;
    QString Caption;
    int Kind = 2;
    int DefaultButton = 1;
    int ButtonSet = 1;
};

// Every question the importer's main window puts to the user, for the scan,
// copy, delete and IPTC flows. The program shows its dialogs; tests answer
// them through the same door, so a flow cannot reach a dialog the running
// program does not show.
class TImportPrompts
{
public:
    virtual ~TImportPrompts() = default;

    // The drive chooser and folder browser: the chosen source, empty when the
    // user cancelled.
    virtual QString ChooseSource(QWidget *owner) = 0;
    // The question after a scan: its modal result (1 copies now).
    virtual int AskImport(TfrmMessageCopy &question) = 0;
    // The options dialog: its modal result (1 is OK).
    virtual int AskOptions(TfrmOptions &dialog) = 0;
    // The end of a copy run: true returns to the importer; runMain comes in
    // as the option and goes out as the user left it.
    virtual bool AskCloseImport(TfrmCloseImport &dialog, int count, const QString &folder, bool &runMain) = 0;
    // A message box: its modal result.
    virtual int Message(const TPromptMessage &message, QWidget *owner) = 0;
    // The IPTC editor: its modal result.
    virtual int AskIptc(TfmEditIPTC &dialog) = 0;
    // The file-exists question of the copy run: its modal result.
    virtual int AskFileExists(TfmRewrite &question) = 0;
    // The rename input of the file-exists question: the new name, empty when
    // the user cancelled.
    virtual QString AskNewName(const QString &caption, const QString &prompt, const QString &name, QWidget *owner) = 0;
    // The copy-progress window is up and stays up while the run goes on; the
    // user works its delete box and Stop button meanwhile.
    virtual void CopyRunStarted(TfmCopyProgress &progress) = 0;
};

} // namespace korvane
