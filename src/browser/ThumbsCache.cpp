/*
 * Keeps decoded pictures in a list in order of arrival, with a hash from image id to list
 * position, so that lookup needs no walk and eviction takes the front.
 */
#include "browser/ThumbsCache.h"

#include <algorithm>

namespace korvane {

TThumbsCache::TThumbsCache(int capacity) : m_capacity(std::max(capacity, 1)) {}

void TThumbsCache::SetCapacity(int capacity)
{
    m_capacity = std::max(capacity, 1);
}

bool TThumbsCache::AddThumb(std::unique_ptr<TCacheItem> entry)
{
    if (!entry)
        return false;
    const auto found = m_byImage.constFind(entry->ImageId);
    if (found != m_byImage.constEnd()) {
        if (!entry->Final)
            return false;
        **found = std::move(entry);
        return true;
    }
    // With capacity 2 the third image finds two entries and drops none; the fourth finds three and
    // drops one. After the capacity was lowered, several may go.
    while (Count() > m_capacity) {
        // The id is read from the entry, so the hash is updated before the entry is destroyed.
        m_byImage.remove(m_entries.front()->ImageId);
        m_entries.pop_front();
    }
    const int imageId = entry->ImageId;
    m_entries.push_back(std::move(entry));
    m_byImage.insert(imageId, std::prev(m_entries.end()));
    return true;
}

const TCacheItem *TThumbsCache::FindThumb(int imageId) const
{
    const auto found = m_byImage.constFind(imageId);
    return found == m_byImage.constEnd() ? nullptr : found.value()->get();
}

void TThumbsCache::RemoveThumb(int /*imageId*/)
{
    m_byImage.clear();
    m_entries.clear();
}

} // namespace korvane
