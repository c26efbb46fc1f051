/*
 * Keeps the pasteboard contents in memory and answers reads from them. write(), copy() and
 * copyTypes() replace the contents under m_mutex, raise the change count and queue a signal. A
 * handle from open() lists types through items() and fetches bytes through data() or dataWithin(),
 * with request() deciding whether each question is answered. Handle reads and readAs() both end in
 * dataOf(), which picks stored or promised bytes and reports the read to the writer's handler.
 */
#include "support/FakePasteboard.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <unistd.h>
#include <utility>

namespace velmo::test {

// Holds a reference to the board, so the board must outlive the handle. The request count, failure
// and lost types belong to one handle, so a newly opened one starts again from zero.
class FakePasteboardContents final : public PasteboardContents {
public:
    FakePasteboardContents(FakePasteboard& board, std::stop_token stop)
        : m_board(board)
        , m_stop(std::move(stop))
    {
    }
    qint64 changeCount() override { return m_board.changeCount(); }
    std::optional<QList<QStringList>> items() override
    {
        if (!request(QStringLiteral("TARGETS")))
            return std::nullopt;
        QMutexLocker lock(&m_board.m_mutex);
        // Type-only items replace the whole answer; m_items is empty then, so asking for their
        // data yields nothing.
        if (!m_board.m_typesOnly.isEmpty())
            return m_board.m_typesOnly;
        QList<QStringList> all;
        for (const PasteboardItem& item : std::as_const(m_board.m_items)) {
            QStringList types;
            for (const Representation& rep : item.representations)
                if (!types.contains(rep.type))
                    types.append(rep.type);
            for (const QString& type : item.promisedTypes)
                if (!types.contains(type))
                    types.append(type);
            all.append(types);
        }
        return all;
    }
    std::optional<QByteArray> data(int item, const QString& type) override
    {
        // Runs before request() and with no lock held, so the hook may change the board or request
        // a stop, and this same read already sees the effect.
        if (m_board.onDataRequest)
            m_board.onDataRequest(item, type);
        if (!request(type))
            return std::nullopt;
        ++m_board.dataRequests;
        return fetched(type, m_board.dataOf(item, type, qint64(::getpid())));
    }
    // Sizes are known before anything moves, as an owner announces them.
    BoundedData dataWithin(int item, const QString& type, qsizetype limit) override
    {
        if (m_board.onDataRequest)
            m_board.onDataRequest(item, type);
        if (!request(type))
            return {};
        ++m_board.dataRequests;
        // With a limit of 10, an 11-byte type stops here and adds nothing to bytesRead. A type
        // that is only promised has no known size, so it is read whole whatever its length.
        if (const auto size = m_board.sizeOf(item, type); size && *size > limit)
            return { std::nullopt, true };
        return { fetched(type, m_board.dataOf(item, type, qint64(::getpid()))), false };
    }
    bool failed() const override { return m_failed; }
    QStringList lost() const override { return m_lost; }

private:
    std::optional<QByteArray> fetched(const QString& type, std::optional<QByteArray> data)
    {
        if (data) {
            m_board.bytesRead += data->size();
            QMutexLocker lock(&m_board.m_mutex);
            m_board.m_fetched.append(type);
        }
        return data;
    }
    // A request that times out answers none and is lost; one lost is not asked again.
    bool request(const QString& what)
    {
        if (m_failed || m_lost.contains(what))
            return false;
        // A stop fails the whole handle for good, whereas a timeout loses just the type that was
        // asked.
        if (m_stop.stop_requested()) {
            m_failed = true;
            return false;
        }
        const int limit = m_board.failAfterRequests.load();
        // The TARGETS question counts too: with a limit of 2, items() and one data() call pass and
        // the next request is lost.
        if (limit >= 0 && m_requests++ >= limit) {
            m_lost.append(what);
            return false;
        }
        return true;
    }
    FakePasteboard& m_board;
    std::stop_token m_stop;
    int m_requests = 0;
    bool m_failed = false;
    QStringList m_lost;
};

std::unique_ptr<PasteboardContents> FakePasteboard::open(std::stop_token stop)
{
    return std::make_unique<FakePasteboardContents>(*this, std::move(stop));
}

bool FakePasteboard::write(const QList<PasteboardItem>& items, QObject* context, ReadHandler onRead)
{
    QMutexLocker lock(&m_mutex);
    ++m_changeCount;
    announce();
    // A refused write has already moved the count, but the former items and their read handler
    // stay in place.
    if (!acceptWrites.load())
        return false;
    m_items = items;
    m_typesOnly.clear();
    m_onRead = {};
    // The handler is tied to its context: once that object is destroyed, later reads go
    // unreported.
    if (onRead && context)
        m_onRead = [receiver = QPointer<QObject>(context), onRead = std::move(onRead)](const PasteboardRead& read) {
            if (receiver)
                onRead(read);
        };
    return true;
}

void FakePasteboard::announce()
{
    // Changes made while a signal is queued share it. The queued call clears the flag before it
    // loads the count, so a change arriving in between queues another signal and the latest count
    // is not missed.
    if (m_announcing.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_announcing = false;
            Q_EMIT changeCountChanged(m_changeCount.load());
        },
        Qt::QueuedConnection);
}

void FakePasteboard::copy(const QList<QList<Representation>>& items)
{
    QMutexLocker lock(&m_mutex);
    m_items.clear();
    m_fetched.clear();
    bytesRead = 0;
    for (const auto& reps : items)
        m_items.append(PasteboardItem { reps, {}, {} });
    m_typesOnly.clear();
    m_onRead = {};
    ++m_changeCount;
    announce();
}

void FakePasteboard::copyTypes(const QList<QStringList>& types)
{
    QMutexLocker lock(&m_mutex);
    m_items.clear();
    m_typesOnly = types;
    m_onRead = {};
    ++m_changeCount;
    announce();
}

QStringList FakePasteboard::fetchedTypes() const
{
    QMutexLocker lock(&m_mutex);
    return m_fetched;
}

std::optional<qsizetype> FakePasteboard::sizeOf(int item, const QString& type) const
{
    QMutexLocker lock(&m_mutex);
    if (item < 0 || item >= m_items.size())
        return std::nullopt;
    for (const Representation& rep : m_items[item].representations)
        if (rep.type == type)
            return rep.data.size();
    return std::nullopt; // promised data is made only when read
}

QList<PasteboardItem> FakePasteboard::currentItems() const
{
    QMutexLocker lock(&m_mutex);
    return m_items;
}

std::optional<QByteArray> FakePasteboard::readAs(int item, const QString& type, qint64 readerPid)
{
    return dataOf(item, type, readerPid);
}

std::optional<QByteArray> FakePasteboard::dataOf(int item, const QString& type, qint64 readerPid)
{
    QMutexLocker lock(&m_mutex);
    if (item < 0 || item >= m_items.size())
        return std::nullopt;
    const PasteboardItem& it = m_items[item];
    std::optional<QByteArray> data;
    for (const Representation& rep : it.representations)
        if (rep.type == type) {
            data = rep.data;
            break;
        }
    // Stored bytes win over a promise and are reported only if the type is in reportedTypes; a
    // provider's answer is reported whatever that list says.
    if (data && !it.reportedTypes.contains(type))
        return data;
    if (!data) {
        if (!it.promisedTypes.contains(type) || !it.provider)
            return std::nullopt;
        // The provider runs with m_mutex held, so it must not call board methods that take the
        // lock, or the thread would deadlock.
        data = it.provider(type);
    }
    // The handler is copied and the lock dropped before the call, so it can write to the board,
    // which replaces m_onRead, without deadlocking.
    const ReadHandler onRead = m_onRead;
    lock.unlock();
    if (onRead) {
        // Reports reach the GUI thread, as the real pasteboard delivers them.
        auto report = [handler = onRead, read = PasteboardRead { item, type, readerPid }] { handler(read); };
        if (QThread::currentThread() == qApp->thread())
            report();
        else
            QMetaObject::invokeMethod(this, report, Qt::QueuedConnection);
    }
    return data;
}

} // namespace velmo::test
