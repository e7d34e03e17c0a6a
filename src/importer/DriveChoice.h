#pragma once

#include "platform/MountTable.h"

#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

namespace korvane {

// What the drive chooser behind the Open button offers: one button per
// ready drive, cards and other removable volumes first, then discs, then the
// home folder. A card or disc is imported from its root; the home folder
// leads to the folder browser. The window only shows the buttons.
class TDriveChoice
{
public:
    enum TDriveKind { dkRemovable, dkOptical, dkFixed };
    // Picture numbers of the chooser's image list.
    enum TDrivePicture { dpOptical = 0, dpRemovable = 1, dpFixed = 2 };

    struct TDriveButton
    {
        TDriveKind Kind = dkFixed;
        QString Root;    // the mount point (the home folder for the fixed disk)
        QString Caption; // the volume's name as the button shows it
        int Picture = dpFixed;
        // A fixed disk is browsed for a folder; a card or disc is taken whole.
        bool PickFolder() const { return Kind == dkFixed; }
    };

    static constexpr int k_Gap = 8;
    static constexpr int k_PerRow = 5;
    static constexpr QSize k_ButtonSize{140, 170};

    // The buttons for "every ready drive" of the table, in the order shown.
    static QList<TDriveButton> BuildDriveButtons(const TMountTable &table, const QString &homeFolder,
                                                 const QStringList &volumeRoots = TMountTable::DefaultVolumeRoots());

    // Where each of count buttons of the given size goes, and the dialog's
    // client size: rows of five, fewer than five centred.
    static QList<QPoint> LayoutButtons(int count, QSize button, QSize &clientSize);

    // The button's hint: root, name and free and total space in GiB; empty
    // when the drive cannot be asked.
    static QString GetDriveInfo(const QString &root, const QString &caption);
    // Free bytes available to the user and total bytes of the volume at
    // root; false (both -1) when the volume cannot be asked.
    static bool GetDiskSpace(const QString &root, qint64 &freeBytes, qint64 &totalBytes);
};

} // namespace korvane
