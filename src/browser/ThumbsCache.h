#pragma once

#include <QHash>
#include <QImage>

#include <list>
#include <memory>

namespace korvane {

// One decoded thumbnail of the view's cache: the picture, its image row and
// whether it was made from the 300-pixel thumbnail (final) or from the
// 96-pixel icon (preview).
struct TCacheItem
{
    QImage Bitmap;
    int ImageId = 0;
    bool Final = false;
};

// The decoded thumbnails of one thumbnail view, oldest first. A final entry
// replaces a preview of the same image in place; a preview never replaces
// anything. When full, the oldest entry makes room for a new image. The view
// sizes it to at least twice the cells it shows, so that a screen scrolled
// back and forth is drawn from memory.
class TThumbsCache
{
public:
    static constexpr int k_DefaultCapacity = 300;

    explicit TThumbsCache(int capacity = k_DefaultCapacity);

    // Takes the entry over. Answers whether it was kept (a preview of an
    // image already cached is not).
    bool AddThumb(std::unique_ptr<TCacheItem> entry);
    // The entry of the image, or none.
    const TCacheItem *FindThumb(int imageId) const;
    // Empties the whole cache whatever the id: a changed image may have moved
    // its pictures to another row, so every thumbnail is loaded again.
    void RemoveThumb(int imageId);

    int Count() const { return static_cast<int>(m_entries.size()); }
    // The cache holds at most capacity + 1 entries; a smaller capacity drops
    // the oldest at the next addition.
    int Capacity() const { return m_capacity; }
    void SetCapacity(int capacity);

private:
    using TEntries = std::list<std::unique_ptr<TCacheItem>>;
    TEntries m_entries;
    QHash<int, TEntries::iterator> m_byImage;
    int m_capacity;
};

} // namespace korvane
