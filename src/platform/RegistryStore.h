#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>

struct sqlite3;

namespace korvane {

// A read of a value of another type, a read of a missing number, or a store
// that cannot be written: the caller sees it, as it would with the Windows
// registry class.
class ERegistryException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The per-user settings tree that the three programs share: keys (paths such
// as "SOFTWARE\Korvane\Quillstead\Settings\ColorScheme", separated by "\",
// matched without regard to case) each with named values; the value with the
// empty name is the key's default value. Values are texts or 32-bit numbers.
//
// Kept in one SQLite file ("registry.db" in the config folder) in WAL mode
// with a busy timeout, so several processes read and write it at once; every
// change is one transaction. One object is one connection and one current key;
// use an object from one thread at a time.
class TRegistry
{
public:
    enum TDataType {
        rdUnknown = 0,
        rdString = 1,
        rdInteger = 4,
    };

    // The store of the current user; the other constructor names the file (tests).
    TRegistry();
    explicit TRegistry(const QString &storeFile);
    ~TRegistry();
    TRegistry(const TRegistry &) = delete;
    TRegistry &operator=(const TRegistry &) = delete;

    static QString DefaultStoreFile();

    // A path that begins with "\" is absolute; any other is below the current
    // key. With canCreate the key and its parents are created. On failure the
    // current key stays as it was.
    bool OpenKey(const QString &key, bool canCreate);
    bool OpenKeyReadOnly(const QString &key);
    void CloseKey();
    bool KeyExists(const QString &key);
    // Deletes the key with every key below it and all their values.
    bool DeleteKey(const QString &key);
    QString CurrentPath() const { return m_currentPath; }
    bool HasCurrentKey() const { return m_hasCurrentKey; }

    // The value operations work on the current key; without one they throw.
    bool ValueExists(const QString &name);
    TDataType GetDataType(const QString &name);
    // A missing value reads as empty text; a number throws.
    QString ReadString(const QString &name);
    // A missing value or a text throws.
    int ReadInteger(const QString &name);
    bool ReadBool(const QString &name);
    void WriteString(const QString &name, const QString &value);
    void WriteInteger(const QString &name, int value);
    void WriteBool(const QString &name, bool value);
    bool DeleteValue(const QString &name);
    QStringList GetValueNames();
    QStringList GetKeyNames(); // the names of the keys right below the current one

private:
    bool Connect();
    QString Resolve(const QString &key) const;
    bool KeyRowExists(const QString &path);
    void CreateKeyRows(const QString &path);
    void RequireKey(const char *operation) const;

    QString m_file;
    sqlite3 *m_db = nullptr;
    bool m_connectFailed = false;
    QString m_currentPath;
    bool m_hasCurrentKey = false;
    bool m_readOnly = false;
};

} // namespace korvane
