/*
 * Lets the user pick a drive from buttons that are built anew for each run. Execute reads the
 * mount table, makes and places the buttons, and waits in exec; ButtonClick stores the choice in
 * m_root and m_pickFolder before it ends the dialog with 1. The three button lists carry the
 * grouping: they set the order on screen, decide whether a folder is to be picked, and tell
 * FreeButtons what to delete.
 */
#include "importer/widgets/ufSelectDrive.h"

#include "importer/LangText.h"
#include "shared/widgets/ImageCollection.h"
#include "shared/widgets/img_collection.h"

#include <QDir>
#include <QPainter>
#include <QToolButton>

namespace korvane {

namespace {

// The shapes below use fixed coordinates for this size: the disc leaves 8 pixels on each side (8 +
// 80 + 8 = 96). A new size needs new coordinates.
constexpr int k_IconSize = 96;

// A drive picture of our own where the icon theme has none: a rounded body
// in the kind's colour with a small label strip.
QIcon DrawDrivePicture(const QColor &body, bool round)
{
    QPixmap picture(k_IconSize, k_IconSize);
    // A new pixmap holds undefined pixels, so it is cleared before anything is drawn.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(body.darker(160), 2));
    painter.setBrush(body);
    if (round) {
        painter.drawEllipse(QRectF(8, 8, 80, 80));
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(40, 40, 16, 16));
    } else {
        painter.drawRoundedRect(QRectF(14, 20, 68, 58), 8, 8);
        painter.setBrush(Qt::white);
        painter.drawRect(QRectF(24, 30, 48, 14));
    }
    return QIcon(picture);
}

QIcon ThemeOr(const char *name, const QIcon &fallback)
{
    const QIcon themed = QIcon::fromTheme(QString::fromLatin1(name));
    return themed.isNull() ? fallback : themed;
}

} // namespace

TfrmSelectDrive::TfrmSelectDrive(QWidget *parent) : TfmParent(parent), HomeFolder(QDir::homePath())
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    // MakeButton indexes this list with drive.Picture, so the order must match the numbers
    // TDriveChoice gives out.
    PngImageList1 = {ThemeOr("media-optical", DrawDrivePicture(QColor(200, 200, 215), true)),
                     ThemeOr("media-flash", DrawDrivePicture(QColor(90, 140, 210), false)),
                     ThemeOr("drive-harddisk", DrawDrivePicture(QColor(150, 150, 150), false))};
}

void TfrmSelectDrive::Localize()
{
    setWindowTitle(LangText(QStringLiteral("IMP_SELECT_DRIVE")));
}

bool TfrmSelectDrive::Execute(QString &root, bool &pickFolder)
{
    // BuildDriveButtons is public and appends to the lists, so buttons from an earlier call are
    // dropped first.
    FreeButtons();
    BuildDriveButtons();
    LayoutButtons();
    m_root.clear();
    m_pickFolder = false;
    ApplyDesign(this);
    const bool chosen = exec() == 1;
    // Both outputs are overwritten even without a choice: root becomes empty and pickFolder false.
    root = chosen ? m_root : QString();
    pickFolder = chosen && m_pickFolder;
    FreeButtons();
    return chosen;
}

void TfrmSelectDrive::BuildDriveButtons()
{
    TMountTable table;
    table.Load();
    for (const TDriveChoice::TDriveButton &drive : TDriveChoice::BuildDriveButtons(table, HomeFolder, VolumeRoots)) {
        QToolButton *button = MakeButton(drive);
        // A button that landed in none of the lists would be neither placed by LayoutButtons nor
        // deleted by FreeButtons.
        switch (drive.Kind) {
        case TDriveChoice::dkRemovable:
            m_removable << button;
            break;
        case TDriveChoice::dkOptical:
            m_optical << button;
            break;
        case TDriveChoice::dkFixed:
            m_fixed << button;
            break;
        }
    }
}

QToolButton *TfrmSelectDrive::MakeButton(const TDriveChoice::TDriveButton &drive)
{
    auto *button = new QToolButton(this);
    button->setText(drive.Caption);
    button->setProperty("root", drive.Root);
    button->setIcon(PngImageList1.value(drive.Picture));
    button->setIconSize(QSize(k_IconSize, k_IconSize));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setFixedSize(TDriveChoice::k_ButtonSize);
    button->setToolTip(TDriveChoice::GetDriveInfo(drive.Root, drive.Caption));
    button->setAutoRaise(false);
    connect(button, &QToolButton::clicked, this, [this, button] { ButtonClick(button); });
    button->show();
    return button;
}

void TfrmSelectDrive::LayoutButtons()
{
    // Removable drives come first, then optical, then fixed: with two, one and one of them, the
    // fixed drive gets places[3].
    const QList<QToolButton *> all = m_removable + m_optical + m_fixed;
    QSize client;
    const QList<QPoint> places =
        TDriveChoice::LayoutButtons(static_cast<int>(all.size()), TDriveChoice::k_ButtonSize, client);
    for (qsizetype i = 0; i < all.size(); ++i)
        all[i]->move(places[i]);
    setFixedSize(client);
}

void TfrmSelectDrive::ButtonClick(QToolButton *button)
{
    m_root = button->property("root").toString();
    // Only a button from the fixed group asks for a folder below its root.
    m_pickFolder = m_fixed.contains(button);
    done(1);
}

void TfrmSelectDrive::FreeButtons()
{
    for (QToolButton *button : m_removable + m_optical + m_fixed)
        delete button;
    // The pointers are dangling after the loop; without clearing, the next call would delete them
    // again.
    m_removable.clear();
    m_optical.clear();
    m_fixed.clear();
}

} // namespace korvane
