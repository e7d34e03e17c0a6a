#pragma once

#include <QObject>

#include <memory>

#include <csignal>

class QSocketNotifier;

namespace korvane {

// Turns SIGTERM, SIGINT and SIGHUP (a logout, a shutdown, Ctrl+C in a
// terminal, `kill`) into the Qt signal Received on the thread that made this
// object, so that the program ends the way File > Exit ends it: settings and
// layout saved, its port removed, its threads joined. Without it the kernel
// ends the process on the spot.
//
// A signal handler may do next to nothing, so it only writes the signal's
// number into one end of a socket pair; a socket notifier reads the other end
// on the main thread. One object per process, made in main; while it lives it
// owns the three signals' handling, and its destructor gives the previous
// handling back.
class TTerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TTerminationSignals(QObject *parent = nullptr);
    ~TTerminationSignals() override;
    TTerminationSignals(const TTerminationSignals &) = delete;
    TTerminationSignals &operator=(const TTerminationSignals &) = delete;

    // False (and logged) when the handlers could not be installed, for one
    // because another object already has them.
    bool IsInstalled() const { return m_installed; }

signals:
    // Once for each batch of signals that arrived since the last one.
    void Received(int signalNumber);

private:
    void ReadPending();
    void Uninstall();

    int m_fds[2] = {-1, -1};
    bool m_installed = false;
    std::unique_ptr<QSocketNotifier> m_notifier;
    struct sigaction m_previous[3] = {};
};

} // namespace korvane
