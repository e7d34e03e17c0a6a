#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

// Driving a real program under a virtual X server the way a user and a
// window manager would: finding its windows by title, clicking, asking a
// window to close, and photographing the screen.
namespace korvane::test {

// Empty when the session can be driven; otherwise why not (no display, a
// missing tool), for the test's skip message.
QString X11SessionMissing();

// Polls the condition until it holds; false after the timeout.
bool WaitUntil(const std::function<bool()> &condition, int timeoutMs = 180000);

// xdotool's answer, trimmed; empty when it failed.
QString Xdo(const QStringList &args);

// The id of the visible window whose title matches the pattern exactly,
// waited for; empty when none appeared within the timeout.
QString FindWindow(const QString &title, int timeoutMs = 180000);
bool IsShown(const QString &title);
// The names of the shown windows, for a failure message.
std::string ShownWindows();

// A click at a point of a window, as a user's mouse gives it, repeated while
// the window stays: a loaded machine may map the window after the first try.
bool ClickAway(const QString &title, const QString &window, int x, int y);

// What a window manager sends when the user clicks a window's close box
// (WM_DELETE_WINDOW); false when the message could not be sent.
bool RequestClose(const QString &window);

// The whole screen, or one window when its id is given, saved under
// <build>/pictures with that name; the picture, null when it failed.
QImage Screenshot(const QString &name, const QString &window = QStringLiteral("root"));

} // namespace korvane::test
