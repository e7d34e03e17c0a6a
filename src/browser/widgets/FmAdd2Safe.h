#pragma once

#include "database/SafeMover.h"
#include "shared/widgets/ParentForm.h"

#include <functional>
#include <memory>

class QPushButton;
class QWidget;

namespace korvane {

class TFileSystemWatcher;
class TFrSafes;
class TSafeMoveGouge;
class TSafesHost;

// The add-to-safe dialog: moves pictures into a safe chosen in its safes list,
// or out of their safes, with the gauge window while it works and a list of
// the files it left alone at the end. The loops are TSafeMover's; the dialog
// picks the safe, asks the questions and shows the progress.
//
// Its mover holds the program-wide catalogue lock from before the safes list
// is first read until the dialog is destroyed, whichever way it goes: the
// scanner waits meanwhile and cannot change the catalogue under the run.
class TfmAdd2Safe : public TfmParent
{
    Q_OBJECT

public:
    explicit TfmAdd2Safe(QWidget *parent = nullptr, TSafesHost *host = nullptr);
    ~TfmAdd2Safe() override;
    void Localize() override;
    void done(int result) override;

    void SetMode(TSafeMoveMode mode);
    TSafeMoveMode Mode() const { return m_mover.Mode(); }
    // Keep only what fits the mode (plain files to encrypt, safe files to
    // decrypt), as the mover takes them.
    void SetItems(const TItemStructArr &items);
    void SetFileNames(const QStringList &names);
    const TSafeMover &Mover() const { return m_mover; }

    void SelectSafe(int safeId);
    // False when no safe is selected. A closed selected safe is opened by its
    // own password only, so that a password of another safe can neither open
    // that one nor redirect the files into it.
    bool EnsureSafeOpen();

    // The loops, with the gauge and the closing list of skipped files; the
    // dialog closes when one ends.
    TSafeMoveResult EncryptItems(bool byNames);
    TSafeMoveResult DecryptItems(bool byNames);

    void BtnNextClick();

    // Paused while a loop runs.
    void SetWatcher(TFileSystemWatcher *watcher) { m_mover.SetWatcher(watcher); }
    // The main window's check whether an item's file is still there (it also
    // updates the catalogue and the panels when not); the file system alone
    // when unset.
    void SetFileCheck(std::function<bool(const TItemStruct &)> check) { m_fileCheck = std::move(check); }
    // Shows a message and answers its modal result; the message dialog unless
    // set (tests answer for the user).
    using TAsk = std::function<int(const QString &text, int kind, int buttonSet)>;
    void SetAsk(TAsk ask) { m_ask = std::move(ask); }

    QWidget *plMain;
    QWidget *AdvPanel1;
    QPushButton *BtnNext;
    TFrSafes *FrSafes;

private:
    TSafeMoveResult Run(bool encrypting, bool byNames);
    int Ask(const QString &text, int kind, int buttonSet);
    // The start button's and the dialog's texts follow the mode.
    void ModeTexts();
    void UpdateCaption();

    // First, so that the lock is taken before the safes list reads the
    // catalogue and released after everything else has gone.
    TSafeMover m_mover;
    TSafesHost *m_host;
    std::function<bool(const TItemStruct &)> m_fileCheck;
    TAsk m_ask;
};

} // namespace korvane
