/*
 * Asks for categories in a tree frame and adds the images in ItemIds to the ones selected. The
 * caller fills ItemIds before showing the dialog; each show reloads the tree, and the OK button
 * follows the current node through OnCategoryChange. OK rebuilds CategoryIds from the selection,
 * stores the assignments through the frame's tree and accepts. Close rejects without touching
 * either list.
 */
#include "browser/widgets/SetCategory.h"
#include "shared/widgets/WaitCursor.h"

#include "browser/widgets/VirtualFolders.h"
#include "shared/widgets/ImageCollection.h"
#include "shared/widgets/img_collection.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

TfmSetCategory::TfmSetCategory(QWidget *parent, TDbConnection *connection) : TfmParent(parent)
{
    setWindowFlags(Qt::Dialog);
    resize(450, 660);
    setMinimumWidth(450);
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    btnAddCategory = new QPushButton(Panel1);
    btnAddCategory->setObjectName(QStringLiteral("btnAddCategory"));
    // None of the buttons is auto-default, which leaves Enter to keyPressEvent() instead of to
    // whichever button has the focus.
    btnAddCategory->setAutoDefault(false);
    BtnOk = new QPushButton(Panel1);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setAutoDefault(false);
    BtnClose = new QPushButton(Panel1);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    BtnClose->setAutoDefault(false);
    // The shared picture collection may not exist, in which case the buttons show text alone.
    if (ImageCollection) {
        BtnOk->setIcon(ImageCollection->Picture(4));
        BtnClose->setIcon(ImageCollection->Picture(1));
    }
    auto *buttons = new QHBoxLayout(Panel1);
    buttons->setContentsMargins(8, 8, 8, 8);
    buttons->addWidget(btnAddCategory);
    buttons->addStretch();
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnClose);

    FrVirtualFolders1 = new TFrVirtualFolders(this, connection);
    FrVirtualFolders1->setObjectName(QStringLiteral("FrVirtualFolders1"));
    FrVirtualFolders1->SetMultiSelect(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(FrVirtualFolders1, 1);

    // Adding, selecting or moving in the frame can change the current node, so OK is re-evaluated
    // from its signal.
    connect(FrVirtualFolders1, &TFrVirtualFolders::OnCategoryChange, this, [this] { UpdateOkButton(); });
    connect(btnAddCategory, &QPushButton::clicked, this, [this] { btnAddCategoryClick(); });
    connect(BtnOk, &QPushButton::clicked, this, [this] { BtnOkClick(); });
    // Close leaves CategoryIds as the last OK left it, so a caller must check the dialog's result
    // before using them.
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
    TfmSetCategory::Localize();
    // Sets the first state of OK, before any signal from the frame has arrived.
    UpdateOkButton();
}

TfmSetCategory::~TfmSetCategory() = default;

void TfmSetCategory::Localize()
{
    setWindowTitle(GetDesignText(QStringLiteral("cap_virt_folders")));
    btnAddCategory->setText(GetDesignText(QStringLiteral("cap_add_category")));
    BtnOk->setText(GetDesignText(QStringLiteral("ALS_OK")));
    BtnClose->setText(GetDesignText(QStringLiteral("ALS_FRM_CLOSE")));
    FrVirtualFolders1->Localize();
}

void TfmSetCategory::showEvent(QShowEvent *event)
{
    TfmParent::showEvent(event);
    // The dialog can be shown many times, so the categories are read again on each show. The
    // reload may change the current node, hence the OK update after it.
    FrVirtualFolders1->Reload();
    UpdateOkButton();
}

void TfmSetCategory::keyPressEvent(QKeyEvent *event)
{
    // Enter on the main keys or the keypad acts as OK while OK is enabled. Returning here keeps
    // the base class from handling the same key; with OK disabled the key is passed on.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && BtnOk->isEnabled()) {
        BtnOk->click();
        return;
    }
    TfmParent::keyPressEvent(event);
}

void TfmSetCategory::UpdateOkButton()
{
    // There may be no current node, for which OK is disabled just as for the root.
    const TCategoryNode *current = FrVirtualFolders1->CurrentNode();
    BtnOk->setEnabled(current && !current->IsRoot());
}

void TfmSetCategory::btnAddCategoryClick()
{
    FrVirtualFolders1->miAddSubClick();
    UpdateOkButton();
}

void TfmSetCategory::BtnOkClick()
{
    // Ids from an earlier use of the same dialog object would otherwise be assigned again.
    CategoryIds.Clear();
    for (const int id : FrVirtualFolders1->SelectedIds())
        CategoryIds.Add(id, QString(), 0, false);
    {
        // The block ends the wait cursor before accept() closes the dialog.
        TWaitCursor hourglass;
        FrVirtualFolders1->Tree().AddItemsToCategories(ItemIds, CategoryIds);
    }
    accept();
}

} // namespace korvane
