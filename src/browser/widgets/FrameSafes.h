#pragma once

#include "database/SafeActions.h"
#include "database/SafesTable.h"
#include "shared/widgets/ParentFrame.h"

#include <QPointer>

#include <functional>

class QAction;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvane {

class TfmPassword;

// One row of the safes list, as it was when the list was filled.
struct TNodeData
{
    int Id = -1;
    QString Name;
    uint8_t EncryptType = 0;
    uint8_t Visible = 0;
    QByteArray PasswordHash;
    int Open = 0;
    uint8_t WithRecovery = 0;
};

// What the safes list asks of the main window after it changed which safes
// are open; the main window gives itself to every list it makes.
class TSafesHost
{
public:
    virtual ~TSafesHost() = default;
    // Fills both panels' current views again.
    virtual void RefillPanels() = 0;
    // Reloads the safes lists of both panels.
    virtual void RefreshSafesLists() = 0;
    // Shows the safe's files in the active panel.
    virtual void ShowSafeInPanel(int safeId) = 0;
};

// The list of safes: the safes navigator of every browser panel, and the body
// of the manage-safes and add-to-safe dialogs (manage mode). It opens safes
// with their passwords, closes, creates, edits and deletes them, and asks for
// the password of a safe file that the scanner met. The rules are those of
// TSafeActions and TSafesTable; the frame shows and forwards.
class TFrSafes : public TFrParent
{
    Q_OBJECT

public:
    enum TColumn { colName = 0, colOpenClose = 1, colEdit = 2, colDelete = 3 };

    explicit TFrSafes(QWidget *parent = nullptr, TSafesHost *host = nullptr);
    ~TFrSafes() override;
    void Localize() override;

    void SetHost(TSafesHost *host) { m_host = host; }
    void FillSafes(bool keepSelection);
    // False, with Id -1, when no row is selected.
    bool GetSelectedSafe(TNodeData &data) const;
    void SelectSafe(int safeId);
    void SetManageMode(bool manage);
    bool ManageMode() const { return m_manageMode; }

    void OpenSafeByPassword(bool refillPanels, bool showFoundText);
    // True when the prompt accepted the selected safe's own password.
    bool OpenSelectedSafe(bool refillPanels = true);
    void AskPasswordForFile(const QString &fileName);
    void CloseSafe(int safeId, bool refillPanels);
    void CloseSelectedSafe();
    void CreateSafe();
    void EditSelectedSafe();
    void DeleteSelectedSafe();

    // The checks handed to the password prompt: 1 accepts, 0 keeps it open.
    void GetBtnModalResultSafe(int &modalResult);
    void GetBtnModalResultSelectedSafe(int &modalResult);
    void GetBtnModalResultFile(int &modalResult);

    void VSTSafesColumnClick(QTreeWidgetItem *item, int column);
    void VSTSafesChange();
    void pmSafesPopup();

    // Fired after the selection changed, never by a fill.
    std::function<void(TFrSafes *)> OnSafeChange;

    QTreeWidget *VSTSafes;
    QMenu *pmSafes;
    QAction *miCreate;
    QAction *miOpen;
    QAction *miClose;
    QAction *miEdit;
    QAction *miDelete;
    QWidget *PlBottom;
    QPushButton *btnCreateSafe;
    QPushButton *btnOpenSafe;
    QPushButton *btnCloseSafe;
    QPushButton *btnShowSafe;
    QPushButton *btnClose;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Shows a new prompt with the check and answers its modal result.
    int RunPrompt(void (TFrSafes::*check)(int &), const QString &captionLabel, bool showFoundText, bool autoClose);
    void AfterOpening(int safeId);
    void AddRow(const TSafeRow &row);
    void UpdateRowTexts(QTreeWidgetItem *item);
    void LayoutBottom();
    void SetHotCell(QTreeWidgetItem *item, int column);
    void RefillPanels();
    void RefreshSafesLists();
    QTreeWidgetItem *FindItem(int safeId) const;
    TNodeData NodeOf(const QTreeWidgetItem *item) const;

    TSafesHost *m_host;
    TSafesTable m_table;
    TSafeActions m_actions;
    bool m_manageMode = false;
    QPointer<TfmPassword> m_prompt;
    QString m_fileName;
    QTreeWidgetItem *m_hotItem = nullptr;
    int m_hotColumn = -1;
    bool m_filling = false;
};

} // namespace korvane
