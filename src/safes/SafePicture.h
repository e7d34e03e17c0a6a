#pragma once

#include "safes/OpenSafeList.h"
#include "shared/ReadablePicture.h"

#include <QString>

#include <memory>

namespace korvane {

// Makes the picture of a safe file of an open safe readable for a preview.
// Wherever it can, the picture is deciphered into anonymous memory that no
// other process can name and that vanishes with the object, even in a crash.
// Camera raw files (whose reader needs the extension) and ZIP safes (whose
// body is an archive read by name) take a private working copy instead.
class TSafePicture
{
public:
    // Null when the file's trailer does not read, its safe is not open or the
    // picture cannot be deciphered.
    static std::unique_ptr<TReadablePicture> Open(const QString &safeFile, const TOpenSafeList &openSafes);

    // The picture deciphered into memory only; null where that cannot be done.
    static std::unique_ptr<TReadablePicture> OpenInMemory(const QString &safeFile, const QString &password);
};

} // namespace korvane
