#include "shared/widgets/ParentHintForm.h"

#include "shared/HintRules.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QThread>

namespace korvane {

TfmParentHint::TfmParentHint(QWidget *parent) : TfmParent(parent) {}

QRect TfmParentHint::WorkArea(const QPoint &point) const
{
    QScreen *screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

void TfmParentHint::PlaceInWorkArea(const QPoint &point)
{
    move(HintPlaceInWorkArea(point, size(), WorkArea(point)));
}

void TfmParentHint::ShowFaded(const QPoint &point)
{
    PlaceInWorkArea(point);
    setWindowOpacity(0.0);
    setVisible(true);
    RefreshLayout();
    update();
    activateWindow();
    QElapsedTimer clock;
    clock.start();
    // Ten steps 20 ms apart; the fade blocks the user-interface thread.
    for (int i = 1; i <= 10; ++i) {
        const int alpha = i * 255 / 10; // the steps of an 8-bit alpha
        setWindowOpacity(alpha / 255.0);
        while (clock.elapsed() < 20LL * i)
            QThread::msleep(10);
    }
}

void TfmParentHint::paintEvent(QPaintEvent *event)
{
    TfmParent::paintEvent(event);
    // The sunken edge around the whole window, drawn in one shade as a
    // monochrome edge is.
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace korvane
