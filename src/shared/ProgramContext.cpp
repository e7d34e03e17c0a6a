#include "shared/ProgramContext.h"

#include <QtGlobal>

namespace korvane {

namespace {
bool g_contextLive = false;
} // namespace

TProgramContext::TProgramContext(std::unique_ptr<TProgramPart> catalogue, std::unique_ptr<TProgramPart> design)
    : m_catalogue(std::move(catalogue)), m_lock(std::make_unique<TSyncObj>()),
      m_language(std::make_unique<TMultiLangObj>()), m_forms(std::make_unique<TFormList>()), m_design(std::move(design))
{
    // A second context would silently take the first one's globals away
    // from everything that still uses them.
    if (g_contextLive)
        qFatal("a program context already exists");
    g_contextLive = true;
    SyncObj = m_lock.get();
    MultiLangObj = m_language.get();
    FormList = m_forms.get();
}

// The main window and every thread have ended before the context does. What
// is left ends from the top down: the pictures and the scheme only windows
// used; the form list, empty by now; the language, which the last messages
// of closing threads may still have read; the lock, which guarded the
// catalogue's statements; and the catalogue module last, since its own
// closing runs statements and needs nothing above it (the lockers do nothing
// once the lock is gone and no other thread is left).
TProgramContext::~TProgramContext()
{
    m_design.reset();
    FormList = nullptr;
    m_forms.reset();
    MultiLangObj = nullptr;
    m_language.reset();
    SyncObj = nullptr;
    m_lock.reset();
    m_catalogue.reset();
    g_contextLive = false;
}

} // namespace korvane
