#pragma once

#include "browser/widgets/DockableForm.h"

class QTextBrowser;

namespace korvane {

// The dockable window of the local help pages, read from the folder "HELP"
// beside the program in the current language's folder. It keeps its page
// across docking moves.
class TfmHelp : public TDockableForm
{
    Q_OBJECT

public:
    explicit TfmHelp(TDockHandler &handler);

    // Shows the page of the current language's help folder.
    void ShowPage(const QString &page);
    // Whether the program ships help pages at all.
    static bool HelpFolderExists();
    void ShowHelpWindow();
    // Floating, the help stays in sight beside the window it explains.
    bool StaysOnTop() const override { return true; }
    void ReloadPage();

    QString CurrentURL() const { return m_currentUrl; }
    QTextBrowser *WebBrowser;

private:
    void Navigate();

    QString m_currentUrl;
};

} // namespace korvane
