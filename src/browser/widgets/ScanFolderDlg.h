#pragma once

#include "browser/NonScanFolders.h"
#include "shared/widgets/ParentForm.h"

#include <functional>

class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class QWidget;

namespace korvane {

class TBrowserHost;
class TDataBaseHelper;

// The dialog of the folders excluded from scanning. It edits the main
// window's list in place (under the folder-list lock, which the scanner and
// the folder trees take too) and writes each change to the catalogue at once.
// Closing it in any way keeps every change.
class TfmScanFolders : public TfmParent
{
    Q_OBJECT

public:
    // Asks the user for a folder, starting at the given one; empty when the
    // user cancels.
    using TFolderChooser = std::function<QString(QWidget *parent, const QString &start)>;

    TfmScanFolders(QStringList &excluded, TDataBaseHelper *db, TBrowserHost *host, QWidget *parent = nullptr);
    void Localize() override;

    void btnAddClick();
    void BtnDeleteClick();
    void btnSelectDirClick();
    void BtnOkClick();
    bool IsInList() const;
    void SetFolderChooser(TFolderChooser chooser) { m_chooser = std::move(chooser); }

    QWidget *AdvPanel1;
    QListWidget *lbNonScanList;
    QLineEdit *EdPath;
    QToolButton *btnSelectDir;
    QPushButton *btnAdd;
    QPushButton *BtnDelete;
    QPushButton *BtnOk;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void FormShow();
    void FormClose();
    void FillList();

    QStringList &m_excluded;
    TBrowserHost *m_host;
    TNonScanFolders m_folders;
    TFolderChooser m_chooser;
};

} // namespace korvane
