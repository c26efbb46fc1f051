#pragma once

#include <QHash>
#include <QImage>
#include <QString>
#include <list>
#include <optional>

namespace velmo {

// A memory cache of decoded images, bounded by entry count and by total cost (the decoded size in bytes);
// the least recently used entries go first. GUI thread.
class ImageCache {
public:
    ImageCache(qsizetype maxEntries, qint64 maxCost);

    std::optional<QImage> object(const QString& key);
    void insert(const QString& key, const QImage& image);
    void remove(const QString& key);
    void clear();
    // Lets the least recently used entries go until at most `maxEntries` costing `maxCost` are left.
    void trim(qsizetype maxEntries, qint64 maxCost);
    qsizetype count() const { return m_entries.size(); }
    qint64 totalCost() const { return m_cost; }
    // Width × height × 4, or the cost of a 560 × 560 picture when the image has no size.
    static qint64 cost(const QImage& image);

private:
    struct Entry {
        QString key;
        QImage image;
        qint64 cost = 0;
    };
    std::list<Entry> m_order; // most recent first
    QHash<QString, std::list<Entry>::iterator> m_entries;
    qsizetype m_maxEntries;
    qint64 m_maxCost;
    qint64 m_cost = 0;
};

} // namespace velmo
