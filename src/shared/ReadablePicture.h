#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace korvane {

// A picture that is made readable for a while: a safe file's picture
// deciphered into memory or into a private working copy. It stays readable
// under ReadName() while the object lives and is gone with it.
class TReadablePicture
{
public:
    virtual ~TReadablePicture() = default;
    // The name the image library reads the picture from.
    virtual QString ReadName() const = 0;
    // The picture's own file name (the safe file's name without ".enc"): its
    // extension tells the picture's type.
    virtual QString PlainName() const = 0;
};

// Makes the picture of a safe file readable; null when it cannot (the safe is
// not open, the file is no safe file or cannot be deciphered). The safes live
// above this library, so the window that shows pictures is handed one.
using TSafePictureOpener = std::function<std::unique_ptr<TReadablePicture>(const QString &safeFile)>;

} // namespace korvane
