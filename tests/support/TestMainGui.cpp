/*
 * Runs either a requested child function or the GoogleTest suite under one offscreen QApplication,
 * and returns that run's exit code.
 */
#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"

#include <QApplication>

#include <QDir>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    int exitCode = 0;
    // A process started with KV_TEST_ROOT already set neither isolates the environment nor deletes
    // the root at the end.
    const bool ownsRoot = qEnvironmentVariableIsEmpty("KV_TEST_ROOT");
    if (ownsRoot)
        korvane::test::IsolateEnvironment();
    // Widgets are exercised headless; tests that render pictures write PNGs.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A child returns here, before the tests and the root's removal.
    if (korvane::test::RunAsChildIfAsked(argc, argv, exitCode))
        return exitCode;
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (ownsRoot && qEnvironmentVariableIsEmpty("KV_KEEP_TEST_ROOT"))
        QDir(korvane::test::EnvironmentRoot()).removeRecursively();
    return result;
}
