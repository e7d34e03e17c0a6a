#pragma once

#include <QByteArray>
#include <QImage>

#include <deque>

namespace korvane {

// A decoded thumbnail of the strip with the fingerprint it belongs to; Big
// when it was made from the 300-pixel THUMBNAIL, not from the 96-pixel ICON.
struct TStripCacheItem
{
    QByteArray Hash;
    bool Big = false;
    QImage Picture;
};

// The strip's decoded thumbnails, oldest first, so that a repaint does not
// decode the catalogue's JPEG again. It holds a bounded number of pictures;
// the oldest goes first. Main thread only.
class TStripThumbsCache
{
public:
    static constexpr int k_Limit = 500; // entries before an add drops the oldest

    // The first entry of the fingerprint, or none.
    const TStripCacheItem *Find(const QByteArray &hash) const;
    void Remove(const QByteArray &hash);
    // An entry of the same fingerprint is replaced by a big picture and kept
    // against a small one. Otherwise, with more than k_Limit entries, the
    // oldest goes before the new one is appended. Answers the entry now kept
    // for the fingerprint.
    const TStripCacheItem *Add(TStripCacheItem item);
    void Clear() { m_items.clear(); }
    int Count() const { return static_cast<int>(m_items.size()); }

private:
    std::deque<TStripCacheItem> m_items;
};

} // namespace korvane
