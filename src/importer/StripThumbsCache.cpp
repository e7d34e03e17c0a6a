/*
 * Keeps decoded thumbnails in a deque searched linearly by fingerprint, adding at the back and
 * evicting from the front. A look-up does not reorder, so age counts from the first add, not the
 * last use.
 */
#include "importer/StripThumbsCache.h"

#include <algorithm>

namespace korvane {

const TStripCacheItem *TStripThumbsCache::Find(const QByteArray &hash) const
{
    const auto it =
        std::find_if(m_items.begin(), m_items.end(), [&](const TStripCacheItem &e) { return e.Hash == hash; });
    return it == m_items.end() ? nullptr : &*it;
}

void TStripThumbsCache::Remove(const QByteArray &hash)
{
    const auto it =
        std::find_if(m_items.begin(), m_items.end(), [&](const TStripCacheItem &e) { return e.Hash == hash; });
    if (it != m_items.end())
        m_items.erase(it);
}

const TStripCacheItem *TStripThumbsCache::Add(TStripCacheItem item)
{
    const auto it =
        std::find_if(m_items.begin(), m_items.end(), [&](const TStripCacheItem &e) { return e.Hash == item.Hash; });
    if (it != m_items.end()) {
        // Overwritten in place, so the entry keeps its age.
        if (item.Big)
            *it = std::move(item);
        return &*it;
    }
    // Tested before the append, so the count can reach 501: the 502nd distinct add finds 501
    // entries and drops one.
    if (static_cast<int>(m_items.size()) > k_Limit)
        m_items.pop_front();
    m_items.push_back(std::move(item));
    return &m_items.back();
}

} // namespace korvane
