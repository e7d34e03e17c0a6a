#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace korvane::test {

// Sends a key press straight to the widget, as the key reaches the widget that
// has the focus.
inline void PressKey(QWidget *target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &event);
}

} // namespace korvane::test
