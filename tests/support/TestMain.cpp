#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"
#ifdef KV_TEST_SCANNED_TEMP
#include "e2e/ScannedTempBase.h"
#endif

#include <QDir>
#ifdef KV_TEST_WIDGETS
#include <QApplication>
using TTestApplication = QApplication;
#else
#include <QCoreApplication>
using TTestApplication = QCoreApplication;
#endif

#include <gtest/gtest.h>

// The main of every test program: the environment is isolated before any Qt
// object exists, and a program started as a test's second process runs its
// child function instead of the tests.
int main(int argc, char **argv)
{
    int exitCode = 0;
    const bool ownsRoot = qEnvironmentVariableIsEmpty("KV_TEST_ROOT");
    if (ownsRoot) {
#ifdef KV_TEST_SCANNED_TEMP
        korvane::test::PlaceTempWhereScanned();
#endif
        korvane::test::IsolateEnvironment();
    }
#ifdef KV_TEST_WIDGETS
    // Widgets are exercised headless; tests that render pictures write PNGs.
    qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    TTestApplication app(argc, argv);
    if (korvane::test::RunAsChildIfAsked(argc, argv, exitCode))
        return exitCode;
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (ownsRoot && qEnvironmentVariableIsEmpty("KV_KEEP_TEST_ROOT"))
        QDir(korvane::test::EnvironmentRoot()).removeRecursively();
    return result;
}
