#pragma once

#include <QByteArray>
#include <QString>

namespace korvane {

// Recovery texts: a safe's password and its owner's e-mail address enciphered
// with a 256-bit RSA public key, so that whoever holds the private half can
// give a locked-out owner their password back. The program holds no private
// key and never deciphers these texts.
//
// A recovery key text is the modulus (32 bytes) and the exponent (2 bytes) as
// hexadecimal digit pairs, least significant byte first, separated by ":".
// The program's key is a setting; DefaultRecoveryKey() is its default value.

QString DefaultRecoveryKey();

// The key the program uses: the setting "RecoveryKey" under the program's
// settings key, written with DefaultRecoveryKey() when it is missing or empty,
// so an owner can put in the public half of a key pair of their own.
QString RecoveryKeySetting();

// The recovery text of `text` under the key: the text cut into chunks of 21
// bytes (at least one chunk), each padded into a 32-byte block (data, 0x00,
// random bytes 1..253, 0x02, 0x00 from the least significant byte up),
// enciphered and stored least significant byte first; all blocks as one Base64
// text. False for a key text that is not a usable 256-bit key, or when no
// random bytes can be had.
bool EncryptForRecovery(const QByteArray &text, const QString &keyText, QByteArray &recoveryText);

// The chunking of EncryptForRecovery, in one place for its callers' sizes.
constexpr int k_RecoveryBlockSize = 32;
constexpr int k_RecoveryDataPerBlock = k_RecoveryBlockSize - 11;

} // namespace korvane
