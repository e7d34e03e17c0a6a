#pragma once

#include <cstdint>
#include <optional>

namespace korvane {

// How a safe keeps its files. The numbers are stored in every safe file's
// trailer and in the catalogue's SAFES rows; they never change.
enum class TSafeMethod : uint8_t {
    Rename = 0,      // the plain bytes unchanged, only the name changes
    Xor = 1,         // XOR with the password's bytes
    Aes256 = 2,      // AES-256 with a key from the passphrase digest
    PasswordZip = 3, // a ZIP archive with the classic PKWARE password
};

// The method of a stored number; none for a number no method has.
inline std::optional<TSafeMethod> SafeMethodFromNumber(int number)
{
    if (number < 0 || number > static_cast<int>(TSafeMethod::PasswordZip))
        return std::nullopt;
    return static_cast<TSafeMethod>(number);
}

} // namespace korvane
