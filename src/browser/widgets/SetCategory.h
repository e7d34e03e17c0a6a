#pragma once

#include "shared/IntegerList.h"
#include "shared/widgets/ParentForm.h"

class QPushButton;
class QWidget;

namespace korvane {

class TDbConnection;
class TFrVirtualFolders;

// Puts the images the thumbnail view chose into one or more categories. The
// main window makes one at start-up and keeps it; the view fills ItemIds and
// shows it modally.
class TfmSetCategory : public TfmParent
{
    Q_OBJECT

public:
    // On the data module's connection unless one is given (tests).
    explicit TfmSetCategory(QWidget *parent = nullptr, TDbConnection *connection = nullptr);
    ~TfmSetCategory() override;
    void Localize() override;

    // OK is offered only while a category (not the root) is current.
    void UpdateOkButton();
    void BtnOkClick();
    void btnAddCategoryClick();

    QWidget *Panel1;
    QPushButton *BtnClose;
    QPushButton *BtnOk;
    QPushButton *btnAddCategory;
    TFrVirtualFolders *FrVirtualFolders1;

    // The ARCHIV ids of the images to put into categories.
    TIntegerList ItemIds;
    // The ids of the categories chosen, in the order they were selected.
    TIntegerList CategoryIds;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace korvane
