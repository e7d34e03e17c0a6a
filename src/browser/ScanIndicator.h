#pragma once

#include <QObject>
#include <QTimer>

namespace korvane {

// Whether the scanner is busy, as the main window's indicator shows it: on
// with every catalogue notice, off once no notice came for the delay.
class TScanIndicator : public QObject
{
    Q_OBJECT
public:
    static constexpr int k_DelayMs = 300;

    explicit TScanIndicator(QObject *parent = nullptr);

    // A scanner notice: on now, and off again only after a full delay
    // without another one.
    void Notice();
    void SetDelay(int ms) { m_timer.setInterval(ms); }
    bool Spinning() const { return m_spinning; }

signals:
    void Changed(bool spinning);

private:
    void Set(bool spinning);

    QTimer m_timer;
    bool m_spinning = false;
};

} // namespace korvane
