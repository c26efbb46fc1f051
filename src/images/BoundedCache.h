#pragma once

#include <QHash>
#include <QString>
#include <list>
#include <optional>

namespace velmo {

// A memory cache of loaded data keyed by item id, bounded by a total cost (bytes) and a number of entries;
// inserting past either bound evicts the least recently used entries. An entry costlier than the whole
// bound is not kept. Callers never rely on an entry staying. GUI thread.
template <typename T> class BoundedCache {
public:
    BoundedCache(qint64 maxCost, qsizetype maxCount)
        : m_maxCost(maxCost)
        , m_maxCount(maxCount)
    {
    }

    void insert(const QString& key, T value, qint64 cost)
    {
        remove(key);
        if (cost > m_maxCost || m_maxCount <= 0)
            return;
        m_order.push_front(Entry { key, std::move(value), cost });
        m_index.insert(key, m_order.begin());
        m_cost += cost;
        while (m_cost > m_maxCost || qsizetype(m_order.size()) > m_maxCount)
            evictOldest();
    }

    // The value, which becomes the most recently used; nothing when absent.
    std::optional<T> object(const QString& key)
    {
        const auto it = m_index.constFind(key);
        if (it == m_index.constEnd())
            return std::nullopt;
        m_order.splice(m_order.begin(), m_order, *it);
        return m_order.front().value;
    }

    bool contains(const QString& key) const { return m_index.contains(key); }

    void remove(const QString& key)
    {
        const auto it = m_index.constFind(key);
        if (it == m_index.constEnd())
            return;
        m_cost -= (*it)->cost;
        m_order.erase(*it);
        m_index.erase(it);
    }

    void clear()
    {
        m_order.clear();
        m_index.clear();
        m_cost = 0;
    }

    qsizetype count() const { return qsizetype(m_order.size()); }
    qint64 totalCost() const { return m_cost; }
    qint64 maxCost() const { return m_maxCost; }
    qsizetype maxCount() const { return m_maxCount; }

private:
    struct Entry {
        QString key;
        T value;
        qint64 cost;
    };

    void evictOldest()
    {
        m_cost -= m_order.back().cost;
        m_index.remove(m_order.back().key);
        m_order.pop_back();
    }

    qint64 m_maxCost;
    qsizetype m_maxCount;
    qint64 m_cost = 0;
    std::list<Entry> m_order; // most recently used first
    QHash<QString, typename std::list<Entry>::iterator> m_index;
};

} // namespace velmo
