#pragma once

#include <cstddef>
#include <cstdint>

namespace korvane {

// Derives key bytes from a passphrase. The derivation must never change: every
// AES safe file and every enciphered thumbnail depends on it, so its constants
// are frozen in PassphraseDigest.cpp and pinned by the tests.
//
// Writes `digestLength` bytes (at most 256) into `digest`. Any data length is
// valid, including 0.
void PassphraseDigest(uint8_t *digest, int digestLength, const uint8_t *data, size_t dataLength);

// The 128-bit Feistel cipher on which the digest's last step rests.
struct TFeistel128Context
{
    bool Encrypt = true;
    int Rounds = 8;
    uint32_t SubKeys[16][2]{}; // (low word, high word)
};

void Feistel128Setup(TFeistel128Context &context, const uint8_t key[16], int rounds, bool encrypt);
void Feistel128(const TFeistel128Context &context, uint8_t block[16]);

} // namespace korvane
