#pragma once

#include "database/DataBaseHelper.h"
#include "database/ScanImageSource.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

namespace korvane {

class TDecodeJob;

// One file of a folder pass on its way through the scanner: looked at and
// looked up in the listing's order on the scanner's thread, read and decoded
// on the decoding pool, then written and announced in the listing's order
// again. The pool's job holds the entry too, so one given up may still end
// safely.
struct TScanEntry
{
    enum TKind : uint8_t {
        ekSkip,      // nothing to write or announce (unreadable, a closed safe, a failed decode)
        ekInUse,     // still being written: taken up again later
        ekUnchanged, // the same contents under the same name: announced only
        ekKnown,     // known contents under a new name: the row gets the known facts
        ekNew,       // new contents: thumbnails made on the pool
        ekTwin,      // the same contents as an earlier file of the pass still being decoded
    };

    TKind Kind = ekSkip;
    TScannedItem Item; // the file, its folder, safe and (known contents) image and facts
    QByteArray Fingerprint;
    bool Safe = false;
    // The open safe's password the file is deciphered with.
    QString Password;
    int ItemId = -1; // the catalogue row, once known or written
    bool Updated = false;
    bool Stored = false;

    // The pool's part: for ekNew the thumbnails, for ekKnown without a row
    // to copy from the image facts (Item.Info).
    std::shared_ptr<TDecodeJob> Job;
    TThumbnailResult Thumbs;
    bool Decoded = false;   // the pool's work succeeded
    bool Abandoned = false; // the pool came to it after the pass was cut short

    bool WaitsForPool() const { return Job != nullptr; }
    // Ready to be written: nothing to wait for, or the pool's job ended.
    bool Ready() const;
    // On a pool thread: reads the file (a safe's through a deciphered working
    // copy that is removed again) and fills the pool's part.
    void Decode(TScanImageSource &source, std::atomic<int> &decodes);
};

// The session's private folder for deciphered working copies of safe files;
// empty when the session has none, and then safe files are not opened at all.
QString ScanWorkFolder();

} // namespace korvane
