#pragma once

#include "importer/DriveChoice.h"
#include "shared/widgets/ParentForm.h"

#include <QIcon>
#include <QList>

class QToolButton;

namespace korvane {

// The drive chooser behind the Open button: one big button per ready drive.
// A card or disc is imported from its root; the home folder asks for a folder
// below it. The buttons exist only while the chooser is shown.
class TfrmSelectDrive : public TfmParent
{
    Q_OBJECT

public:
    explicit TfrmSelectDrive(QWidget *parent = nullptr);
    void Localize() override;

    // Shows the chooser; true with the chosen root and whether a folder is
    // to be picked below it, false (empty root) when closed without a choice.
    bool Execute(QString &root, bool &pickFolder);
    void BuildDriveButtons();
    void ButtonClick(QToolButton *button);

    QList<QIcon> PngImageList1; // optical drive, removable drive, fixed disk
    QString HomeFolder;         // the fixed disk's root
    QStringList VolumeRoots = TMountTable::DefaultVolumeRoots();

private:
    QToolButton *MakeButton(const TDriveChoice::TDriveButton &drive);
    void LayoutButtons();
    void FreeButtons();

    QList<QToolButton *> m_removable;
    QList<QToolButton *> m_optical;
    QList<QToolButton *> m_fixed;
    QString m_root;
    bool m_pickFolder = false;
};

} // namespace korvane
