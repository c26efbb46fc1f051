#pragma once

#include "platform/Pasteboard.h"

#include <QMutex>
#include <atomic>

namespace velmo::test {

// An in-memory pasteboard. Tests copy as another client would (copy(), from any thread), read as another
// client would (readAs()), and can hook every data request of a read handle (which runs on the reader
// thread). Every move of the count is announced on the GUI thread by a posted event, as the real one does.
class FakePasteboard final : public Pasteboard {
    Q_OBJECT
public:
    qint64 changeCount() const override { return m_changeCount.load(); }
    std::unique_ptr<PasteboardContents> open(std::stop_token stop) override;
    using Pasteboard::open;
    bool write(const QList<PasteboardItem>& items, QObject* context, ReadHandler onRead) override;
    using Pasteboard::write;

    // Another client puts these items (types with data) on the pasteboard.
    void copy(const QList<QList<Representation>>& items);
    // Another client copies items that list types without giving their data.
    void copyTypes(const QList<QStringList>& types);
    // Another client reads one type of one item; a promised type is fetched from its provider, and the reads
    // of promised and reported types are reported.
    std::optional<QByteArray> readAs(int item, const QString& type, qint64 readerPid);
    QList<PasteboardItem> currentItems() const;

    // Called on the reading thread before each data request of a read handle.
    std::function<void(int item, const QString& type)> onDataRequest;
    // When false, writes are refused (the change count still moves).
    std::atomic<bool> acceptWrites { true };
    // Requests of read handles after this many time out (-1: never): each answers none and is listed in lost().
    std::atomic<int> failAfterRequests { -1 };
    std::atomic<int> dataRequests { 0 };
    // Bytes handed to read handles, and the types they fetched, in order (sizes asked are not fetched).
    std::atomic<qint64> bytesRead { 0 };
    QStringList fetchedTypes() const;

private:
    friend class FakePasteboardContents;
    std::optional<QByteArray> dataOf(int item, const QString& type, qint64 readerPid);
    void announce();
    std::optional<qsizetype> sizeOf(int item, const QString& type) const;

    mutable QMutex m_mutex;
    QList<PasteboardItem> m_items;
    QList<QStringList> m_typesOnly; // items whose data cannot be read
    ReadHandler m_onRead;
    QStringList m_fetched;
    std::atomic<qint64> m_changeCount { 1 };
    std::atomic<bool> m_announcing { false };
};

} // namespace velmo::test
