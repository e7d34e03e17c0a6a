#pragma once

#include <QList>
#include <QObject>

#include <mutex>

namespace korvane {

// A recursive lock: the owning thread may enter again and must leave as often
// as it entered. Threads use private instances for their own lists.
class TTryCriticalSection
{
public:
    TTryCriticalSection() = default;
    virtual ~TTryCriticalSection() = default;
    TTryCriticalSection(const TTryCriticalSection &) = delete;
    TTryCriticalSection &operator=(const TTryCriticalSection &) = delete;

    void Enter() { Acquire(); }
    void Leave() { Release(); }
    // Enters only when no other thread holds the lock.
    bool TryEnter() { return m_mutex.try_lock(); }
    virtual void Acquire() { m_mutex.lock(); }
    virtual void Release() { m_mutex.unlock(); }

private:
    std::recursive_mutex m_mutex;
};

// The program-wide lock. Catalogue statements and the shared folder lists are
// serialised by it. Its two pairs of operations deliberately act on ONE
// recursive lock: some threads take the catalogue pair inside the folder-list
// pair and others the other way round, which cannot deadlock only because the
// two are the same lock. Do not split them.
class TSyncObj
{
public:
    void LockDB() { m_section.Enter(); }
    void UnlockDB() { m_section.Leave(); }
    void LockFolderLists() { m_section.Enter(); }
    void UnlockFolderLists() { m_section.Leave(); }
    bool TryLockFolderLists() { return m_section.TryEnter(); }

private:
    TTryCriticalSection m_section;
};

// The program context's lock: made before any thread touches the catalogue,
// and freed after the last one has stopped.
extern TSyncObj *SyncObj;

// Holds SyncObj's catalogue pair for a scope. The catalogue's opening sequence
// and single-threaded tools run before the program has made SyncObj; with no
// other thread there is nothing to serialise, so the lockers then do nothing.
class TDBLocker
{
public:
    explicit TDBLocker(TSyncObj *sync = SyncObj) : m_sync(sync)
    {
        if (m_sync)
            m_sync->LockDB();
    }
    ~TDBLocker()
    {
        if (m_sync)
            m_sync->UnlockDB();
    }
    TDBLocker(const TDBLocker &) = delete;
    TDBLocker &operator=(const TDBLocker &) = delete;

private:
    TSyncObj *m_sync;
};

// Holds SyncObj's folder-list pair for a scope.
class TFolderListsLocker
{
public:
    explicit TFolderListsLocker(TSyncObj *sync = SyncObj) : m_sync(sync)
    {
        if (m_sync)
            m_sync->LockFolderLists();
    }
    ~TFolderListsLocker()
    {
        if (m_sync)
            m_sync->UnlockFolderLists();
    }
    TFolderListsLocker(const TFolderListsLocker &) = delete;
    TFolderListsLocker &operator=(const TFolderListsLocker &) = delete;

private:
    TSyncObj *m_sync;
};

// Every live form and frame built on the base classes, in the order they were
// made. It only refers to them and never frees one; the main thread alone
// touches it.
class TFormList
{
public:
    void Add(QObject *form) { m_items.append(form); }
    // Answers the index the form had, or -1 when it was not in the list.
    int Remove(QObject *form);
    int IndexOf(QObject *form) const { return static_cast<int>(m_items.indexOf(form)); }
    int Count() const { return static_cast<int>(m_items.size()); }
    QObject *Items(int index) const { return m_items.at(index); }
    const QList<QObject *> &All() const { return m_items; }

private:
    QList<QObject *> m_items;
};

// The program context's form list; none without a context.
extern TFormList *FormList;

} // namespace korvane
