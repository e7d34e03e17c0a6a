#pragma once

#include "shared/MultiLang.h"
#include "shared/zqSync.h"

#include <memory>

namespace korvane {

// A program-wide object of a layer above this one (the catalogue module, the
// picture store with the colour scheme), owned by the program context and
// ended at its place in the context's order.
class TProgramPart
{
public:
    TProgramPart() = default;
    virtual ~TProgramPart() = default;
    TProgramPart(const TProgramPart &) = delete;
    TProgramPart &operator=(const TProgramPart &) = delete;
};

// Owns an object and makes it the program's through its global for as long
// as the part lives.
template <class T> class TPublishedPart final : public TProgramPart
{
public:
    TPublishedPart(T *&global, std::unique_ptr<T> object) : m_global(global), m_object(std::move(object))
    {
        m_global = m_object.get();
    }
    ~TPublishedPart() override
    {
        // Nothing finds the object through its global while it ends.
        if (m_global == m_object.get())
            m_global = nullptr;
        m_object.reset();
    }
    TPublishedPart(const TPublishedPart &) = delete;
    TPublishedPart &operator=(const TPublishedPart &) = delete;

private:
    T *&m_global;
    std::unique_ptr<T> m_object;
};

template <class T> std::unique_ptr<TProgramPart> PublishPart(T *&global, std::unique_ptr<T> object)
{
    return std::make_unique<TPublishedPart<T>>(global, std::move(object));
}

// The objects a program has once: the catalogue module, the lock, the
// language, the form list, and the picture store with the colour scheme.
// Made in main (or by a test) before any window or thread and handed to the
// main window, which ends before it. While it lives, DM, SyncObj,
// MultiLangObj, FormList, ImageCollection and CurrentColorScheme are its
// objects; there is one context at a time.
class TProgramContext
{
public:
    // catalogue: the catalogue module, opened before anything else exists;
    // design: the picture store and the colour scheme. Either may be absent
    // where nothing uses it (tools, the importer's catalogue-free start,
    // tests without windows).
    explicit TProgramContext(std::unique_ptr<TProgramPart> catalogue = {}, std::unique_ptr<TProgramPart> design = {});
    ~TProgramContext();
    TProgramContext(const TProgramContext &) = delete;
    TProgramContext &operator=(const TProgramContext &) = delete;

    TSyncObj &Lock() { return *m_lock; }
    TMultiLangObj &Language() { return *m_language; }
    TFormList &Forms() { return *m_forms; }

private:
    std::unique_ptr<TProgramPart> m_catalogue;
    std::unique_ptr<TSyncObj> m_lock;
    std::unique_ptr<TMultiLangObj> m_language;
    std::unique_ptr<TFormList> m_forms;
    std::unique_ptr<TProgramPart> m_design;
};

} // namespace korvane
