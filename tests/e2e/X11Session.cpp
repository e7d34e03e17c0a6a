/*
 * Drives windows on an X display by two routes: the xdotool and import programs run as child
 * processes, and a direct xcb connection used for the readiness probe and the close message.
 * Window ids travel as the text xdotool prints, from FindWindow into ClickAway, RequestClose and
 * Screenshot. Waits for a state go through WaitUntil, which blocks the calling thread.
 * X11SessionMissing belongs first, because later calls report a missing tool only as an empty or
 * false result.
 */
#include "e2e/X11Session.h"

#include "support/TestEnvironment.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace korvane::test {

namespace {

// The second argument 0 makes the server create a name it does not know yet, so XCB_ATOM_NONE here
// means the request itself failed.
xcb_atom_t Atom(xcb_connection_t *connection, const char *name)
{
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

} // namespace

QString X11SessionMissing()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return QStringLiteral("no X display: run under xvfb-run (package xvfb) to drive the program");
    // A display just started may not take connections yet; the program
    // under test would then fail to start.
    const bool answers = WaitUntil(
        [] {
            // xcb_connect returns an object even on failure, so the error has to be asked for
            // separately. A failed connection does not recover, hence a new one for each poll.
            std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(xcb_connect(nullptr, nullptr),
                                                                                    &xcb_disconnect);
            return xcb_connection_has_error(connection.get()) == 0;
        },
        30000);
    if (!answers)
        return QStringLiteral("the X display does not take connections");
    for (const char *tool : {"xdotool", "import"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return QString::fromLatin1(tool) + QStringLiteral(" is missing (packages xdotool, imagemagick)");
    return {};
}

bool WaitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so it runs at least once even with a timeout of 0.
    // The timeout does not interrupt a running condition: one that calls Xdo can overrun it by
    // that call's own 10 seconds.
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QThread::msleep(50);
    }
    return true;
}

QString Xdo(const QStringList &args)
{
    QProcess xdo;
    xdo.start(QStringLiteral("xdotool"), args);
    // An empty result does not tell a failure or timeout from a search without a match. A process
    // still running after 10 seconds is killed when xdo is destroyed.
    if (!xdo.waitForFinished(10000) || xdo.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(xdo.readAllStandardOutput()).trimmed();
}

QString FindWindow(const QString &title, int timeoutMs)
{
    QString id;
    WaitUntil(
        [&] {
            // The anchors demand the whole title, but xdotool still reads it as a regular
            // expression, so a dot or bracket in it keeps its special meaning. If several windows
            // match, the first line wins.
            id = Xdo({"search", "--onlyvisible", "--name", "^" + title + "$"}).section(QLatin1Char('\n'), 0, 0);
            return !id.isEmpty();
        },
        timeoutMs);
    return id;
}

std::string ShownWindows()
{
    QStringList names;
    const QStringList ids =
        Xdo({"search", "--onlyvisible", "--name", "."}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Each name costs one more xdotool run, so the cap of 20 bounds how long a failure message can
    // take.
    for (const QString &id : ids.mid(0, 20))
        names << QLatin1Char('"') + Xdo({"getwindowname", id}) + QLatin1Char('"');
    return names.isEmpty() ? std::string("no named window is shown") : "shown: " + names.join(", ").toStdString();
}

bool IsShown(const QString &title)
{
    return !Xdo({"search", "--onlyvisible", "--name", "^" + title + "$"}).isEmpty();
}

bool ClickAway(const QString &title, const QString &window, int x, int y)
{
    // The pointer goes to the window id, but success is judged by title: a second visible window
    // with the same title keeps the attempts going. The waits for the window to vanish alone can
    // add up to 6 * 10 = 60 seconds.
    for (int attempt = 0; attempt < 6; ++attempt) {
        Xdo({"mousemove", "--window", window, QString::number(x), QString::number(y)});
        QThread::msleep(300);
        Xdo({"click", "1"});
        if (WaitUntil([&] { return !IsShown(title); }, 10000))
            return true;
    }
    return false;
}

bool RequestClose(const QString &window)
{
    bool ok = false;
    const xcb_window_t id = window.toUInt(&ok);
    if (!ok)
        return false;
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(xcb_connect(nullptr, nullptr),
                                                                            &xcb_disconnect);
    if (xcb_connection_has_error(connection.get()))
        return false;
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = Atom(connection.get(), "WM_PROTOCOLS");
    message.data.data32[0] = Atom(connection.get(), "WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    if (message.type == XCB_ATOM_NONE || message.data.data32[0] == XCB_ATOM_NONE)
        return false;
    // With an empty event mask the server delivers the event to the client that created the
    // window. The checked form lets xcb_request_check wait for the server's verdict before the
    // connection closes; true therefore means the message was accepted, not that the window has
    // closed.
    const xcb_void_cookie_t cookie = xcb_send_event_checked(connection.get(), 0, id, XCB_EVENT_MASK_NO_EVENT,
                                                            reinterpret_cast<const char *>(&message));
    std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(xcb_request_check(connection.get(), cookie),
                                                                     &std::free);
    return !error;
}

QImage Screenshot(const QString &name, const QString &window)
{
    // import chooses the picture format by the file suffix, so the name needs one.
    const QString path = PictureFolder() + "/" + name;
    QProcess shot;
    shot.start(QStringLiteral("import"), {"-window", window, path});
    if (!shot.waitForFinished(20000) || shot.exitCode() != 0)
        return {};
    return QImage(path);
}

} // namespace korvane::test
