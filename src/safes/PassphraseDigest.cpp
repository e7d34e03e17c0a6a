/*
 * Turns a passphrase of any length into up to 256 key bytes. TDigestState takes the input through
 * Update, xoring each byte into a 256-byte digest and into a 16-byte register that is mixed after
 * every eight bytes. PassphraseDigest pads the input to a whole group, uses the finished register
 * as the key of the Feistel cipher and enciphers the digest with it in sixteen separate blocks.
 * The passphrase thus acts twice, directly on the digest and through the cipher key. State and
 * subkeys are wiped before the call returns.
 */
#include "safes/PassphraseDigest.h"

#include "safes/SecretBytes.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace korvane {

namespace {

// Frozen values. They were drawn once from SHA-512 and SHA-256 of fixed phrases
// and must stay exactly as they are: a key derived with other values cannot
// open what this one enciphered.
// clang-format off
constexpr uint8_t k_InitialDigest[256] = {
    0x7d, 0x78, 0x89, 0x38, 0x8d, 0xff, 0xaf, 0x1e, 0x14, 0x91, 0x97, 0x96, 0x3c, 0x68, 0x84, 0xa5,
    0xd2, 0x3f, 0x1b, 0x34, 0x58, 0x53, 0x94, 0x2a, 0xbd, 0xb5, 0x2d, 0x04, 0x92, 0x43, 0x02, 0x93,
    0xaa, 0x7f, 0x62, 0xab, 0xe1, 0xd4, 0x0b, 0x66, 0x05, 0x24, 0x91, 0x6d, 0xa1, 0x8d, 0x85, 0xbd,
    0x83, 0xd2, 0x56, 0xe7, 0x84, 0xda, 0x21, 0x87, 0xbd, 0xe4, 0xb8, 0x79, 0xf9, 0x13, 0x08, 0x93,
    0xdc, 0x32, 0x12, 0x41, 0x0f, 0xc0, 0x3c, 0x0a, 0xd1, 0xc3, 0xf2, 0xa2, 0x2b, 0x5e, 0x8e, 0x77,
    0x06, 0x93, 0x05, 0xa7, 0xf5, 0x26, 0x49, 0xde, 0x7a, 0x36, 0x79, 0xc6, 0xca, 0xee, 0xdd, 0x52,
    0xff, 0x51, 0x5a, 0xf7, 0xfd, 0xcc, 0x3f, 0x1f, 0x43, 0x03, 0x03, 0xc5, 0x23, 0x72, 0xcf, 0xe4,
    0x1c, 0xe0, 0x96, 0x69, 0x35, 0x85, 0xc8, 0xf6, 0xcd, 0x36, 0xc7, 0x31, 0xd8, 0xb4, 0xcc, 0x38,
    0xb6, 0x8e, 0xa3, 0x8e, 0xba, 0x0b, 0xe9, 0x18, 0x89, 0x6c, 0x58, 0xa6, 0xa0, 0x9b, 0x8c, 0x08,
    0xf7, 0xa0, 0x3e, 0x77, 0x90, 0x48, 0xdd, 0x26, 0x71, 0x42, 0x7a, 0x09, 0xfd, 0x21, 0x75, 0x0c,
    0x4b, 0x8a, 0x56, 0x76, 0xa8, 0x83, 0xbe, 0xdb, 0x0c, 0xf7, 0xed, 0x8e, 0x8f, 0xbd, 0x1b, 0x29,
    0x8c, 0x1a, 0x20, 0x86, 0x4e, 0xa1, 0x26, 0x5a, 0x0f, 0xa5, 0x63, 0xe9, 0x2a, 0x59, 0x3d, 0xa8,
    0x5b, 0xda, 0xe4, 0x0a, 0x61, 0x1b, 0xab, 0x0f, 0xd3, 0x05, 0xe0, 0x65, 0xd3, 0xcd, 0x3f, 0xb0,
    0x6d, 0x13, 0xa8, 0xf5, 0xc9, 0xf7, 0xb3, 0x65, 0x22, 0xea, 0xb8, 0x70, 0x73, 0xf0, 0xfe, 0xf6,
    0x22, 0x02, 0x74, 0x85, 0xce, 0x92, 0x1d, 0x7b, 0x0c, 0x7d, 0xb9, 0xa1, 0x2a, 0x29, 0x8f, 0xf0,
    0x68, 0x68, 0x2e, 0xaa, 0x0e, 0x64, 0x43, 0x9e, 0xe8, 0xa8, 0x04, 0xcd, 0xfc, 0x93, 0x88, 0xfe,
};
// clang-format on

constexpr uint8_t k_InitialRegister[16] = {
    0x90, 0x55, 0xab, 0x16, 0x6e, 0x9c, 0x1b, 0xc2, 0x4d, 0xf6, 0x24, 0x51, 0x7e, 0x70, 0x9e, 0x0e,
};

constexpr uint32_t k_SetupConstants[4] = {0x2e794030u, 0x3b563602u, 0x6379c390u, 0xb2342920u};

constexpr uint8_t k_Pad[8] = {0x01, 0, 0, 0, 0, 0, 0, 0};

uint32_t LoadWord(const uint8_t *p)
{
    // The least significant byte comes first whatever the processor, so 01 02 03 04 loads as
    // 0x04030201. A load in native byte order would derive other keys on a big-endian machine.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void StoreWord(uint8_t *p, uint32_t w)
{
    p[0] = static_cast<uint8_t>(w);
    p[1] = static_cast<uint8_t>(w >> 8);
    p[2] = static_cast<uint8_t>(w >> 16);
    p[3] = static_cast<uint8_t>(w >> 24);
}

// clang-format off
void Mix(uint32_t &a, uint32_t &b, uint32_t &c, uint32_t &d)
{
    // Each step reads words that the step before has just changed, so swapping two of them changes
    // every derived key.
    a += d; d += a; a ^= a >> 7;
    b += a; a += b; b ^= b << 13;
    c += b; b += c; c ^= c >> 17;
    d += c; c += d; d ^= d << 9;
    a += d; d += a; a ^= a >> 3;
    b += a; a += b; b ^= b << 7;
    c += b; b += c; c ^= d >> 15; // d, not c: part of the frozen definition
    d += c; c += d; d ^= d << 11;
}
// clang-format on

struct TDigestState
{
    int DigestIndex = 0;
    uint8_t Digest[256];
    int MixIndex = 0;
    uint8_t Register[16];

    TDigestState()
    {
        std::memcpy(Digest, k_InitialDigest, sizeof Digest);
        std::memcpy(Register, k_InitialRegister, sizeof Register);
    }
    // The state is the key in the making.
    ~TDigestState()
    {
        WipeSecret(Digest, sizeof Digest);
        WipeSecret(Register, sizeof Register);
    }
    TDigestState(const TDigestState &) = delete;
    TDigestState &operator=(const TDigestState &) = delete;

    void Update(const uint8_t *data, size_t length)
    {
        for (size_t i = 0; i < length; ++i) {
            const uint8_t x = data[i];
            Digest[DigestIndex] ^= x;
            // Wraps at 256: a longer passphrase goes round again, its byte 256 being xored onto
            // position 0 over byte 0.
            DigestIndex = (DigestIndex + 1) & 0xFF;
            Register[MixIndex] ^= x;
            if (++MixIndex == 8) {
                // The words are loaded last to first but stored first to last. The half that took
                // no input in this group therefore moves to the front and receives the next eight
                // bytes.
                uint32_t a = LoadWord(Register + 12);
                uint32_t b = LoadWord(Register + 8);
                uint32_t c = LoadWord(Register + 4);
                uint32_t d = LoadWord(Register);
                for (int k = 0; k < 4; ++k)
                    Mix(a, b, c, d);
                StoreWord(Register, a);
                StoreWord(Register + 4, b);
                StoreWord(Register + 8, c);
                StoreWord(Register + 12, d);
                MixIndex = 0;
            }
        }
    }
};

} // namespace

void Feistel128Setup(TFeistel128Context &context, const uint8_t key[16], int rounds, bool encrypt)
{
    context.Encrypt = encrypt;
    // SubKeys has sixteen entries, so more rounds would read past its end; a request for fewer
    // than four is raised to four.
    context.Rounds = std::clamp(rounds, 4, 16);
    const uint32_t w0 = LoadWord(key), w1 = LoadWord(key + 4), w2 = LoadWord(key + 8), w3 = LoadWord(key + 12);
    for (int i = 0; i < 4; ++i) {
        const uint32_t k = k_SetupConstants[i];
        uint32_t a = w0, b = k, c = w1, d = k, e = w2, f = k, g = w3, h = k;
        // clang-format off
        for (int j = 0; j < 8; ++j) {
            a ^= b << 11; d += a; b += c;
            b ^= c >> 2;  e += b; c += d;
            c ^= d << 8;  f += c; d += e;
            d ^= e >> 16; g += d; e += f;
            e ^= f << 10; h += e; f += g;
            f ^= g >> 4;  a += f; g += h;
            g ^= h << 8;  b += g; h += a;
            h ^= a >> 9;  c += h; a += b;
        }
        // clang-format on
        const uint32_t pairs[4][2] = {{a, b}, {c, d}, {e, f}, {g, h}};
        for (int p = 0; p < 4; ++p) {
            // Constant i fills entries 4i to 4i + 3; i = 1 with p = 2 gives entry 6.
            context.SubKeys[4 * i + p][0] = pairs[p][0];
            context.SubKeys[4 * i + p][1] = pairs[p][1];
        }
    }
    // Decryption runs the same rounds with the subkeys backwards. Just the entries in use are
    // reversed: with 8 rounds, entry 7 moves to 0 while 8 to 15 stay. Reversing all sixteen would
    // bring in subkeys that encryption never used.
    if (!encrypt)
        std::reverse(context.SubKeys, context.SubKeys + context.Rounds);
}

// Works in place and in both directions: the order of the subkeys decides which, and the Encrypt
// flag is not read here.
void Feistel128(const TFeistel128Context &context, uint8_t block[16])
{
    uint32_t l0 = LoadWord(block), l1 = LoadWord(block + 4);
    uint32_t r0 = LoadWord(block + 8), r1 = LoadWord(block + 12);
    for (int k = 0; k < context.Rounds; ++k) {
        uint32_t a = l0, b = context.SubKeys[k][0], c = l1, d = context.SubKeys[k][1];
        Mix(a, b, c, d);
        std::swap(a, c);
        std::swap(b, d);
        Mix(a, b, c, d);
        // The right half is xored with a value made from the left half and the subkey. The left
        // half survives as the new right half, so that value can be computed again and xored away
        // without ever inverting Mix.
        const uint32_t t0 = r0 ^ a ^ b;
        const uint32_t t1 = r1 ^ c ^ d;
        r0 = l0;
        r1 = l1;
        l0 = t0;
        l1 = t1;
    }
    // The halves go back swapped, which cancels the exchange of the last round; without it the
    // reversed subkeys would not decrypt.
    StoreWord(block, r0);
    StoreWord(block + 4, r1);
    StoreWord(block + 8, l0);
    StoreWord(block + 12, l1);
}

void PassphraseDigest(uint8_t *digest, int digestLength, const uint8_t *data, size_t dataLength)
{
    TDigestState state;
    state.Update(data, dataLength);
    // MixIndex is 0 to 7 here, so one to eight pad bytes follow and the last group is always
    // mixed. Three data bytes are followed by 01 00 00 00 00, eight by a whole group of padding.
    state.Update(k_Pad, static_cast<size_t>(8 - state.MixIndex));

    TFeistel128Context context;
    Feistel128Setup(context, state.Register, 8, true);
    for (int i = 0; i < 256; i += 16)
        Feistel128(context, state.Digest + i);
    // A negative length copies nothing and one above 256 copies 256 bytes.
    std::memcpy(digest, state.Digest, static_cast<size_t>(std::clamp(digestLength, 0, 256)));
    // Unlike the state, the context does not wipe itself, and its subkeys come from the register.
    WipeSecret(context.SubKeys, sizeof context.SubKeys);
}

} // namespace korvane
