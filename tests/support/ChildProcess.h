#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace korvane::test {

// Tests that need a second process start the test program again in "child
// mode": the child runs one registered function instead of the tests and
// exits with its result. The child shares the parent's environment.
using ChildFunction = std::function<int(const QStringList &args)>;

bool RegisterChild(const char *name, ChildFunction function);

// Called by the test main; answers true (and sets exitCode) when this process
// was started as a child.
bool RunAsChildIfAsked(int argc, char **argv, int &exitCode);

// Starts this test program as the named child and waits for it; answers its
// exit code, or -1 when it could not start, crashed or timed out.
int RunChild(const QString &name, const QStringList &args = {}, int timeoutMs = 60000);

// The same start without waiting; the caller waits with WaitChild.
qint64 StartChild(const QString &name, const QStringList &args = {});
int WaitChild(qint64 pid, int timeoutMs = 60000);

} // namespace korvane::test

#define KV_CONCAT_INNER(a, b) a##b
#define KV_CONCAT(a, b) KV_CONCAT_INNER(a, b)
// KV_TEST_CHILD(Name) { ... return 0; } defines a child function; `args` holds its arguments.
#define KV_TEST_CHILD(Name)                                                                                            \
    static int KV_CONCAT(ChildBody_, Name)(const QStringList &args);                                                   \
    static const bool KV_CONCAT(ChildRegistered_, Name) =                                                              \
        ::korvane::test::RegisterChild(#Name, &KV_CONCAT(ChildBody_, Name));                                           \
    static int KV_CONCAT(ChildBody_, Name)([[maybe_unused]] const QStringList &args)
