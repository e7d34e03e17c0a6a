#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace korvane {

// Overwrites key material in a way the compiler cannot leave out.
void WipeSecret(void *data, size_t size);

// Empties a text that held a password. Its characters are overwritten first
// when this text is their only holder; a text still shared (a copy that an
// edit box or a list keeps) is only let go, and is wiped by its last holder.
void WipeText(QString &text);

// Key material: the bytes of a password, a passphrase digest, a cipher key.
// Wiped when it goes out of scope, whichever way that happens, so that no
// secret outlives the piece of work that needed it. Moved, never copied.
//
// Bytes() hands out the array without copying it; a caller that copies it
// anyway shares this buffer, which is wiped all the same.
class TSecretBytes
{
public:
    TSecretBytes() = default;
    // `size` zero bytes, to be filled through Data().
    explicit TSecretBytes(qsizetype size);
    // Takes the bytes over; pass a temporary, so that no other copy stays.
    explicit TSecretBytes(QByteArray &&bytes);
    // The 8-bit bytes of a password (see CodePageBytes).
    static TSecretBytes FromPassword(const QString &password);
    ~TSecretBytes() { Wipe(); }
    TSecretBytes(const TSecretBytes &) = delete;
    TSecretBytes &operator=(const TSecretBytes &) = delete;
    TSecretBytes(TSecretBytes &&other) noexcept;
    TSecretBytes &operator=(TSecretBytes &&other) noexcept;

    const QByteArray &Bytes() const { return m_bytes; }
    uint8_t *Data();
    const uint8_t *Data() const { return reinterpret_cast<const uint8_t *>(m_bytes.constData()); }
    qsizetype Size() const { return m_bytes.size(); }
    bool IsEmpty() const { return m_bytes.isEmpty(); }

    // Wipes and empties now.
    void Wipe();

private:
    QByteArray m_bytes;
};

} // namespace korvane
