#pragma once

#include "safes/EncRec.h"
#include "safes/SafeFileOps.h"
#include "safes/SafeMethod.h"
#include "safes/SafeMoveListener.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace korvane {

// The one entry to the safes' files: turns a plain image file into its safe
// file (".enc": a body by the safe's method, then the trailer) and back,
// enciphers thumbnails, reads trailers, and computes fingerprints and password
// hashes. Callers create one for each piece of work; it shares nothing, so the
// scanner thread and the main thread each use their own.
//
// Methods: 0 the plain bytes unchanged, 1 XOR with the password, 2 AES-256
// from the password's digest, 3 a ZIP archive with the classic PKWARE password.
//
// A user's photo must never be lost here: every file is written under a hidden
// temporary name beside its destination, flushed, checked and then moved to
// its name without replacing anything, and the file it came from is removed
// only after that. Any failure leaves the file that was read where it was.
// Failures are answered by false or an empty name; LastError() tells the cause
// for the log (never a password).
class TEncHelper
{
public:
    // `ops` is the file-system seam; null means the system itself.
    explicit TEncHelper(TSafeFileOps *ops = nullptr);

    // Encrypts a plain file into a new safe file beside it: the plain name with
    // ".enc", or a free variant of it when that is taken. Answers the safe
    // file's name, or empty when anything failed (the plain file is then kept).
    // With a listener, the safe file stays once the listener has taken it,
    // even when the plain file cannot be removed afterwards (the answer is
    // then empty all the same; the listener knows the rest).
    QString EncryptFile(const QString &plainFile, uint8_t method, const QString &password, const QString &email,
                        bool withRecovery, TSafeMoveListener *listener = nullptr);
    // The same into a given name; empty also when that name is taken.
    QString EncryptFileTo(const QString &plainFile, const QString &safeFile, uint8_t method, const QString &password,
                          const QString &email, bool withRecovery);

    // Writes the body only, with the plain file's times, then removes the plain
    // file. The viewer's re-encryption appends the trailer itself.
    bool EncryptBody(const QString &plainFile, const QString &bodyFile, const QString &password, uint8_t method);

    // Appends a trailer to a file, keeping the file's times. `rec` holds the
    // plain password and e-mail address; with `withRecovery` the password is
    // stored as its recovery text, and with `withEmail` too the e-mail; without
    // recovery both are stored empty. False when the hash or fingerprint is not
    // 40 or 32 characters, or the trailer cannot be written (the file is then
    // put back as it was).
    bool WriteTrailer(const QString &fileName, const TEncRec &rec, bool withRecovery, bool withEmail);

    // True when the file ends in a readable trailer.
    bool ReadTrailer(const QString &fileName, TEncRec &rec);

    // Restores the plain file of a safe file under `destination`, with the safe
    // file's times. The password is not checked against the trailer (callers
    // do that first); a wrong one gives false or wrong bytes, depending on the
    // method. The safe file is left untouched. An existing destination is
    // never replaced, except an empty file (a reserved temporary name).
    bool DecryptFile(const QString &safeFile, const QString &destination, const QString &password);

    // DecryptFile, then removes the safe file. Refuses a password whose hash is
    // not the trailer's. When the safe file cannot be removed, the restored
    // file is removed again and the answer is false, so that the image exists
    // exactly once; with a listener that has taken the restored file, that
    // file stays instead, as in EncryptFile.
    bool DecryptAndRemove(const QString &safeFile, const QString &destination, const QString &password,
                          TSafeMoveListener *listener = nullptr);

    // Where decrypting a safe file puts its plain file: the safe file's folder
    // and the trailer's plain name reduced to a bare name (the safe file's name
    // without ".enc" when the trailer's name is unusable), or a free variant
    // of it when that name is taken.
    static QString RestoredFileName(const QString &safeFile, const TEncRec &rec);

    // Whole buffers by method 1 or 2; any other method leaves `out` untouched
    // and answers false.
    bool EncryptStream(const QByteArray &in, QByteArray &out, const QString &password, int method);
    bool DecryptStream(const QByteArray &in, QByteArray &out, const QString &password, int method);

    // Thumbnails of files in a safe are stored enciphered by AES whatever the
    // safe's method.
    bool EncipherThumbnail(const QByteArray &blob, const QString &password, QByteArray &out);
    bool DecipherThumbnail(const QByteArray &blob, const QString &password, QByteArray &out);

    // Appends one record (int32 count of UTF-16 code units, then the recovery
    // text of `text` in UTF-16LE) to the recovery file, creating it readable by
    // its owner only.
    bool AppendRecoveryRecord(const QString &fileName, const QString &text);
    // "safe.enc" in the common folder.
    static QString RecoveryFilePath();

    // The recovery text of 8-bit text under the recovery key.
    bool EncryptForRecovery(const QByteArray &text, QByteArray &recoveryText) const;
    // The recovery key text (see RecoveryText.h); RecoveryKeySetting() unless set.
    void SetRecoveryKey(const QString &keyText) { m_recoveryKey = keyText; }

    // The fingerprint by which the catalogue knows a file: for a ".enc" name
    // the one in its trailer, else the file's own. Empty on any failure.
    QByteArray GetFingerprint(const QString &fileName);
    // The file's own fingerprint; false with the cause in `error` when it
    // cannot be opened or read.
    bool ComputeFingerprint(const QString &fileName, int32_t tailLength, QByteArray &result, QString *error = nullptr);
    static QByteArray PasswordHash(const QString &password);

    QString LastError() const { return m_lastError; }

private:
    enum class TOutcome { Ok, Failed, NameTaken };

    TOutcome BuildSafeFile(const QString &plainFile, const QString &safeFile, uint8_t method, const QString &password,
                           const QString &email, bool withRecovery, bool withTrailer,
                           TSafeMoveListener *listener = nullptr);
    bool WriteBody(int plainFd, int64_t size, TSafeMethod method, const QString &password, const QString &entryName,
                   TFdSink &sink);
    bool WriteZipBody(int plainFd, int64_t size, const QString &password, const QString &entryName, TFdSink &sink);
    bool RestorePlainFile(const QString &safeFile, const QString &destination, const QString &password,
                          bool removeSafeFile, TSafeMoveListener *listener = nullptr);
    // Publishing is followed by the listener taking the target; false when it
    // did not (the target is then removed again).
    bool HandOver(TSafeMoveListener *listener, const QString &target, bool &handedOver);
    bool RemoveSource(int sourceFd, const QString &source, const struct stat &sourceStat, const QString &target,
                      bool handedOver);
    bool RestoreBody(int safeFd, int64_t bodySize, TSafeMethod method, const QString &password, TFdSink &sink);
    bool TransformStream(const QByteArray &in, QByteArray &out, const QString &password, int method, bool encrypt);
    bool RestoreZipBody(int safeFd, int64_t bodySize, const QString &password, TFdSink &sink);
    bool PrepareTrailer(const TEncRec &rec, bool withRecovery, bool withEmail, QByteArray &trailer);
    bool Step(TSafeStep step);
    bool Fail(const QString &cause);

    TSafeFileOps &m_ops;
    QString m_recoveryKey;
    QString m_lastError;
};

} // namespace korvane
