/*
 * Keeps the open safes with their passwords in one list shared between threads. An entry of m_list
 * carries the safe's id, the password as its name, the method as its value and the recovery choice
 * as its flag, so a safe can be found by id or by password. Every method holds m_lock from start
 * to end, which keeps an index valid until it is used, and none calls another while holding it.
 */
#include "safes/OpenSafeList.h"

#include "safes/Fingerprint.h"

namespace korvane {

void TOpenSafeList::Add(int safeId, const QString &password, int method, bool withRecovery)
{
    std::lock_guard guard(m_lock);
    m_list.Add(safeId, password, method, withRecovery);
}

bool TOpenSafeList::Remove(int safeId)
{
    std::lock_guard guard(m_lock);
    const int index = m_list.IndexOfId(safeId);
    if (index < 0)
        return false;
    m_list.Delete(index);
    return true;
}

int TOpenSafeList::RemoveAll(int safeId)
{
    std::lock_guard guard(m_lock);
    int removed = 0;
    // The search starts again after each deletion, because deleting may shift the entries behind
    // it.
    for (int index = m_list.IndexOfId(safeId); index >= 0; index = m_list.IndexOfId(safeId)) {
        m_list.Delete(index);
        ++removed;
    }
    return removed;
}

void TOpenSafeList::Clear()
{
    std::lock_guard guard(m_lock);
    m_list.Clear();
}

int TOpenSafeList::Count() const
{
    std::lock_guard guard(m_lock);
    return m_list.Count();
}

bool TOpenSafeList::IsSafeOpen(int safeId) const
{
    std::lock_guard guard(m_lock);
    return m_list.IndexOfId(safeId) >= 0;
}

int TOpenSafeList::GetOpenSafeId(const QString &password) const
{
    std::lock_guard guard(m_lock);
    const int index = m_list.IndexOfName(password);
    return index < 0 ? -1 : m_list.GetId(index);
}

bool TOpenSafeList::GetOpenSafePassword(int safeId, QString &password) const
{
    std::lock_guard guard(m_lock);
    const int index = m_list.IndexOfId(safeId);
    // An unknown safe clears the caller's text. An open safe's password could be empty too, so
    // only the returned value tells them apart.
    password = index < 0 ? QString() : m_list.GetName(index);
    return index >= 0;
}

bool TOpenSafeList::FindOpenSafeByHash(const QByteArray &passwordHash, QString &password) const
{
    std::lock_guard guard(m_lock);
    for (int i = 0; i < m_list.Count(); ++i) {
        // The list holds no hashes, so each password is hashed anew until one matches. The
        // comparison is exact, so the caller's hash must be in upper case.
        if (PasswordHash(m_list.GetName(i)) == passwordHash) {
            password = m_list.GetName(i);
            return true;
        }
    }
    password.clear();
    return false;
}

TSafeRec TOpenSafeList::GetOpenSafe(int safeId) const
{
    std::lock_guard guard(m_lock);
    TSafeRec rec;
    const int index = m_list.IndexOfId(safeId);
    if (index >= 0) {
        rec.Id = safeId;
        rec.Password = m_list.GetName(index);
        rec.Method = m_list.GetValue(index);
        rec.WithRecovery = m_list.GetFlag(index);
    }
    return rec;
}

bool TOpenSafeList::IsOpenSafeWithRecovery(const QString &password) const
{
    std::lock_guard guard(m_lock);
    const int index = m_list.IndexOfName(password);
    return index >= 0 && m_list.GetFlag(index);
}

} // namespace korvane
