#pragma once

#include "platform/MessagePort.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace korvane {

class TSingleInstanceLock;

// How a windowed program of the suite stays one per session: the lock the
// first start holds, the hand-over by which a second start brings the first
// one forward, and the main window's message port that takes the hand-over.
namespace InstanceStart {

enum class TInstanceStart {
    First,     // this start holds the lock and goes on
    HandedOver // another instance runs; it was asked to come forward
};

// Takes the lock, or hands over to the instance that holds it. A lock file
// that cannot be opened at all does not keep the program from running.
// program names the program in the log.
TInstanceStart ClaimOrHandOver(TSingleInstanceLock &lock, const std::function<bool()> &handOver, const char *program);

// Sends the message to the ports one after the other until one answers 1.
// True when one did.
bool SendUntilAnswered(const QList<TPortInfo> &ports, quint32 message, int timeoutMs);

// The main window's port under its class and title, listening, with its
// messages going to handler. A port that cannot listen is logged and kept:
// the program runs on, only other programs cannot reach it.
std::unique_ptr<TMessagePort> OpenWindowPort(const QString &className, const QString &title,
                                             TMessagePort::THandler handler, const char *program);

} // namespace InstanceStart
} // namespace korvane
