#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

namespace korvane {

// A plain area that its window paints: the previews of the copy-progress
// window and the file-exists question.
class TPaintBox : public QWidget
{
    Q_OBJECT

public:
    explicit TPaintBox(QWidget *parent = nullptr) : QWidget(parent) {}
    std::function<void(QPainter &)> OnPaint;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Draws a preview into the box as both windows do: fitted and centred (upside
// down for orientation 2, mirrored for 3), or at its pixel size when that is
// smaller. Nothing for a null picture.
void DrawPreview(QPainter &painter, const QImage &picture, QSize pixelSize, const QRect &box, int orientation);

} // namespace korvane
