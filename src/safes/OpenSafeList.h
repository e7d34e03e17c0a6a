#pragma once

#include "shared/IntegerList.h"

#include <QByteArray>
#include <QString>

#include <mutex>

namespace korvane {

// An open safe as handed to the catalogue layer.
struct TSafeRec
{
    int Id = -1;
    QString Password;
    int Method = -1;
    bool WithRecovery = false;
};

// The safes that are open in this run of the main program, with their
// passwords, which live only here and only until the safe is closed or the
// program ends. The data module owns one; the main thread opens and closes
// safes while the scanner thread looks them up, so every operation takes the
// list's own lock.
//
// One entry per opening: opening a safe twice and closing it once leaves it
// open. Look-ups take the first matching entry.
class TOpenSafeList
{
public:
    void Add(int safeId, const QString &password, int method, bool withRecovery);
    // Removes the first entry of the safe; false when it was not open.
    bool Remove(int safeId);
    // Removes every entry of the safe (a deleted safe); how many there were.
    int RemoveAll(int safeId);
    void Clear();
    int Count() const;

    bool IsSafeOpen(int safeId) const;
    // The id of the first entry whose password is exactly this one, or -1.
    int GetOpenSafeId(const QString &password) const;
    // False, with an empty password, when the safe is not open.
    bool GetOpenSafePassword(int safeId, QString &password) const;
    // The password of the first open safe whose password has this hash. False,
    // with an empty password, when no open safe has it: a safe file whose
    // trailer names a closed safe.
    bool FindOpenSafeByHash(const QByteArray &passwordHash, QString &password) const;
    // The entry as a record; id -1, method -1, empty password and no recovery
    // when the safe is not open.
    TSafeRec GetOpenSafe(int safeId) const;
    // The recovery flag of the first entry with this password; false when none.
    bool IsOpenSafeWithRecovery(const QString &password) const;

private:
    mutable std::mutex m_lock;
    TIntegerList m_list;
};

} // namespace korvane
