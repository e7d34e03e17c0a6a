#pragma once

#include <QFrame>

class QLabel;

namespace korvane {

// The hint under the Copy button: a title with the information picture and
// the sentence of the status row, placed by its owner with its top centre at
// a point of the screen.
class TCopyBalloon : public QFrame
{
    Q_OBJECT

public:
    explicit TCopyBalloon(QWidget *owner);

    void SetTitle(const QString &title);
    void SetText(const QString &text);
    QString Title() const;
    QString Text() const;
    // Shows the balloon with the middle of its top edge at a screen point.
    void ShowAt(const QPoint &globalPoint);

private:
    QLabel *m_icon;
    QLabel *m_title;
    QLabel *m_text;
};

} // namespace korvane
