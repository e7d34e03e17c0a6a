/*
 * Builds a small tooltip-like window from an icon, a bold title and a text line. The owner sets
 * the texts and then calls ShowAt, which sizes and places it; later SetText calls resize it while
 * it is showing.
 */
#include "importer/widgets/CopyBalloon.h"

#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QStyle>

namespace korvane {

TCopyBalloon::TCopyBalloon(QWidget *owner)
    : QFrame(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("CopyBalloon"));
    setFrameShape(QFrame::Box);
    // A tracking hint never takes the focus from the window under it.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The tooltip colours come from the palette; without the automatic fill the background role
    // would not be painted.
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setAutoFillBackground(true);
    // The labels and the layout are children of this frame, so Qt deletes them with it.
    m_icon = new QLabel(this);
    const int side = style()->pixelMetric(QStyle::PM_SmallIconSize);
    m_icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(side, side));
    m_title = new QLabel(this);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_text = new QLabel(this);
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->addWidget(m_icon, 0, 0);
    layout->addWidget(m_title, 0, 1);
    // The text spans both columns, below the icon and the title.
    layout->addWidget(m_text, 1, 0, 1, 2);
    layout->setColumnStretch(1, 1);
}

void TCopyBalloon::SetTitle(const QString &title)
{
    m_title->setText(title);
}

void TCopyBalloon::SetText(const QString &text)
{
    m_text->setText(text);
    // While hidden no resizing is needed, as ShowAt does it before showing.
    if (isVisible())
        adjustSize();
}

QString TCopyBalloon::Title() const
{
    return m_title->text();
}

QString TCopyBalloon::Text() const
{
    return m_text->text();
}

void TCopyBalloon::ShowAt(const QPoint &globalPoint)
{
    // The size must be settled first, because the centring uses width(): 200 wide at x 500 puts
    // the left edge at 400.
    adjustSize();
    move(globalPoint.x() - width() / 2, globalPoint.y());
    show();
    raise();
}

} // namespace korvane
