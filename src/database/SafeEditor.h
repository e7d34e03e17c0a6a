#pragma once

#include <QString>
#include <QStringList>

namespace korvane {

class TDbConnection;
class TOpenSafeList;

// What the new-safe dialog hands over. The two password texts are emptied,
// and their characters overwritten, when the input goes out of scope.
struct TNewSafeInput
{
    TNewSafeInput() = default;
    ~TNewSafeInput();
    TNewSafeInput(const TNewSafeInput &) = default;
    TNewSafeInput &operator=(const TNewSafeInput &) = default;

    QString Name;
    QString Password;
    QString PasswordRepeat;
    int Method = 0; // the position in the method selector: the stored method number
    bool Visible = true;
    bool WithRecovery = false;
    QString Email;
};

// The rules of creating and editing a safe, without the dialog: what is
// refused, what is written to SAFES and to the recovery file, and that a new
// safe is open at once.
//
// Works on the data module's connection and list of open safes unless given
// others, and appends recovery records to "safe.enc" in the common folder
// unless given another file (tests).
class TSafeEditor
{
public:
    TSafeEditor();
    TSafeEditor(TDbConnection *connection, TOpenSafeList *openSafes, const QString &recoveryFile);

    // The language keys of every reason to refuse the new safe, in the order
    // the dialog lists them; empty when it can be created.
    QStringList CheckNewSafe(const TNewSafeInput &input) const;

    // Creates the safe after CheckNewSafe passes: the row (the name and the
    // password's hash as typed), with recovery a record in the recovery file,
    // and an entry in the list of open safes. The new id, or -1 when nothing
    // was created (a refused input, a recovery record or a row that could not
    // be written; a row is never left without its recovery record).
    int CreateSafe(const TNewSafeInput &input);

    // Writes the name, visibility and e-mail address of an existing safe, as
    // typed and unchecked. Its password, method and recovery stay: they are
    // baked into the safe's files. False when there is no such safe.
    bool EditSafe(int id, const TNewSafeInput &input);

    // The text kept, as a recovery text, in the recovery file.
    static QString RecoveryRecordText(const QString &password, const QString &email);

    // Why the last CreateSafe failed, for the log (never a password).
    QString LastError() const { return m_lastError; }

private:
    TDbConnection *m_connection;
    TOpenSafeList *m_openSafes;
    QString m_recoveryFile;
    QString m_lastError;
};

} // namespace korvane
