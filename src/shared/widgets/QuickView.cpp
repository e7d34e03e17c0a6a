/*
 * Shows one picture in a popup that watches the cursor to decide when to close. ShowImage comes
 * first: it sets the geometry, reads the picture, builds the caption and puts a finished pixmap
 * into the label. Showing the window then runs FormShow, which brings the cursor inside and starts
 * the timer. From there a timer tick, Esc or a press on the label ends in close(), which also
 * frees the window.
 */
#include "shared/widgets/QuickView.h"

#include "shared/MultiLang.h"
#include "shared/QuickViewInfo.h"
#include "shared/ZQPolyDib.h"

#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane {

TfmQuickView::TfmQuickView(QWidget *parent) : TfmParent(parent)
{
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint);
    // Closing schedules the window's deletion, so it must be created with new, and a pointer to it
    // must not be used after it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ImQuickView = new QLabel(this);
    ImQuickView->setObjectName(QStringLiteral("ImQuickView"));
    ImQuickView->setAlignment(Qt::AlignCenter);
    ImQuickView->setScaledContents(true);
    // The label fills the window without margins, so mouse presses land on it and are caught in
    // eventFilter.
    ImQuickView->installEventFilter(this);
    layout->addWidget(ImQuickView);
    Timer1 = new QTimer(this);
    Timer1->setInterval(50);
    connect(Timer1, &QTimer::timeout, this, &TfmQuickView::Timer1Timer);
    SetCaption();
}

TfmQuickView::~TfmQuickView() = default;

void TfmQuickView::Localize()
{
    SetCaption();
}

void TfmQuickView::SetCaption()
{
    setWindowTitle(LangText(QStringLiteral("cap_quick_view")) + m_captionInfo);
}

QRect TfmQuickView::WorkArea() const
{
    // An unset or empty rectangle is not valid, and then the screen under the cursor decides.
    if (m_workArea.isValid())
        return m_workArea;
    const QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

QString TfmQuickView::GetInfoCaption(const QString &readName, const QString &plainName) const
{
    return TQuickViewInfo::InfoCaption(TQuickViewInfo::ReadFacts(readName, plainName));
}

void TfmQuickView::ShowImage(const QString &name)
{
    m_fileName = name;
    const QRect area = TQuickViewInfo::ShrunkWorkArea(WorkArea());
    setGeometry(area);

    // A safe file's picture is readable only while `safePicture` lives; it
    // goes at the end of this function, whichever way that is left.
    std::unique_ptr<TReadablePicture> safePicture;
    QString readName = name;
    QString plainName = name;
    // suffix() is the part after the last dot, so "a.jpg.enc" goes to the opener. If that returns
    // null, both names stay as given and the file itself is tried.
    if (QFileInfo(name).suffix() == QLatin1String("enc") && m_safeOpener) {
        safePicture = m_safeOpener(name);
        if (safePicture) {
            readName = safePicture->ReadName();
            plainName = safePicture->PlainName();
        }
    }
    // Must be set before Localize(), which appends it to the translated title, as in ": a.jpg "
    // followed by the facts.
    m_captionInfo =
        QStringLiteral(": ") + QFileInfo(name).fileName() + QLatin1Char(' ') + GetInfoCaption(readName, plainName);
    Localize();

    TPolyDib dib;
    const bool loaded = dib.LoadThumbnail(readName, area.width(), area.height()) && !dib.IsEmpty();
    // The picture is in dib by now, so the readable copy is given up before any drawing and on the
    // failure path too.
    safePicture.reset();

    if (!loaded) {
        // On failure the window keeps the shrunk work area as its size, with an empty label under
        // the finished caption.
        ImQuickView->clear();
        return;
    }
    const QRect window = TQuickViewInfo::WindowRect(area, dib.GetWidth(), dib.GetHeight());
    setGeometry(window);
    QPixmap canvas(window.size());
    canvas.fill(Qt::black);
    {
        QPainter painter(&canvas);
        dib.Draw(painter, QRect(QPoint(0, 0), window.size()));
    }
    ImQuickView->setPixmap(canvas);
}

void TfmQuickView::showEvent(QShowEvent *event)
{
    TfmParent::showEvent(event);
    FormShow();
}

QRect TfmQuickView::ClientRectOnScreen() const
{
    return QRect(mapToGlobal(QPoint(0, 0)), size());
}

void TfmQuickView::FormShow()
{
    // Needs the window's final place on screen, so it runs from showEvent and not from ShowImage.
    const QRect client = ClientRectOnScreen();
    const QPoint cursor = QCursor::pos();
    const QPoint inside = TQuickViewInfo::CursorInside(client, cursor);
    // Under Wayland the cursor cannot be moved; the window then simply waits
    // for the cursor to come and leave.
    if (inside != cursor)
        QCursor::setPos(inside);
    // Started only after the cursor was moved, so that the first check, 50 ms later, sees the new
    // position.
    Timer1->start();
}

void TfmQuickView::Timer1Timer()
{
    const QPoint cursor = QCursor::pos();
    const QRect client = ClientRectOnScreen();
    const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
    const bool held = buttons & (Qt::LeftButton | Qt::RightButton);
    if (!TQuickViewInfo::ShouldClose(client, cursor, held)) {
        // Takes activation back so that Esc keeps reaching the window, but only while this
        // application is the active one, so other programs keep the focus.
        if (!isActiveWindow() && isVisible() && isEnabled() &&
            QGuiApplication::applicationState() == Qt::ApplicationActive)
            activateWindow();
        return;
    }
    // Stopped first so that no further tick calls close() while the deletion is pending.
    Timer1->stop();
    close();
}

void TfmQuickView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    TfmParent::keyPressEvent(event);
}

bool TfmQuickView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ImQuickView && event->type() == QEvent::MouseButtonPress) {
        close();
        return true;
    }
    return TfmParent::eventFilter(watched, event);
}

} // namespace korvane
