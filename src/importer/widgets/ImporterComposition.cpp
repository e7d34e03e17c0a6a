/*
 * Builds the main window together with the prompts it asks through and the closer that watches it,
 * and takes them down in reverse order.
 */
#include "importer/widgets/ImporterComposition.h"

#include "importer/widgets/FmMain.h"
#include "importer/widgets/ImportDialogPrompts.h"
#include "shared/widgets/TerminationCloser.h"

namespace korvane {

TImporterComposition::TImporterComposition(TProgramContext &context, const QStringList &args)
    : TImporterComposition(context, args, std::make_unique<TImportDialogPrompts>())
{
}

// The window gets a reference to the prompts, not ownership. Members are initialized in
// declaration order, so m_prompts has to be declared before m_window, and m_window before
// m_closer.
TImporterComposition::TImporterComposition(TProgramContext &context, const QStringList &args,
                                           std::unique_ptr<TImportPrompts> prompts)
    : m_prompts(std::move(prompts)), m_window(std::make_unique<TfmMain>(context, args, *m_prompts)),
      m_closer(std::make_unique<TTerminationCloser>(m_window.get()))
{
}

// The closer goes before the window it watches, the window before the
// questions it asks.
TImporterComposition::~TImporterComposition()
{
    m_closer.reset();
    m_window.reset();
}

void TImporterComposition::Show()
{
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

} // namespace korvane
