#pragma once

#include <QStringList>

#include <memory>

namespace korvane {

class TImportPrompts;
class TProgramContext;
class TTerminationCloser;
class TfmMain;

// The importer's main window with everything it is built from, as the
// program runs it: its questions and its ending on a termination signal.
// The program and the tests that drive the window's commands build it here,
// so that what the tests reach is what the user reaches.
class TImporterComposition
{
public:
    // context: the program-wide objects, kept by the caller; args: the
    // program's arguments without its own name.
    TImporterComposition(TProgramContext &context, const QStringList &args);
    // The same window with its questions answered by prompts instead of
    // shown (tests).
    TImporterComposition(TProgramContext &context, const QStringList &args, std::unique_ptr<TImportPrompts> prompts);
    ~TImporterComposition();
    TImporterComposition(const TImporterComposition &) = delete;
    TImporterComposition &operator=(const TImporterComposition &) = delete;

    TfmMain &Window() const { return *m_window; }
    TImportPrompts &Prompts() const { return *m_prompts; }
    // Shown, raised and active, as at a start.
    void Show();

private:
    std::unique_ptr<TImportPrompts> m_prompts;
    std::unique_ptr<TfmMain> m_window;
    std::unique_ptr<TTerminationCloser> m_closer;
};

} // namespace korvane
