/*
 * Works out the content of the drive chooser without touching a window. BuildDriveButtons turns
 * the mount table's ready drives into sorted buttons, LayoutButtons places a given number of them,
 * and GetDriveInfo words the figures from GetDiskSpace. The functions are static and share only
 * the layout constants.
 */
#include "importer/DriveChoice.h"

#include "shared/MultiLang.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

namespace korvane {

QList<TDriveChoice::TDriveButton> TDriveChoice::BuildDriveButtons(const TMountTable &table, const QString &homeFolder,
                                                                  const QStringList &volumeRoots)
{
    QList<TDriveButton> buttons;
    const QString home = QDir::cleanPath(homeFolder);
    for (const QString &root : table.ReadyDrives(homeFolder, volumeRoots)) {
        TDriveButton button;
        button.Root = root;
        // Both paths are cleaned, so a trailing slash does not hide the home folder.
        if (QDir::cleanPath(root) == home) {
            button.Kind = dkFixed;
            button.Picture = dpFixed;
        } else {
            const TMountEntry *entry = table.Find(root);
            const bool disc = entry && entry->IsDisc;
            // A root without a table entry counts as removable. The sort below compares these enum
            // values, so their declared order is the display order.
            button.Kind = disc ? dkOptical : dkRemovable;
            button.Picture = disc ? dpOptical : dpRemovable;
        }
        // "/media/CARD" gives "CARD"; "/" has no last component and shows the root itself.
        button.Caption = QFileInfo(QDir::cleanPath(root)).fileName();
        if (button.Caption.isEmpty())
            button.Caption = root;
        buttons << button;
    }
    // The table's order stands within each kind, as drive letters would.
    std::stable_sort(buttons.begin(), buttons.end(),
                     [](const TDriveButton &a, const TDriveButton &b) { return a.Kind < b.Kind; });
    return buttons;
}

QList<QPoint> TDriveChoice::LayoutButtons(int count, QSize button, QSize &clientSize)
{
    QList<QPoint> places;
    const int w = button.width();
    const int h = button.height();
    // Five buttons need six gaps of 8, which make the 48: at width 140 the client is 748 wide.
    clientSize.setWidth(k_PerRow * w + 48);
    int x = k_Gap;
    int y = k_Gap;
    for (int i = 0; i < count; ++i) {
        if (i > 0 && i % k_PerRow == 0) {
            x = k_Gap;
            y += h + k_Gap;
        }
        places << QPoint(x, y);
        x += w + k_Gap;
    }
    if (count > 0 && count < k_PerRow) {
        const int half = clientSize.width() / 2;
        // Indexed by count - 1, so there must be k_PerRow - 1 starts. One button of 140 begins at
        // 374 - 70 = 304.
        const int starts[] = {half - w / 2, half - w + k_Gap, half - 2 * (w + k_Gap) + (w + k_Gap) / 2,
                              half - 2 * (w + k_Gap)};
        for (int i = 0; i < count; ++i)
            places[i].setX(starts[count - 1] + i * (w + k_Gap));
    }
    // With no button the dialog keeps one empty row.
    clientSize.setHeight(count > 0 ? places.last().y() + h + k_Gap : h + 2 * k_Gap);
    return places;
}

QString TDriveChoice::GetDriveInfo(const QString &root, const QString &caption)
{
    qint64 freeBytes = 0;
    qint64 totalBytes = 0;
    if (!GetDiskSpace(root, freeBytes, totalBytes))
        return QString();
    constexpr double k_GiB = 1073741824.0;
    return root + QLatin1Char('\n') + QLatin1Char('[') + caption + QLatin1Char(']') + QLatin1Char('\n') +
           FormatLangText(QStringLiteral("IMP_Drive_Info"), {freeBytes / k_GiB, totalBytes / k_GiB});
}

bool TDriveChoice::GetDiskSpace(const QString &root, qint64 &freeBytes, qint64 &totalBytes)
{
    // Set before the checks, so that a failure cannot be taken for a full volume with 0 bytes
    // free.
    freeBytes = -1;
    totalBytes = -1;
    const QStorageInfo storage(root);
    if (!storage.isValid() || !storage.isReady() || !QFileInfo(root).isReadable())
        return false;
    freeBytes = storage.bytesAvailable();
    totalBytes = storage.bytesTotal();
    return true;
}

} // namespace korvane
