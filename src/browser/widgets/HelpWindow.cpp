/*
 * Shows local help pages in a dockable text browser. ShowPage works out the file path for the
 * current language and stores it, and Navigate loads that path; ReloadPage runs Navigate again
 * after each docking move.
 */
#include "browser/widgets/HelpWindow.h"

#include "browser/HelpLocation.h"
#include "browser/widgets/DockHandler.h"
#include "platform/SpecialFolders.h"
#include "shared/MultiLang.h"

#include <QFileInfo>
#include <QMainWindow>
#include <QTextBrowser>
#include <QUrl>

namespace korvane {

TfmHelp::TfmHelp(TDockHandler &handler)
    : TDockableForm(handler, QStringLiteral("fmHelp"), QStringLiteral("Help")), WebBrowser(new QTextBrowser(this))
{
    WebBrowser->setObjectName(QStringLiteral("WebBrowser"));
    WebBrowser->setOpenLinks(true);
    WebBrowser->setOpenExternalLinks(true);
    setWidget(WebBrowser);
    resize(427, 284);
    // The end of every docking move shows the page again.
    connect(this, &QDockWidget::topLevelChanged, this, [this] { ReloadPage(); });
    connect(this, &QDockWidget::dockLocationChanged, this, [this] { ReloadPage(); });
}

void TfmHelp::ShowPage(const QString &page)
{
    // Without a language object the name is empty, and PagePath gets it that way.
    const QString language = MultiLangObj ? MultiLangObj->LanguageName() : QString();
    m_currentUrl = HelpLocation::PagePath(SpecialFolders::ProgramFolder(), language, page);
    Navigate();
}

bool TfmHelp::HelpFolderExists()
{
    return HelpLocation::HelpFolderExists(SpecialFolders::ProgramFolder());
}

void TfmHelp::ShowHelpWindow()
{
    if (isVisible()) {
        // A floating window hidden behind others comes to the front.
        raise();
        activateWindow();
        return;
    }
    // The cast gives null when the parent is no main window, and the resizing is then skipped.
    QMainWindow *owner = qobject_cast<QMainWindow *>(parentWidget());
    if (owner && !isFloating()) {
        // Docked: the panel takes the form's size.
        owner->resizeDocks({this}, {height()}, Qt::Vertical);
        owner->resizeDocks({this}, {width()}, Qt::Horizontal);
    }
    show();
    raise();
}

void TfmHelp::ReloadPage()
{
    // Docking signals can arrive before the first ShowPage, when there is no page to load.
    if (!m_currentUrl.isEmpty())
        Navigate();
}

void TfmHelp::Navigate()
{
    // Both texts are escaped because they go into HTML; a path may hold characters such as "&".
    if (!QFileInfo(m_currentUrl).isFile()) {
        // Our own page in place of a browser's error page.
        WebBrowser->setHtml(
            QStringLiteral("<p>%1</p><p><tt>%2</tt></p>")
                .arg(LangText(QStringLiteral("msg_help_page_missing")).toHtmlEscaped(), m_currentUrl.toHtmlEscaped()));
        return;
    }
    const QUrl url = QUrl::fromLocalFile(m_currentUrl);
    // The page already shown is read again from disk; another one is set as the new source.
    if (WebBrowser->source() == url)
        WebBrowser->reload();
    else
        WebBrowser->setSource(url);
}

} // namespace korvane
