#include "browser/widgets/ProgressForm.h"

#include "browser/ProgressPlacement.h"
#include "shared/MultiLang.h"

#include <QAction>
#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

constexpr int k_Width = 266;
constexpr int k_Height = 65;
constexpr int k_CaptionHeight = 20;

// Drawn, so that it looks the same whatever font and style the window gets.
QIcon CloseGlyph(const QColor &color)
{
    QPixmap glyph(8, 8);
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.6));
    painter.drawLine(QPointF(1, 1), QPointF(7, 7));
    painter.drawLine(QPointF(7, 1), QPointF(1, 7));
    return QIcon(glyph);
}

} // namespace

TfmProgress::TfmProgress(QWidget *mainWindow, const QString &platformName)
    : TfmParent(mainWindow), m_mainWindow(mainWindow),
      m_overlay(mainWindow && !ProgressPlacement::PlacesOwnWindows(platformName))
{
    setObjectName(QStringLiteral("fmProgress"));
    if (m_overlay) {
        // A plain child drawn over the main window's contents.
        setWindowFlags(Qt::Widget);
        setGraphicsEffect(new QGraphicsOpacityEffect(this));
    } else {
        // Above its owner, without a task-bar button, never taking the focus
        // from what the user is doing while notices come in.
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        setAttribute(Qt::WA_ShowWithoutActivating);
    }
    setFixedSize(k_Width, k_Height);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    AdvPanel1 = new QFrame(this);
    AdvPanel1->setObjectName(QStringLiteral("AdvPanel1"));
    static_cast<QFrame *>(AdvPanel1)->setFrameShape(QFrame::Box);
    outer->addWidget(AdvPanel1);
    auto *panel = new QVBoxLayout(AdvPanel1);
    panel->setContentsMargins(1, 1, 1, 1);
    panel->setSpacing(0);

    CaptionBar = new QLabel(AdvPanel1);
    CaptionBar->setObjectName(QStringLiteral("CaptionBar"));
    CaptionBar->setFixedHeight(k_CaptionHeight);
    CaptionBar->setAutoFillBackground(true);
    QPalette caption = CaptionBar->palette();
    caption.setColor(QPalette::Window, caption.color(QPalette::Highlight));
    caption.setColor(QPalette::WindowText, caption.color(QPalette::HighlightedText));
    CaptionBar->setPalette(caption);
    // The close button sits at the right end of the caption bar.
    auto *captionRow = new QHBoxLayout(CaptionBar);
    captionRow->setContentsMargins(0, 0, 2, 0);
    captionRow->addStretch(1);
    SpeedButton10 = new QToolButton(CaptionBar);
    SpeedButton10->setObjectName(QStringLiteral("SpeedButton10"));
    SpeedButton10->setAutoRaise(true);
    SpeedButton10->setIcon(CloseGlyph(caption.color(QPalette::HighlightedText)));
    SpeedButton10->setIconSize(QSize(8, 8));
    SpeedButton10->setFixedSize(12, 13);
    // Flat on the caption bar's colour, whatever the design's button colours.
    SpeedButton10->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"
                                                "QToolButton:hover { background: rgba(255, 255, 255, 60); }"));
    captionRow->addWidget(SpeedButton10);
    panel->addWidget(CaptionBar);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(5, 0, 5, 0);
    AdvPanel2 = new QWidget(AdvPanel1);
    AdvPanel2->setObjectName(QStringLiteral("AdvPanel2"));
    auto *lines = new QVBoxLayout(AdvPanel2);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    lbDir = new QLabel(AdvPanel2);
    lbDir->setObjectName(QStringLiteral("lbDir"));
    lbDir->setFixedHeight(28);
    lbDir->setWordWrap(true);
    lbDir->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbFile = new QLabel(AdvPanel2);
    lbFile->setObjectName(QStringLiteral("lbFile"));
    lbFile->setWordWrap(true);
    lbFile->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Takes the height that is left; a wrapped name must not push the
    // window's fixed size.
    lbFile->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    lines->addWidget(lbDir);
    lines->addWidget(lbFile, 1);
    ImProgress = new QLabel(AdvPanel1);
    ImProgress->setObjectName(QStringLiteral("ImProgress"));
    // At most 49 by 45; the window's frame leaves it a little less height.
    ImProgress->setFixedWidth(49);
    ImProgress->setMaximumHeight(45);
    ImProgress->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    ImProgress->setAlignment(Qt::AlignCenter);
    ImProgress->setCursor(Qt::PointingHandCursor);
    body->addWidget(AdvPanel2, 1);
    body->addSpacing(5);
    body->addWidget(ImProgress);
    panel->addLayout(body, 1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(2);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(SpeedButton10, &QToolButton::clicked, this, [this] { SpeedButton10Click(); });
    for (QWidget *w : {static_cast<QWidget *>(CaptionBar), AdvPanel1, AdvPanel2, static_cast<QWidget *>(lbDir),
                       static_cast<QWidget *>(lbFile), static_cast<QWidget *>(ImProgress)})
        w->installEventFilter(this);

    FormCreate();
}

void TfmProgress::FormCreate()
{
    TfmProgress::Localize();
    SetAlpha(0);
    // Proposed beyond the bottom-right corner, the placement rule puts it
    // into that corner.
    const QRect area = WorkArea();
    MoveTo(QPoint(area.left() + area.width(), area.top() + area.height()));
}

void TfmProgress::Localize()
{
    if (m_mainWindow)
        setWindowTitle(m_mainWindow->window()->windowTitle());
    CaptionBar->setText(QStringLiteral(" ") + LangText(QStringLiteral("cap_scan_process")));
}

QRect TfmProgress::WorkArea() const
{
    if (m_overlay)
        return m_mainWindow->rect();
    QScreen *screen = m_mainWindow ? m_mainWindow->screen() : this->screen();
    return screen ? screen->availableGeometry() : QRect(0, 0, k_Width, k_Height);
}

void TfmProgress::MoveTo(QPoint proposed)
{
    move(ProgressPlacement::PullToEdge(proposed, size(), WorkArea()));
}

void TfmProgress::SetFolder(const QString &folder)
{
    // The label's width is known once the layout has placed it, which a
    // hidden window's layout has not done yet.
    for (QWidget *level : {static_cast<QWidget *>(this), AdvPanel1, AdvPanel2})
        level->layout()->setGeometry(level->rect());
    const QFontMetrics metrics(lbDir->font());
    // Two lines of the design font fill the label's 28 pixels.
    const int spacing = std::max(1, metrics.lineSpacing());
    const int lines = std::max(1, (lbDir->height() + spacing / 2) / spacing);
    // A little short of the full lines: wrapping at a "/" leaves a gap.
    const int room = lines * lbDir->width() - 6 * metrics.averageCharWidth();
    QString shown =
        metrics.horizontalAdvance(folder) <= room ? folder : metrics.elidedText(folder, Qt::ElideMiddle, room);
    lbDir->setToolTip(folder);
    lbDir->setText(shown.replace(QLatin1Char('/'), QStringLiteral("/\u200B")));
}

void TfmProgress::ShowFaded()
{
    Timer1->stop();
    SetAlpha(k_ShownAlpha);
    Timer1->start();
}

void TfmProgress::Timer1Timer()
{
    if (m_alpha > 0)
        SetAlpha(m_alpha - 1);
    if (m_alpha == 0)
        Timer1->stop();
}

void TfmProgress::SetAlpha(int alpha)
{
    m_alpha = alpha;
    if (alpha <= 0) {
        hide();
        return;
    }
    if (m_overlay) {
        static_cast<QGraphicsOpacityEffect *>(graphicsEffect())->setOpacity(alpha / 255.0);
        // The main window may have been resized since the last notice.
        MoveTo(pos());
    } else {
        setWindowOpacity(alpha / 255.0);
    }
    if (!isVisible()) {
        show();
        if (m_overlay)
            raise();
    }
}

void TfmProgress::SpeedButton10Click()
{
    if (m_scanAction && m_scanAction->isCheckable())
        m_scanAction->setChecked(false);
}

bool TfmProgress::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ImProgress && event->type() == QEvent::MouseButtonPress) {
        if (OnShowFile)
            OnShowFile(this);
        return true;
    }
    if (watched != ImProgress && DragEvent(event))
        return true;
    return TfmParent::eventFilter(watched, event);
}

// Any part of the window but the preview and the close button drags it.
bool TfmProgress::DragEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        m_dragging = true;
        m_dragOffset = mouse->globalPosition().toPoint() - mapToGlobal(QPoint(0, 0));
        return true;
    }
    case QEvent::MouseMove: {
        if (!m_dragging)
            return false;
        const QPoint global = static_cast<QMouseEvent *>(event)->globalPosition().toPoint() - m_dragOffset;
        MoveTo(m_overlay ? m_mainWindow->mapFromGlobal(global) : global);
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (!m_dragging)
            return false;
        m_dragging = false;
        return true;
    default:
        return false;
    }
}

} // namespace korvane
