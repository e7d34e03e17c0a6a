#pragma once

#include "database/DbConnection.h"
#include "safes/OpenSafeList.h"

#include <QString>

#include <memory>

namespace korvane {

// The main program's data module: finds the catalogue "korvane.dat" in the
// common folder (copying the prepared empty one from beside the program when
// it is missing), connects to it, brings its schema up to date, gives a new
// catalogue its default excluded folders and owns the list of open safes. One instance, the global DM, made before any
// window or thread; the importer makes one too.
//
// The opening sequence runs in the constructor. It shows nothing itself: when
// IsOpen() is false the program shows ErrorMessage() and ends.
class TDM
{
public:
    enum TOpenResult {
        orOpened,
        orDatabaseFileNotExists,    // no catalogue and no prepared file beside the program
        orCannotCreateDatabaseFile, // the prepared file could not be copied
        orCannotOpenDatabaseFile    // the file is not a catalogue or cannot be opened
    };

    static constexpr const char *k_CatalogueFileName = "korvane.dat";

    // The user's common folder and the program's own folder.
    TDM();
    // The same with the two folders given (tests).
    TDM(const QString &commonFolder, const QString &programFolder);
    ~TDM();
    TDM(const TDM &) = delete;
    TDM &operator=(const TDM &) = delete;

    TOpenResult OpenResult() const { return m_openResult; }
    bool IsOpen() const { return m_openResult == orOpened; }
    // The text to show when the opening failed; the two known failures use
    // the system's own messages.
    QString ErrorMessage() const { return m_errorMessage; }

    // True when this start copied the prepared catalogue into the common
    // folder.
    bool CatalogueCopied() const { return m_catalogueCopied; }
    QString CatalogueFileName() const { return m_target; }
    QString CommonFolder() const { return m_commonFolder; }

    // The main thread's connection ("Korvane"). Other threads open their own
    // connection to CatalogueFileName().
    TDbConnection *ArchDatabase() { return &m_archDatabase; }

    // Brings the schema version up to date when connected.
    void UpgradeDatabase();

    // The safes open in this run with their passwords; null after a failed
    // opening. The safes dialogs add and remove entries, the catalogue layer
    // and the scanner look them up.
    TOpenSafeList *OpenSafes() { return m_openSafes.get(); }
    const TOpenSafeList *OpenSafes() const { return m_openSafes.get(); }

    bool IsSafeOpen(int safeId) const;
    // The id of the first open safe with exactly this password, or -1.
    int GetOpenSafeId(const QString &password) const;
    // Empty when the safe is not open.
    // Both answer whether an open safe was found; its password is given only
    // then. A found flag, not a marker text, says "none", since any text can
    // be somebody's password.
    bool GetOpenSafePassword(int safeId, QString &password) const;
    bool FindOpenSafeByHash(const QByteArray &passwordHash, QString &password) const;
    TSafeRec GetOpenSafe(int safeId) const;
    bool IsOpenSafeWithRecovery(const QString &password) const;

private:
    void AfterConstruction();
    void CreateOpenSafeList();

    QString m_commonFolder;
    QString m_programFolder;
    QString m_target;
    TOpenResult m_openResult = orCannotOpenDatabaseFile;
    QString m_errorMessage;
    bool m_catalogueCopied = false;
    TDbConnection m_archDatabase;

    // Created at the end of a successful opening and freed by the
    // destructor; a failed opening leaves it absent.
    std::unique_ptr<TOpenSafeList> m_openSafes;
};

extern TDM *DM;

} // namespace korvane
