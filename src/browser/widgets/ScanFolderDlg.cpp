/*
 * Lets the user edit a list of excluded folders through a working copy. Showing the dialog copies
 * the caller's list into m_folders, the buttons change that copy and refill the list widget from
 * it, and finishing the dialog copies it back. Both copies are made under TFolderListsLocker
 * because the caller's list is shared. OK and cancel take the same path through done(), so neither
 * discards the edits.
 */
#include "browser/widgets/ScanFolderDlg.h"

#include "browser/widgets/BrowserHost.h"
#include "platform/SpecialFolders.h"
#include "shared/MultiLang.h"
#include "shared/zqSync.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

QString ChooseFolder(QWidget *parent, const QString &start)
{
    return QFileDialog::getExistingDirectory(parent, QString(), start);
}

} // namespace

// The excluded list is held by reference, so it must outlive the dialog. The host may be null. The
// chooser starts as the standard directory dialog and can be replaced through SetFolderChooser().
TfmScanFolders::TfmScanFolders(QStringList &excluded, TDataBaseHelper *db, TBrowserHost *host, QWidget *parent)
    : TfmParent(parent), m_excluded(excluded), m_host(host), m_folders(db), m_chooser(ChooseFolder)
{
    setObjectName(QStringLiteral("fmScanFolders"));
    resize(551, 400);
    setMinimumHeight(400);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    AdvPanel1 = new QWidget(this);
    AdvPanel1->setObjectName(QStringLiteral("AdvPanel1"));
    outer->addWidget(AdvPanel1);
    auto *layout = new QVBoxLayout(AdvPanel1);
    layout->setContentsMargins(6, 6, 6, 6);

    lbNonScanList = new QListWidget(AdvPanel1);
    lbNonScanList->setObjectName(QStringLiteral("lbNonScanList"));
    lbNonScanList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layout->addWidget(lbNonScanList, 1);

    auto *pathRow = new QHBoxLayout;
    EdPath = new QLineEdit(AdvPanel1);
    EdPath->setObjectName(QStringLiteral("EdPath"));
    btnSelectDir = new QToolButton(AdvPanel1);
    btnSelectDir->setObjectName(QStringLiteral("btnSelectDir"));
    btnSelectDir->setText(QStringLiteral("..."));
    pathRow->addWidget(EdPath, 1);
    pathRow->addWidget(btnSelectDir);
    layout->addLayout(pathRow);

    auto *buttons = new QHBoxLayout;
    btnAdd = new QPushButton(AdvPanel1);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    BtnDelete = new QPushButton(AdvPanel1);
    BtnDelete->setObjectName(QStringLiteral("BtnDelete"));
    BtnOk = new QPushButton(AdvPanel1);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    buttons->addWidget(btnAdd);
    buttons->addWidget(BtnDelete);
    buttons->addStretch(1);
    buttons->addWidget(BtnOk);
    layout->addLayout(buttons);

    connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
    connect(BtnDelete, &QPushButton::clicked, this, [this] { BtnDeleteClick(); });
    connect(btnSelectDir, &QToolButton::clicked, this, [this] { btnSelectDirClick(); });
    connect(BtnOk, &QPushButton::clicked, this, [this] { BtnOkClick(); });
    // Enter in the path adds it rather than closing the dialog.
    connect(EdPath, &QLineEdit::returnPressed, this, [this] { btnAddClick(); });
    // Push buttons in a QDialog are auto-default unless told otherwise, so Enter in the path would
    // also click one of them.
    for (QPushButton *button : {btnAdd, BtnDelete, BtnOk})
        button->setAutoDefault(false);

    // The qualified name states that this class's version runs; virtual dispatch would not reach a
    // subclass from a constructor anyway.
    TfmScanFolders::Localize();
}

void TfmScanFolders::Localize()
{
    setWindowTitle(LangText("cap_nonscanfolders"));
    btnAdd->setText(LangText("cap_add"));
    BtnOk->setText(LangText("ALS_OK"));
    BtnDelete->setText(LangText("ALS_DELETE"));
    btnAdd->setToolTip(LangText("hint_add"));
    BtnOk->setToolTip(LangText("ALS_OK"));
    BtnDelete->setToolTip(LangText("hint_delete"));
    lbNonScanList->setToolTip(LangText("hint_non_scan_folders"));
    EdPath->setToolTip(LangText("hint_path"));
    btnSelectDir->setToolTip(LangText("hint_select_folder"));
}

bool TfmScanFolders::IsInList() const
{
    // Tests the text now in the path edit against the working copy, not against the caller's list.
    return TNonScanFolders::IsInList(m_folders.Items(), EdPath->text());
}

void TfmScanFolders::btnAddClick()
{
    // When the folder is not taken, the text stays in the edit so the user can correct it.
    if (!m_folders.Add(EdPath->text()))
        return;
    FillList();
    EdPath->clear();
}

void TfmScanFolders::BtnDeleteClick()
{
    // FillList() keeps widget row i equal to item i of m_folders, so widget rows can serve as
    // indexes there. They are collected first and handed over in one call, before the refill
    // destroys the selected items.
    QList<int> rows;
    for (const QListWidgetItem *item : lbNonScanList->selectedItems())
        rows.append(lbNonScanList->row(item));
    if (rows.isEmpty())
        return;
    m_folders.Delete(rows);
    FillList();
}

void TfmScanFolders::btnSelectDirClick()
{
    const QString chosen = m_chooser(this, SpecialFolders::ProgramFolder());
    // A cancelled choice is empty and leaves the typed path alone.
    if (!chosen.isEmpty())
        EdPath->setText(chosen);
}

void TfmScanFolders::BtnOkClick()
{
    accept();
}

void TfmScanFolders::showEvent(QShowEvent *event)
{
    // The list is loaded before the base class handles the event, so the dialog appears already
    // filled.
    FormShow();
    TfmParent::showEvent(event);
}

void TfmScanFolders::done(int result)
{
    // QDialog's accept() and reject() both end in done(), which makes this the one place where the
    // edits are written back.
    FormClose();
    TfmParent::done(result);
}

void TfmScanFolders::FormShow()
{
    {
        // The lock covers just the copy; the inner block releases it before the widgets are
        // filled.
        TFolderListsLocker lock;
        m_folders.Assign(m_excluded);
    }
    FillList();
    QPalette palette = lbNonScanList->palette();
    // setColor() without a colour group sets all groups, so the list keeps its active background
    // when the window is inactive or the list is disabled.
    palette.setColor(QPalette::Base, palette.color(QPalette::Active, QPalette::Base));
    lbNonScanList->setPalette(palette);
}

void TfmScanFolders::FormClose()
{
    // Held until the function returns, so RestartTreeRepaint() is also called under the lock.
    TFolderListsLocker lock;
    m_excluded = m_folders.Items();
    if (m_host)
        m_host->RestartTreeRepaint();
}

void TfmScanFolders::FillList()
{
    // A full rebuild, which also drops the selection; the rows then match m_folders again.
    lbNonScanList->clear();
    lbNonScanList->addItems(m_folders.Items());
}

} // namespace korvane
