#pragma once

#include "platform/Representation.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace velmo {

// One read of promised data by another client, reported after the data was handed over.
struct PasteboardRead {
    int item = 0; // index of the written item whose data was read
    QString type; // the type identifier that was read
    qint64 readerPid = 0; // the reading client's process, 0 when it cannot be told
};

// One item to put on the pasteboard: data set at once, and types whose data is handed over only when a
// reader asks for them.
struct PasteboardItem {
    QList<Representation> representations;
    QStringList promisedTypes;
    // Gives the data of a promised type. Called on the pasteboard's own thread, so it must be thread-safe
    // (the program's providers only look up bytes they hold).
    std::function<QByteArray(const QString& type)> provider;
    // Types among `representations` whose reads are reported as those of promised types are: the data is
    // ready at once, yet the writer learns when a reader takes it (the owner of the selection answers every
    // request itself, so it sees them all).
    QStringList reportedTypes {};

    bool hasTypes() const { return !representations.isEmpty() || !promisedTypes.isEmpty(); }
};

// A read handle on the pasteboard's contents, made for one thread (the capture reader's). Every call may
// wait on the owning client, each request bounded by a time-out and all of them by the copy's deadline. A request
// that times out costs its own data only: it answers none, is not asked again, and is listed in lost(); the
// other types are still read until the deadline. Once the reader was told to stop, or the connection broke, the
// handle is failed and answers at once.
class PasteboardContents {
public:
    virtual ~PasteboardContents() = default;

    // The change count as this handle sees it now: every owner change made before the call is counted, so a
    // count unchanged after a read means the read met the contents of that count.
    virtual qint64 changeCount() = 0;
    // The type identifiers of each item, in pasteboard order (each item's own order kept); none when the
    // pasteboard has no owner or its item list cannot be read.
    virtual std::optional<QList<QStringList>> items() = 0;
    // The data of one type of one item; none when it cannot be read (unknown type, refused, timed out).
    virtual std::optional<QByteArray> data(int item, const QString& type) = 0;
    // True once the reader was told to stop or the connection to the owner broke.
    virtual bool failed() const = 0;
    // The owner's names of what was asked and not handed over in time (a stalled or dead owner), in the order
    // asked; empty when everything asked came.
    virtual QStringList lost() const { return {}; }
    // True once the read of this copy has run past its deadline: later requests answer none at once, and the
    // read ends with what it has.
    virtual bool expired() const { return false; }

    // The result of a read bounded in size: the bytes, or `tooLarge` when the data holds more than the
    // bound and was not fetched. No bytes and not too large: the type cannot be read.
    struct BoundedData {
        std::optional<QByteArray> bytes;
        bool tooLarge = false;
    };
    // Like data(), but fetches nothing of a type whose data holds more than `limit` bytes: the size is learnt
    // first wherever the owner tells it (the size an incremental transfer announces, a reply's length), and a
    // transfer that grows past the bound is abandoned. This fallback reads first and checks after.
    virtual BoundedData dataWithin(int item, const QString& type, qsizetype limit)
    {
        auto bytes = data(item, type);
        if (bytes && bytes->size() > limit)
            return { std::nullopt, true };
        return { std::move(bytes), false };
    }
};

// The general pasteboard: a change count moved by every new owner of the contents, typed items to read,
// and writes that may promise data and report each read. changeCount() and open() work from any thread;
// write() is called on the GUI thread and never waits on another client. Every move of the count is
// announced through changeCountChanged, on the GUI thread; a move by write() may be announced before
// write() returns, so receivers that write connect queued.
class Pasteboard : public QObject {
    Q_OBJECT
public:
    using ReadHandler = std::function<void(const PasteboardRead&)>;

    using QObject::QObject;

    virtual qint64 changeCount() const = 0;
    // A new read handle, to be used on the calling thread only. Once `stop` is requested (from any thread), the
    // request under way ends soon and every later one fails at once.
    virtual std::unique_ptr<PasteboardContents> open(std::stop_token stop) = 0;
    std::unique_ptr<PasteboardContents> open() { return open(std::stop_token()); }
    // Replaces the contents with `items` (all with at least one type). True when the pasteboard accepted
    // them; the change count has moved past them either way when this returns. `onRead` is called on the
    // GUI thread for each read of a promised or reported type that was handed over, until the next write,
    // while `context` lives (without a context, reads are not reported); the selection's own questions (its
    // list of types, its timestamp) and refused requests are no reads. Providers are called on the
    // pasteboard's own thread.
    virtual bool write(const QList<PasteboardItem>& items, QObject* context, ReadHandler onRead) = 0;
    bool write(const QList<PasteboardItem>& items) { return write(items, nullptr, {}); }

Q_SIGNALS:
    // The count moved to `changeCount` (counts skipped between two announcements were moved too).
    void changeCountChanged(qint64 changeCount);
};

} // namespace velmo
