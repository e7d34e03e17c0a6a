#include "safes/SecretBytes.h"

#include "safes/CodePage.h"

#include <openssl/crypto.h>

#include <utility>

namespace korvane {

void WipeSecret(void *data, size_t size)
{
    if (data && size > 0)
        OPENSSL_cleanse(data, size);
}

void WipeText(QString &text)
{
    // In place and only when unshared: writing through data() would detach,
    // wiping a fresh copy and leaving the characters behind.
    if (text.isDetached())
        WipeSecret(const_cast<QChar *>(text.constData()), static_cast<size_t>(text.size()) * sizeof(QChar));
    text = QString();
}

TSecretBytes::TSecretBytes(qsizetype size) : m_bytes(size, '\0') {}

TSecretBytes::TSecretBytes(QByteArray &&bytes) : m_bytes(std::move(bytes)) {}

TSecretBytes TSecretBytes::FromPassword(const QString &password)
{
    return TSecretBytes(CodePageBytes(password));
}

TSecretBytes::TSecretBytes(TSecretBytes &&other) noexcept : m_bytes(std::exchange(other.m_bytes, QByteArray())) {}

TSecretBytes &TSecretBytes::operator=(TSecretBytes &&other) noexcept
{
    if (this != &other) {
        Wipe();
        m_bytes = std::exchange(other.m_bytes, QByteArray());
    }
    return *this;
}

uint8_t *TSecretBytes::Data()
{
    // Writing through a shared array would detach and leave the old bytes
    // behind; the buffer is written in place instead, for every holder.
    return reinterpret_cast<uint8_t *>(const_cast<char *>(m_bytes.constData()));
}

void TSecretBytes::Wipe()
{
    // In place, not through data(): a shared array must not be detached
    // first, which would wipe a fresh copy and keep the secret.
    WipeSecret(const_cast<char *>(m_bytes.constData()), static_cast<size_t>(m_bytes.size()));
    m_bytes = QByteArray();
}

} // namespace korvane
