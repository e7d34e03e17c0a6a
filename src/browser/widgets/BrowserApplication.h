#pragma once

#include <QApplication>
#include <QPointer>

namespace korvane {

class TfmMain;

// The main program's application: an exception that escapes a handler is
// shown by the main window and the program goes on.
class TBrowserApplication : public QApplication
{
    Q_OBJECT
public:
    TBrowserApplication(int &argc, char **argv);

    void SetMainWindow(TfmMain *window) { m_main = window; }
    bool notify(QObject *receiver, QEvent *event) override;

private:
    QPointer<TfmMain> m_main;
};

} // namespace korvane
