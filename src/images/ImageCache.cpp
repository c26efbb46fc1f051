/*
 * Keeps decoded images in a list ordered by use, with a hash from key to list position, so that
 * lookup and reordering need no search. Moving a list node leaves the stored iterators valid.
 * List, hash and running cost must change together in every operation.
 */
#include "images/ImageCache.h"

namespace velmo {

ImageCache::ImageCache(qsizetype maxEntries, qint64 maxCost)
    : m_maxEntries(maxEntries)
    , m_maxCost(maxCost)
{
}

qint64 ImageCache::cost(const QImage& image)
{
    if (image.isNull())
        return qint64(313600) * 4;
    return qint64(image.width()) * image.height() * 4;
}

std::optional<QImage> ImageCache::object(const QString& key)
{
    const auto found = m_entries.find(key);
    if (found == m_entries.end())
        return std::nullopt;
    m_order.splice(m_order.begin(), m_order, found.value());
    return found.value()->image;
}

void ImageCache::insert(const QString& key, const QImage& image)
{
    // Runs before the cost test, so an image too costly to keep still drops the outdated one under
    // its key.
    remove(key);
    const qint64 c = cost(image);
    if (c > m_maxCost)
        return;
    m_order.push_front(Entry { key, image, c });
    m_entries.insert(key, m_order.begin());
    m_cost += c;
    trim(m_maxEntries, m_maxCost);
}

void ImageCache::trim(qsizetype maxEntries, qint64 maxCost)
{
    while (!m_order.empty() && (m_entries.size() > maxEntries || m_cost > maxCost)) {
        const Entry& last = m_order.back();
        m_cost -= last.cost;
        // The key lives inside the list node, so the hash entry goes first.
        m_entries.remove(last.key);
        m_order.pop_back();
    }
}

void ImageCache::remove(const QString& key)
{
    const auto found = m_entries.find(key);
    if (found == m_entries.end())
        return;
    m_cost -= found.value()->cost;
    m_order.erase(found.value());
    m_entries.erase(found);
}

void ImageCache::clear()
{
    m_entries.clear();
    m_order.clear();
    m_cost = 0;
}

} // namespace velmo
