#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace korvane {

// What an animation moves and how.
struct TAnimationOptions
{
    enum TProperty { apLeft = 0, apTop = 1, apWidth = 2, apHeight = 3 };
    int Duration = 500; // milliseconds
    int Property = apWidth;
    bool Eased = true;
    bool EaseOut = false;
    QPointer<QWidget> Control;
    // How the value is applied; without it the control's geometry changes.
    std::function<void(int)> Apply;
};

// Moves one property of a control from a start to a target value over a
// duration. The steps run on the main thread from a timer, so the control is
// only ever touched there; one animation at a time.
class TSpkAnimator : public QObject
{
    Q_OBJECT

public:
    explicit TSpkAnimator(QObject *parent = nullptr);
    ~TSpkAnimator() override;

    TAnimationOptions &Options() { return m_options; }
    // False while an animation runs; otherwise starts one.
    bool Start(int from, int to);
    bool IsIdle() const { return !m_timer.isActive(); }
    // Stops a running animation where it stands, without the finished signal.
    void Stop();

    // The offset from the start value at p percent of the time.
    static int ValueAt(int percent, int from, int to, bool eased, bool easeOut);

signals:
    void Finished();

private:
    void Step();
    void ApplyValue(int value);

    TAnimationOptions m_options;
    QTimer m_timer;
    QElapsedTimer m_clock;
    int m_from = 0;
    int m_to = 0;
};

} // namespace korvane
