/*
 * Checks the input for a new safe, stores the safe and changes the editable fields of an existing
 * one. CreateSafe runs CheckNewSafe, then inserts the row and appends any recovery record inside
 * one transaction, and adds the open-safe entry last. It clears m_lastError on entry, while
 * EditSafe leaves that text alone. Without a connection creating and editing fail, but
 * CheckNewSafe just skips its search for a duplicate password.
 */
#include "database/SafeEditor.h"

#include "database/DM.h"
#include "database/DataBaseHelper.h"
#include "safes/EncHelper.h"
#include "safes/Fingerprint.h"
#include "safes/OpenSafeList.h"
#include "safes/SafeMethod.h"
#include "safes/SecretBytes.h"

namespace korvane {

TNewSafeInput::~TNewSafeInput()
{
    WipeText(Password);
    WipeText(PasswordRepeat);
}

TSafeEditor::TSafeEditor()
    : TSafeEditor(DM ? DM->ArchDatabase() : nullptr, DM ? DM->OpenSafes() : nullptr, TEncHelper::RecoveryFilePath())
{
}

TSafeEditor::TSafeEditor(TDbConnection *connection, TOpenSafeList *openSafes, const QString &recoveryFile)
    : m_connection(connection), m_openSafes(openSafes), m_recoveryFile(recoveryFile)
{
}

QStringList TSafeEditor::CheckNewSafe(const TNewSafeInput &input) const
{
    QStringList errors;
    if (input.Name.trimmed().isEmpty())
        errors << QStringLiteral("mess_write_safe_name");
    // Trimming serves only this test: a password of three blanks is refused, but " ab " is later
    // hashed with its blanks. An empty password also skips the comparison and the duplicate
    // search, so it gives one password message.
    const bool noPassword = input.Password.trimmed().isEmpty();
    if (noPassword)
        errors << QStringLiteral("mess_write_safe_password");
    // Every picture moved into the safe is locked with this password: a typing
    // slip nobody saw would lock them away for good.
    else if (input.Password != input.PasswordRepeat)
        errors << QStringLiteral("mess_safe_passwords_differ");
    if (input.WithRecovery && input.Email.trimmed().isEmpty())
        errors << QStringLiteral("mess_write_safe_e_mail");
    TSafeInfo existing;
    // TSafeActions::OpenSafeByPassword finds a safe by its password alone, so two safes sharing
    // one could not be told apart.
    if (!noPassword && m_connection && TDataBaseHelper(m_connection).GetSafeByPassword(input.Password, existing))
        errors << QStringLiteral("mess_safe_pass_exists");
    return errors;
}

int TSafeEditor::CreateSafe(const TNewSafeInput &input)
{
    m_lastError.clear();
    if (!m_connection || !SafeMethodFromNumber(input.Method)) {
        m_lastError = QStringLiteral("no catalogue or no such method");
        return -1;
    }
    if (!CheckNewSafe(input).isEmpty()) {
        m_lastError = QStringLiteral("the safe was refused");
        return -1;
    }
    TDataBaseHelper db(m_connection);
    qint64 id = -1;
    // The recovery record is written inside the row's transaction: when it
    // cannot be written the row is rolled back, so no safe exists whose
    // password its owner could not get back.
    const bool ok = db.Write([&] {
        if (!db.Execute("INSERT INTO SAFES (NAME, PASSWORDHASH, ENCRYPTTYPE, VISIBLE, WITHRECOVERY, EMAIL) "
                        "VALUES (:NAME, :HASH, :METHOD, :VISIBLE, :RECOVERY, :EMAIL)",
                        {{":NAME", input.Name},
                         {":HASH", TDbValue::Text(PasswordHash(input.Password))},
                         {":METHOD", input.Method},
                         {":VISIBLE", input.Visible},
                         {":RECOVERY", input.WithRecovery},
                         {":EMAIL", input.Email}}))
            return false;
        // Stays -1 unless the insert succeeded; the open-safe entry and the returned id both
        // depend on it.
        id = db.LastInsertId();
        if (!input.WithRecovery)
            return true;
        // The append follows the insert because a rollback cannot take back a file write: a failed
        // insert thus leaves no record behind.
        QString text = RecoveryRecordText(input.Password, input.Email);
        TEncHelper helper;
        const bool written = !m_recoveryFile.isEmpty() && helper.AppendRecoveryRecord(m_recoveryFile, text);
        // The text holds the password in plain form, so it is wiped whether or not the append
        // worked.
        WipeText(text);
        if (!written)
            m_lastError = QStringLiteral("no recovery record: %1").arg(helper.LastError());
        return written;
    });
    if (!ok) {
        // A message set inside the transaction is more exact than the database's, so it is kept.
        if (m_lastError.isEmpty())
            m_lastError = db.LastError();
        return -1;
    }
    // Waits for the transaction to succeed, or the list could hold an id that has no row.
    if (m_openSafes)
        m_openSafes->Add(static_cast<int>(id), input.Password, input.Method, input.WithRecovery);
    return static_cast<int>(id);
}

bool TSafeEditor::EditSafe(int id, const TNewSafeInput &input)
{
    TDataBaseHelper db(m_connection);
    int changed = 0;
    // An unknown id updates no row, which is not an SQL error, so the row count has to be checked
    // as well.
    return m_connection &&
           db.WriteSql("UPDATE SAFES SET NAME = :NAME, VISIBLE = :VISIBLE, EMAIL = :EMAIL WHERE ID = :ID",
                       {{":NAME", input.Name}, {":VISIBLE", input.Visible}, {":EMAIL", input.Email}, {":ID", id}},
                       &changed) &&
           changed == 1;
}

QString TSafeEditor::RecoveryRecordText(const QString &password, const QString &email)
{
    // Nothing is trimmed or escaped: password "abc" with an empty e-mail gives "Password:abc
    // E-Mail:".
    return QStringLiteral("Password:") + password + QStringLiteral(" E-Mail:") + email;
}

} // namespace korvane
