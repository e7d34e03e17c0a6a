#include "shared/widgets/TerminationCloser.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

using namespace korvane;

namespace {

// A dialog that will not close, as one holding the user's unsaved input may.
class TStubbornDialog : public QDialog
{
public:
    using QDialog::QDialog;

protected:
    void closeEvent(QCloseEvent *event) override { event->ignore(); }
};

} // namespace

// A signal that arrives while a dialog waits for the user cancels the dialog
// first, so the code waiting for its answer goes on, and closes the main
// window afterwards from the program's own loop.
TEST(TerminationCloser, CancelsOpenDialogsThenClosesTheMainWindow)
{
    QWidget main;
    main.show();
    TTerminationCloser closer(&main);
    QDialog outer(&main);
    QDialog inner(&outer);
    int outerResult = -1;
    int innerResult = -1;
    QTimer::singleShot(0, &main, [&] {
        QTimer::singleShot(0, &main, [&] { closer.CloseMainWindow(); });
        innerResult = inner.exec();
    });
    outerResult = outer.exec();
    EXPECT_EQ(innerResult, QDialog::Rejected);
    EXPECT_EQ(outerResult, QDialog::Rejected);
    QApplication::processEvents();
    EXPECT_FALSE(main.isVisible());
}

TEST(TerminationCloser, ADialogThatStaysKeepsTheMainWindowOpen)
{
    QWidget main;
    main.show();
    TTerminationCloser closer(&main);
    TStubbornDialog dialog(&main);
    bool stillThere = false;
    QTimer::singleShot(0, &main, [&] {
        closer.CloseMainWindow();
        QApplication::processEvents();
        stillThere = dialog.isVisible() && main.isVisible();
        dialog.done(QDialog::Accepted);
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(stillThere);
    QApplication::processEvents();
    EXPECT_TRUE(main.isVisible());
}
