#include "platform/x11/X11Pasteboard.h"

#include "platform/HandOffPoint.h"
#include "platform/UniqueFd.h"
#include "platform/x11/X11Targets.h"
#include "platform/x11/XcbReply.h"

#include <QCoreApplication>
#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
#include <QPointer>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <xcb/res.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

namespace velmo {

namespace {

    Q_LOGGING_CATEGORY(lcPasteboard, "app.velmo.platform.pasteboard")

    using Clock = std::chrono::steady_clock;

    // Data above this size is handed over in pieces (INCR) of kChunk bytes.
    constexpr qsizetype kIncrThreshold = 1 << 20;
    constexpr qsizetype kChunk = 256 * 1024;
    // A read stops here: one byte over the largest amount any caller keeps, so the caller's own limit trips.
    constexpr qsizetype kMaxRead = 33'554'433;
    // The first look at a reply reads this much: most values arrive whole in it.
    constexpr qsizetype kHeadRead = 64 * 1024;
    // Targets beyond this many are ignored: no owner offers that many real formats.
    constexpr int kMaxTargets = 1024;
    // How often a wait for the owner looks whether the reader was told to stop.
    constexpr int kStopSliceMs = 50;

    QList<xcb_atom_t> internAll(xcb_connection_t* conn, const QList<QByteArray>& names)
    {
        QList<xcb_intern_atom_cookie_t> cookies;
        for (const QByteArray& name : names)
            cookies.append(xcb_intern_atom(conn, 0, uint16_t(name.size()), name.constData()));
        QList<xcb_atom_t> atoms;
        for (auto cookie : cookies) {
            const XcbReply reply(conn, cookie, xcb_intern_atom_reply);
            atoms.append(reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE));
        }
        return atoms;
    }

    xcb_window_t makeWindow(xcb_connection_t* conn, uint32_t eventMask)
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn)).data;
        const xcb_window_t window = xcb_generate_id(conn);
        xcb_create_window(conn, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
            XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &eventMask);
        return window;
    }

    // The process of the client that made `window`: the server's own record (X-Resource), else the window's
    // _NET_WM_PID. 0 when neither tells.
    qint64 pidOfWindowClient(xcb_connection_t* conn, xcb_window_t window, xcb_atom_t wmPid)
    {
        xcb_res_client_id_spec_t spec { window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID };
        const XcbReply ids(conn, xcb_res_query_client_ids(conn, 1, &spec), xcb_res_query_client_ids_reply);
        if (ids) {
            for (auto it = xcb_res_query_client_ids_ids_iterator(ids.get()); it.rem;
                 xcb_res_client_id_value_next(&it)) {
                if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID)
                    && xcb_res_client_id_value_value_length(it.data) >= 1)
                    return qint64(*xcb_res_client_id_value_value(it.data));
            }
        }
        const XcbReply prop(
            conn, xcb_get_property(conn, 0, window, wmPid, XCB_ATOM_CARDINAL, 0, 1), xcb_get_property_reply);
        if (prop && prop->format == 32 && xcb_get_property_value_length(prop.get()) >= 4)
            return qint64(*static_cast<uint32_t*>(xcb_get_property_value(prop.get())));
        if (ids.error() || prop.error())
            qCDebug(lcPasteboard) << "the reader's window went before its process was known";
        return 0;
    }

    // What the program currently offers on the selection.
    struct Offer {
        struct Source {
            int item = 0;
            QString type;
            QByteArray target;
            bool uriList = false;
        };
        QList<PasteboardItem> items;
        QHash<xcb_atom_t, Source> byTarget;
        QList<xcb_atom_t> targets;
        Pasteboard::ReadHandler onRead;

        // The data of one type of one item, and whether its read is to be reported (promised, or set at once
        // and watched).
        std::pair<std::optional<QByteArray>, bool> dataOf(int item, const QString& type) const
        {
            const PasteboardItem& it = items[item];
            for (const Representation& rep : it.representations)
                if (rep.type == type)
                    return { rep.data, it.reportedTypes.contains(type) };
            if (it.promisedTypes.contains(type) && it.provider)
                return { it.provider(type), true };
            if (it.promisedTypes.contains(type))
                return { QByteArray(), true };
            return { std::nullopt, false };
        }
    };

    struct Transfer {
        xcb_window_t requestor;
        xcb_atom_t property;
        xcb_atom_t type;
        QByteArray data;
        qsizetype offset = 0;
        Clock::time_point deadline;
        QList<PasteboardRead> reads;
        Pasteboard::ReadHandler onRead;
        bool finished = false;
    };

} // namespace

struct X11Pasteboard::State {
    xcb_connection_t* conn = nullptr;
    xcb_window_t window = 0;
    QByteArray display;
    std::chrono::milliseconds timeout;
    std::chrono::milliseconds copyTimeout;
    uint8_t xfixesEvent = 0;
    xcb_atom_t clipboard = 0, targets = 0, timestamp = 0, incr = 0, atom = 0, integer = 0, wmPid = 0, utf8 = 0,
               text = 0, fence = 0;

    std::atomic<qint64> changeCount { 1 };
    std::atomic<bool> quit { false };
    UniqueFd wakeFd;
    std::thread thread;
    QPointer<HandOffPoint> gui; // reports are delivered on its thread
    X11Pasteboard* board = nullptr; // outlives `gui`
    std::atomic<bool> announcing { false };

    // The offer and the count of our own ownership changes not yet seen come and go together: a foreign
    // owner change seen between the two would otherwise drop an offer we are about to serve.
    QMutex mutex;
    std::shared_ptr<const Offer> offer;
    int pendingOwn = 0;
    std::atomic<xcb_timestamp_t> ownedSince { 0 };

    std::vector<Transfer> transfers; // the event thread's only

    // Fences of read handles: a handle sends a numbered message to the event thread's window and waits until
    // the event thread took it, and with it every owner change the server made before.
    std::atomic<quint64> fenceTickets { 0 };
    // Transfers the read handles left unfinished. Each one moves every handle made afterwards to a property name
    // never used before: the owner still waits to send its next piece on the old one, and the server hands the
    // window id of a closed handle's connection to the next client, so a later handle on the old name could take
    // those pieces for its own answer.
    std::atomic<quint64> abandonedTransfers { 0 };
    std::mutex fenceMutex;
    std::condition_variable fenceTaken;
    QSet<quint64> takenFences;

    ~State()
    {
        if (conn)
            xcb_disconnect(conn);
    }

    void wake()
    {
        const uint64_t one = 1;
        [[maybe_unused]] const auto n = ::write(wakeFd.get(), &one, sizeof one);
    }

    void run();
    void handle(xcb_generic_event_t* event);
    void serve(const xcb_selection_request_event_t& request);
    void continueTransfer(const xcb_property_notify_event_t& notify);
    void report(const QList<PasteboardRead>& reads, const Pasteboard::ReadHandler& onRead);
    void announce();
    void notify(const xcb_selection_request_event_t& request, xcb_atom_t property);
};

void X11Pasteboard::State::run()
{
    ::pthread_setname_np(::pthread_self(), "velmo-clipboard");
    const int xfd = xcb_get_file_descriptor(conn);
    while (!quit.load()) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(conn)) {
            handle(event);
            std::free(event);
        }
        if (xcb_connection_has_error(conn)) {
            qCWarning(lcPasteboard) << "the X connection of the pasteboard broke";
            return;
        }
        const auto now = Clock::now();
        std::erase_if(transfers, [now](const Transfer& t) { return t.finished || t.deadline < now; });
        xcb_flush(conn);
        pollfd fds[2] = { { xfd, POLLIN, 0 }, { wakeFd.get(), POLLIN, 0 } };
        ::poll(fds, 2, transfers.empty() ? -1 : 250);
        if (fds[1].revents & POLLIN) {
            uint64_t value;
            [[maybe_unused]] const auto n = ::read(wakeFd.get(), &value, sizeof value);
        }
    }
}

void X11Pasteboard::State::handle(xcb_generic_event_t* event)
{
    const uint8_t type = event->response_type & 0x7f;
    if (type == 0) {
        // A request that failed: most often a reader's window that went while we answered it.
        const auto* error = reinterpret_cast<xcb_generic_error_t*>(event);
        qCDebug(lcPasteboard) << "X error" << error->error_code << "for request" << error->major_code;
        if (error->error_code == XCB_WINDOW)
            std::erase_if(transfers, [error](const Transfer& t) { return t.requestor == error->resource_id; });
    } else if (type == xfixesEvent + XCB_XFIXES_SELECTION_NOTIFY) {
        const auto* e = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(event);
        if (e->selection != clipboard)
            return;
        QMutexLocker lock(&mutex);
        if (e->owner == window) {
            ownedSince.store(e->selection_timestamp);
            --pendingOwn;
        } else if (pendingOwn <= 0) {
            // A new owner (or none). An event older than our own pending ownership is not counted: the
            // program's write already moved the count past it.
            ++changeCount;
            offer.reset();
            announce();
        }
    } else if (type == XCB_SELECTION_REQUEST) {
        serve(*reinterpret_cast<xcb_selection_request_event_t*>(event));
    } else if (type == XCB_PROPERTY_NOTIFY) {
        continueTransfer(*reinterpret_cast<xcb_property_notify_event_t*>(event));
    } else if (type == XCB_CLIENT_MESSAGE) {
        const auto* m = reinterpret_cast<xcb_client_message_event_t*>(event);
        if (m->window != window || m->type != fence || m->format != 32)
            return;
        const quint64 ticket = quint64(m->data.data32[0]) | (quint64(m->data.data32[1]) << 32);
        {
            std::lock_guard lock(fenceMutex);
            takenFences.insert(ticket);
        }
        fenceTaken.notify_all();
    }
}

void X11Pasteboard::State::notify(const xcb_selection_request_event_t& request, xcb_atom_t property)
{
    xcb_selection_notify_event_t reply {};
    reply.response_type = XCB_SELECTION_NOTIFY;
    reply.time = request.time;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.property = property;
    xcb_send_event(conn, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&reply));
    xcb_flush(conn);
}

void X11Pasteboard::State::serve(const xcb_selection_request_event_t& request)
{
    std::shared_ptr<const Offer> current;
    {
        QMutexLocker lock(&mutex);
        current = offer;
    }
    const xcb_atom_t property = request.property == XCB_ATOM_NONE ? request.target : request.property;
    if (!current || request.selection != clipboard || request.owner != window) {
        notify(request, XCB_ATOM_NONE);
        return;
    }
    if (request.target == targets) {
        QList<xcb_atom_t> list = current->targets;
        list.append(targets);
        list.append(timestamp);
        xcb_change_property(conn, XCB_PROP_MODE_REPLACE, request.requestor, property, atom, 32, uint32_t(list.size()),
            list.constData());
        notify(request, property);
        return;
    }
    if (request.target == timestamp) {
        const uint32_t time = ownedSince.load();
        xcb_change_property(conn, XCB_PROP_MODE_REPLACE, request.requestor, property, integer, 32, 1, &time);
        notify(request, property);
        return;
    }
    const auto source = current->byTarget.constFind(request.target);
    if (source == current->byTarget.constEnd()) {
        notify(request, XCB_ATOM_NONE);
        return;
    }
    QByteArray data;
    QList<PasteboardRead> reads;
    if (source->uriList) {
        QList<QByteArray> uris;
        for (int i = 0; i < current->items.size(); ++i) {
            for (const char* t : { "public.file-url", "public.url" }) {
                const auto [bytes, reported] = current->dataOf(i, QString::fromLatin1(t));
                if (!bytes)
                    continue;
                if (!bytes->isEmpty())
                    uris.append(*bytes);
                if (reported)
                    reads.append({ i, QString::fromLatin1(t), 0 });
                break;
            }
        }
        data = uris.join("\r\n");
        // The file managers' own lists (GNOME's, and MATE's, which Caja alone reads) start with the operation.
        if (source->target == X11Targets::gnomeCopiedFiles || source->target == X11Targets::mateCopiedFiles)
            data = "copy\n" + uris.join('\n');
    } else {
        const auto [bytes, reported] = current->dataOf(source->item, source->type);
        data = X11Targets::fromTypeData(source->target, bytes.value_or(QByteArray()));
        if (reported)
            reads.append({ source->item, source->type, 0 });
    }
    if (!reads.isEmpty() && current->onRead) {
        const qint64 pid = pidOfWindowClient(conn, request.requestor, wmPid);
        for (PasteboardRead& read : reads)
            read.readerPid = pid;
    }
    const xcb_atom_t replyType = request.target == text ? utf8 : request.target;
    // A property that cannot be set (the reader's window went, a bad property name) refuses the request: no
    // data moved, so no read is reported.
    const auto placed = [this](xcb_void_cookie_t cookie) {
        xcb_generic_error_t* error = xcb_request_check(conn, cookie);
        if (!error)
            return true;
        qCDebug(lcPasteboard) << "X error" << error->error_code << "while answering a reader";
        std::free(error);
        return false;
    };
    if (data.size() > kIncrThreshold) {
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(conn, request.requestor, XCB_CW_EVENT_MASK, &mask);
        const uint32_t size = uint32_t(data.size());
        if (!placed(xcb_change_property_checked(
                conn, XCB_PROP_MODE_REPLACE, request.requestor, property, incr, 32, 1, &size))) {
            notify(request, XCB_ATOM_NONE);
            return;
        }
        // Reported once the last piece has been taken.
        transfers.push_back(Transfer {
            request.requestor, property, replyType, data, 0, Clock::now() + timeout, reads, current->onRead });
        notify(request, property);
        return;
    }
    if (!placed(xcb_change_property_checked(conn, XCB_PROP_MODE_REPLACE, request.requestor, property, replyType, 8,
            uint32_t(data.size()), data.constData()))) {
        notify(request, XCB_ATOM_NONE);
        return;
    }
    notify(request, property);
    report(reads, current->onRead);
}

void X11Pasteboard::State::continueTransfer(const xcb_property_notify_event_t& event)
{
    if (event.state != XCB_PROPERTY_DELETE)
        return;
    for (Transfer& t : transfers) {
        if (t.finished || t.requestor != event.window || t.property != event.atom)
            continue;
        const qsizetype length = std::min(kChunk, t.data.size() - t.offset);
        xcb_change_property(conn, XCB_PROP_MODE_REPLACE, t.requestor, t.property, t.type, 8, uint32_t(length),
            t.data.constData() + t.offset);
        t.offset += length;
        t.deadline = Clock::now() + timeout;
        if (length == 0) { // the empty piece ends the transfer
            t.finished = true;
            const uint32_t none = 0;
            xcb_change_window_attributes(conn, t.requestor, XCB_CW_EVENT_MASK, &none);
            report(t.reads, t.onRead);
        }
        xcb_flush(conn);
        return;
    }
}

void X11Pasteboard::State::report(const QList<PasteboardRead>& reads, const Pasteboard::ReadHandler& onRead)
{
    if (reads.isEmpty() || !onRead || !gui)
        return;
    gui->post([reads, onRead] {
        for (const PasteboardRead& read : reads)
            onRead(read);
    });
}

void X11Pasteboard::State::announce()
{
    // One announcement in flight at a time: a burst of owner changes is told once, with the newest count.
    if (!gui || announcing.exchange(true))
        return;
    gui->post([this] {
        announcing = false;
        Q_EMIT board->changeCountChanged(changeCount.load());
    });
}

// A read handle: its own connection and window; every request, one handed over in pieces included, ends within
// one time-out.
class X11PasteboardContents final : public PasteboardContents {
public:
    X11PasteboardContents(std::shared_ptr<X11Pasteboard::State> state, std::stop_token stop)
        : m_state(std::move(state))
        , m_stop(std::move(stop))
        , m_copyDeadline(Clock::now() + m_state->copyTimeout)
    {
        m_conn = xcb_connect(m_state->display.isEmpty() ? nullptr : m_state->display.constData(), nullptr);
        if (xcb_connection_has_error(m_conn)) {
            m_failed = true;
            return;
        }
        const auto atoms = internAll(m_conn,
            { "CLIPBOARD", "TARGETS", "INCR", propertyName(m_state->abandonedTransfers.load()), "UTF8_STRING" });
        m_clipboard = atoms[0];
        m_targets = atoms[1];
        m_incr = atoms[2];
        m_property = atoms[3];
        m_utf8 = atoms[4];
        m_window = makeWindow(m_conn, XCB_EVENT_MASK_PROPERTY_CHANGE);
        xcb_flush(m_conn);
    }
    ~X11PasteboardContents() override
    {
        if (m_window)
            xcb_destroy_window(m_conn, m_window);
        xcb_disconnect(m_conn);
    }

    // The count once the event thread has taken every owner change made before this call: contents this handle
    // read from a newer owner than its count's never pass for the older change.
    qint64 changeCount() override
    {
        fence();
        return m_state->changeCount.load();
    }
    bool failed() const override { return m_failed; }
    bool expired() const override { return m_expired; }
    QStringList lost() const override { return m_lost; }

    std::optional<QList<QStringList>> items() override
    {
        if (m_items)
            return m_items;
        xcb_atom_t replyType = 0;
        const auto list = convert(m_targets, replyType);
        if (!list || list->size() % 4 != 0)
            return std::nullopt;
        QList<xcb_atom_t> atoms;
        QSet<xcb_atom_t> seen;
        const auto* raw = reinterpret_cast<const xcb_atom_t*>(list->constData());
        for (qsizetype i = 0; i < list->size() / 4 && atoms.size() < kMaxTargets; ++i)
            if (raw[i] != XCB_ATOM_NONE && !seen.contains(raw[i])) {
                seen.insert(raw[i]);
                atoms.append(raw[i]);
            }
        QList<xcb_get_atom_name_cookie_t> cookies;
        for (xcb_atom_t a : atoms)
            cookies.append(xcb_get_atom_name(m_conn, a));
        QStringList types;
        QList<QByteArray> fileLists;
        bool kdeHint = false;
        for (qsizetype i = 0; i < atoms.size(); ++i) {
            const XcbReply name(m_conn, cookies[i], xcb_get_atom_name_reply);
            if (!name)
                continue;
            const QByteArray target(xcb_get_atom_name_name(name.get()), xcb_get_atom_name_name_length(name.get()));
            m_atoms.insert(target, atoms[i]);
            if (X11Targets::fileListTargets().contains(target))
                fileLists.append(target);
            if (target == X11Targets::kdePasswordHint)
                kdeHint = true;
            const QString type = X11Targets::typeForTarget(target);
            if (type.isEmpty())
                continue;
            if (!types.contains(type))
                types.append(type);
            m_targetsOf[type].append(target);
        }
        bool marked = std::any_of(types.begin(), types.end(),
            [](const QString& t) { return t.startsWith(QLatin1String("org.nspasteboard.")); });
        if (kdeHint) {
            xcb_atom_t ignored = 0;
            const xcb_atom_t hintTarget = m_atoms.value(X11Targets::kdePasswordHint);
            const auto hint = convert(hintTarget, ignored);
            // A hint that does not come in time counts as given: a slow owner never gets a password kept.
            if ((hint && hint->trimmed() == "secret") || m_lostTargets.contains(hintTarget)) {
                types.append(QStringLiteral("org.nspasteboard.ConcealedType"));
                marked = true;
            }
        }
        QList<QStringList> items { types };
        if (!marked) {
            // The first list that names any file speaks; the file managers' own lists stand in for an empty
            // or missing URI list.
            for (const QByteArray& target : X11Targets::fileListTargets()) {
                if (!fileLists.contains(target) || m_failed)
                    continue;
                xcb_atom_t ignored = 0;
                if (const auto data = convert(m_atoms.value(target), ignored))
                    m_uris = X11Targets::parseFileList(target, *data);
                if (!m_uris.isEmpty())
                    break;
            }
            for (qsizetype i = 0; i < m_uris.size(); ++i) {
                const QString type = uriType(m_uris[i]);
                if (i == 0) {
                    if (!items[0].contains(type))
                        items[0].append(type);
                } else {
                    items.append({ type });
                }
            }
        }
        if (m_failed)
            return std::nullopt;
        if (items.size() == 1 && items[0].isEmpty())
            return QList<QStringList> {};
        m_items = items;
        return items;
    }

    std::optional<QByteArray> data(int item, const QString& type) override
    {
        return read(item, type, { kMaxRead, false }).bytes;
    }

    BoundedData dataWithin(int item, const QString& type, qsizetype limit) override
    {
        return read(item, type, { std::clamp<qsizetype>(limit, 0, kMaxRead), true });
    }

private:
    // How much one read may bring back: at most `limit` bytes; over it, a refusing read fetches nothing more
    // and answers "too large", a truncating one keeps the first bytes (enough for the caller's limit to trip).
    struct Bound {
        qsizetype limit;
        bool refuse;
    };

    BoundedData read(int item, const QString& type, Bound bound)
    {
        if (!m_items && !items())
            return {};
        if (item < 0 || item >= m_items->size())
            return {};
        if (item < m_uris.size() && uriType(m_uris[item]) == type) {
            if (bound.refuse && m_uris[item].size() > bound.limit)
                return { std::nullopt, true };
            return { m_uris[item], false };
        }
        if (item > 0)
            return {};
        const QList<QByteArray> offered = m_targetsOf.value(type);
        QList<QByteArray> order = X11Targets::targetsForType(type);
        for (const QByteArray& target : offered)
            if (!order.contains(target))
                order.append(target);
        for (const QByteArray& target : order) {
            if (!offered.contains(target))
                continue;
            xcb_atom_t replyType = 0;
            bool tooLarge = false;
            auto bytes = convert(m_atoms.value(target), replyType, bound, &tooLarge);
            if (m_failed)
                return {};
            if (tooLarge)
                return { std::nullopt, true }; // the other targets of this type hold the same data
            if (!bytes)
                continue;
            if (target == "TEXT") { // may come as COMPOUND_TEXT, which the program does not decode
                if (replyType == m_utf8)
                    return { bytes, false };
                if (replyType == XCB_ATOM_STRING)
                    return { X11Targets::toTypeData("STRING", *bytes), false };
                continue;
            }
            return { X11Targets::toTypeData(target, *bytes), false };
        }
        return {};
    }

    static QString uriType(const QByteArray& uri)
    {
        return uri.startsWith("file:") ? QStringLiteral("public.file-url") : QStringLiteral("public.url");
    }

    // Waits for the next event matching `match`, until the deadline; none on time-out or a broken connection.
    template <typename Match> xcb_generic_event_t* waitFor(Clock::time_point deadline, Match match)
    {
        const int fd = xcb_get_file_descriptor(m_conn);
        while (true) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_conn)) {
                if (match(event))
                    return event;
                std::free(event);
            }
            if (xcb_connection_has_error(m_conn))
                return nullptr;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return nullptr;
            if (m_stop.stop_requested())
                return nullptr;
            // In short slices, so that a stop is seen soon.
            pollfd pfd { fd, POLLIN, 0 };
            ::poll(&pfd, 1, int(std::min<qint64>(left, kStopSliceMs)));
        }
    }

    std::optional<QByteArray> convert(
        xcb_atom_t target, xcb_atom_t& replyType, Bound bound = { kMaxRead, false }, bool* tooLarge = nullptr)
    {
        if (m_failed || m_expired || target == XCB_ATOM_NONE || m_lostTargets.contains(target))
            return std::nullopt;
        if (m_stop.stop_requested()) {
            m_failed = true; // the program is quitting: the copy is dropped, quietly
            return std::nullopt;
        }
        const Clock::time_point now = Clock::now();
        if (now >= m_copyDeadline) {
            qCInfo(lcPasteboard) << "a copy took longer to read than it may; it keeps what was read";
            m_expired = true;
            return std::nullopt;
        }
        // One deadline for the whole read, pieces included: an owner that hands over a piece just inside each
        // time-out would otherwise hold the reader for as long as it likes. Never past the copy's own deadline.
        const Clock::time_point deadline = std::min(now + m_state->timeout, m_copyDeadline);
        xcb_delete_property(m_conn, m_window, m_property);
        xcb_convert_selection(m_conn, m_window, m_clipboard, target, m_property, XCB_CURRENT_TIME);
        xcb_flush(m_conn);
        const xcb_atom_t property = m_property;
        XcbReply notified(reinterpret_cast<xcb_selection_notify_event_t*>(
            waitFor(deadline, [this, target, property](xcb_generic_event_t* e) {
                if ((e->response_type & 0x7f) != XCB_SELECTION_NOTIFY)
                    return false;
                // A late answer to a request given up on names another property, or another target.
                const auto* n = reinterpret_cast<xcb_selection_notify_event_t*>(e);
                return n->requestor == m_window && n->target == target
                    && (n->property == property || n->property == XCB_ATOM_NONE);
            })));
        if (!notified) {
            lose(target);
            return std::nullopt;
        }
        if (notified->property == XCB_ATOM_NONE)
            return std::nullopt; // the owner refused this target
        // A first look tells the type and the whole size, and brings a small value in one round trip.
        const XcbReply head(m_conn,
            xcb_get_property(m_conn, 0, m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY, 0, kHeadRead / 4),
            xcb_get_property_reply);
        if (!head)
            return std::nullopt;
        replyType = head->type;
        const auto over = [&](qsizetype size) {
            if (!bound.refuse || size <= bound.limit)
                return false;
            if (tooLarge)
                *tooLarge = true;
            return true;
        };
        if (head->type != m_incr) {
            const qsizetype size = xcb_get_property_value_length(head.get()) + qsizetype(head->bytes_after);
            if (over(size)) {
                xcb_delete_property(m_conn, m_window, m_property);
                return std::nullopt;
            }
            if (head->bytes_after == 0) {
                xcb_delete_property(m_conn, m_window, m_property);
                return bytesOf(head.get());
            }
            const qsizetype wanted = std::min(size, bound.limit);
            const XcbReply reply(m_conn,
                xcb_get_property(
                    m_conn, 1, m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY, 0, uint32_t(wanted / 4 + 1)),
                xcb_get_property_reply);
            if (!reply)
                return std::nullopt;
            return bytesOf(reply.get());
        }
        // An incremental transfer announces its size (at least the size to come) before any piece moves.
        qsizetype announced = 0;
        if (xcb_get_property_value_length(head.get()) >= 4)
            announced = qsizetype(*static_cast<const uint32_t*>(xcb_get_property_value(head.get())));
        if (over(announced)) {
            abandonTransfer();
            return std::nullopt;
        }
        // Pieces follow once the announcement is deleted, each announced by a new value of the property; an
        // empty piece ends them.
        QByteArray data;
        data.reserve(std::min(announced, bound.limit));
        xcb_delete_property(m_conn, m_window, m_property);
        xcb_flush(m_conn);
        while (true) {
            XcbReply event(waitFor(deadline, [this](xcb_generic_event_t* e) {
                if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                    return false;
                const auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e);
                return p->window == m_window && p->atom == m_property && p->state == XCB_PROPERTY_NEW_VALUE;
            }));
            if (!event) {
                lose(target); // the owner died, stalled or dribbled past the deadline
                return std::nullopt;
            }
            const XcbReply piece(m_conn,
                xcb_get_property(m_conn, 1, m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY, 0, kMaxRead / 4 + 1),
                xcb_get_property_reply);
            if (!piece) {
                fail();
                return std::nullopt;
            }
            replyType = piece->type;
            const int length = xcb_get_property_value_length(piece.get());
            if (length <= 0) {
                data.squeeze();
                return data;
            }
            if (over(data.size() + length)) {
                abandonTransfer(); // the announcement was short: the rest is not fetched
                return std::nullopt;
            }
            data.append(static_cast<const char*>(xcb_get_property_value(piece.get())), length);
            if (!bound.refuse && data.size() >= bound.limit) {
                abandonTransfer(); // over every limit: the rest is not fetched
                return data;
            }
        }
    }

    // Waits (at most the time-out) until the event thread has taken a message sent now to its window. Events
    // reach a client in the order the server made them, so by then it has counted every owner change made before,
    // the one of an owner this handle has just read from included.
    void fence()
    {
        if (xcb_connection_has_error(m_conn))
            return;
        const quint64 ticket = ++m_state->fenceTickets;
        xcb_client_message_event_t message {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = m_state->window;
        message.type = m_state->fence;
        message.data.data32[0] = uint32_t(ticket);
        message.data.data32[1] = uint32_t(ticket >> 32);
        xcb_send_event(m_conn, 0, m_state->window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(m_conn);
        std::unique_lock lock(m_state->fenceMutex);
        if (!m_state->fenceTaken.wait_for(lock, m_state->timeout, [&] { return m_state->takenFences.remove(ticket); }))
            qCWarning(lcPasteboard) << "the pasteboard's event thread did not answer in time";
    }

    // Leaves an incremental transfer where it stands: the owner waits for a deletion that never comes (and
    // gives up on its own time-out), and later reads, of this handle and of every handle made after, use a fresh
    // property, so no late piece can mix into them.
    void abandonTransfer()
    {
        m_property = internAll(m_conn, { propertyName(++m_state->abandonedTransfers) }).value(0, m_property);
    }

    // The property answers arrive in, after `abandoned` transfers left unfinished.
    static QByteArray propertyName(quint64 abandoned)
    {
        return abandoned == 0 ? QByteArray("VELMO_SELECTION") : "VELMO_SELECTION_" + QByteArray::number(abandoned);
    }

    static QByteArray bytesOf(xcb_get_property_reply_t* reply)
    {
        const int length = xcb_get_property_value_length(reply);
        return QByteArray(static_cast<const char*>(xcb_get_property_value(reply)), std::max(0, length));
    }

    void fail()
    {
        if (!m_failed)
            qCWarning(lcPasteboard) << "the clipboard could not be read any further";
        m_failed = true;
    }

    // The owner did not hand `target` over in time: that one representation is lost, not the copy. A late
    // answer must not mix into later reads, so they use a fresh property; the target is not asked again; the
    // other targets are asked until the copy's own deadline. Told to stop, or with the connection gone, the read
    // ends instead.
    void lose(xcb_atom_t target)
    {
        if (m_stop.stop_requested() || xcb_connection_has_error(m_conn)) {
            m_failed = true;
            return;
        }
        abandonTransfer();
        m_lostTargets.insert(target);
        const QByteArray name = m_atoms.key(target, target == m_targets ? QByteArray("TARGETS") : QByteArray());
        m_lost.append(QString::fromLatin1(name));
        qCWarning(lcPasteboard) << "the clipboard owner did not hand over" << name
                                << "in time; the copy goes on without it";
        if (Clock::now() >= m_copyDeadline)
            m_expired = true;
    }

    std::shared_ptr<X11Pasteboard::State> m_state;
    std::stop_token m_stop;
    Clock::time_point m_copyDeadline;
    bool m_expired = false;
    QSet<xcb_atom_t> m_lostTargets;
    QStringList m_lost;
    xcb_connection_t* m_conn = nullptr;
    xcb_window_t m_window = 0;
    xcb_atom_t m_clipboard = 0, m_targets = 0, m_incr = 0, m_property = 0, m_utf8 = 0;
    bool m_failed = false;
    std::optional<QList<QStringList>> m_items;
    QHash<QByteArray, xcb_atom_t> m_atoms;
    QHash<QString, QList<QByteArray>> m_targetsOf;
    QList<QByteArray> m_uris;
};

tl::expected<std::unique_ptr<X11Pasteboard>, QString> X11Pasteboard::create(const Options& options)
{
    auto state = std::make_shared<State>();
    state->display = options.display;
    state->timeout = options.requestTimeout;
    state->copyTimeout = options.copyTimeout;
    state->conn = xcb_connect(options.display.isEmpty() ? nullptr : options.display.constData(), nullptr);
    if (xcb_connection_has_error(state->conn))
        return tl::unexpected(QStringLiteral("Cannot connect to the X display."));
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(state->conn, &xcb_xfixes_id);
    if (!xfixes || !xfixes->present)
        return tl::unexpected(QStringLiteral("The X server lacks the XFIXES extension."));
    state->xfixesEvent = xfixes->first_event;
    const XcbReply version(state->conn, xcb_xfixes_query_version(state->conn, 5, 0), xcb_xfixes_query_version_reply);
    const auto atoms = internAll(state->conn,
        { "CLIPBOARD", "TARGETS", "TIMESTAMP", "INCR", "ATOM", "INTEGER", "_NET_WM_PID", "UTF8_STRING", "TEXT",
            "VELMO_FENCE" });
    state->clipboard = atoms[0];
    state->targets = atoms[1];
    state->timestamp = atoms[2];
    state->incr = atoms[3];
    state->atom = atoms[4];
    state->integer = atoms[5];
    state->wmPid = atoms[6];
    state->utf8 = atoms[7];
    state->text = atoms[8];
    state->fence = atoms[9];
    state->window = makeWindow(state->conn, XCB_EVENT_MASK_PROPERTY_CHANGE);
    xcb_xfixes_select_selection_input(state->conn, state->window, state->clipboard,
        XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
            | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    xcb_flush(state->conn);
    state->wakeFd.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    auto* gui = new HandOffPoint;
    state->gui = gui;
    state->thread = std::thread([s = state.get()] { s->run(); });
    auto board = std::unique_ptr<X11Pasteboard>(new X11Pasteboard(state));
    state->board = board.get();
    return board;
}

X11Pasteboard::X11Pasteboard(std::shared_ptr<State> state)
    : m_state(std::move(state))
{
}

X11Pasteboard::~X11Pasteboard()
{
    m_state->quit = true;
    m_state->wake();
    if (m_state->thread.joinable())
        m_state->thread.join();
    delete m_state->gui.data();
}

qint64 X11Pasteboard::changeCount() const { return m_state->changeCount.load(); }

std::unique_ptr<PasteboardContents> X11Pasteboard::open(std::stop_token stop)
{
    return std::make_unique<X11PasteboardContents>(m_state, std::move(stop));
}

bool X11Pasteboard::write(const QList<PasteboardItem>& items, QObject* context, ReadHandler onRead)
{
    State& s = *m_state;
    auto offer = std::make_shared<Offer>();
    offer->items = items;
    if (onRead && context) {
        // Reports reach the GUI thread through `gui`; the receiver is asked there whether it still lives.
        offer->onRead
            = [receiver = QPointer<QObject>(context), onRead = std::move(onRead)](const PasteboardRead& read) {
                  if (receiver)
                      onRead(read);
              };
    }
    QList<QByteArray> targetNames;
    QList<Offer::Source> sources;
    bool hasFiles = false;
    bool hasUrls = false;
    QSet<QString> typesSeen;
    for (int i = 0; i < items.size(); ++i) {
        QStringList types;
        for (const Representation& rep : items[i].representations)
            types.append(rep.type);
        types.append(items[i].promisedTypes);
        for (const QString& type : types) {
            if (type == QLatin1String("public.file-url") || type == QLatin1String("public.url")) {
                (type == QLatin1String("public.file-url") ? hasFiles : hasUrls) = true;
                continue;
            }
            if (typesSeen.contains(type))
                continue; // the first item offering a type speaks for it
            typesSeen.insert(type);
            for (const QByteArray& target : X11Targets::targetsForType(type)) {
                if (X11Targets::isMetaTarget(target) || targetNames.contains(target))
                    continue;
                targetNames.append(target);
                sources.append({ i, type, target, false });
            }
        }
    }
    if (hasFiles || hasUrls) {
        targetNames.append(X11Targets::uriList);
        sources.append({ 0, QString(), X11Targets::uriList, true });
    }
    if (hasFiles) {
        for (const char* list : { X11Targets::gnomeCopiedFiles, X11Targets::mateCopiedFiles }) {
            targetNames.append(list);
            sources.append({ 0, QString(), list, true });
        }
    }
    const QList<xcb_atom_t> atoms = internAll(s.conn, targetNames);
    for (qsizetype i = 0; i < atoms.size(); ++i) {
        if (atoms[i] == XCB_ATOM_NONE)
            continue;
        offer->byTarget.insert(atoms[i], sources[i]);
        offer->targets.append(atoms[i]);
    }
    {
        QMutexLocker lock(&s.mutex);
        s.offer = offer;
        ++s.pendingOwn;
        ++s.changeCount;
    }
    s.announce();
    xcb_set_selection_owner(s.conn, s.window, s.clipboard, XCB_CURRENT_TIME);
    const XcbReply owner(s.conn, xcb_get_selection_owner(s.conn, s.clipboard), xcb_get_selection_owner_reply);
    // Replies read here may have queued events for the pasteboard's thread: let it look.
    s.wake();
    return owner && owner->owner == s.window;
}

} // namespace velmo
