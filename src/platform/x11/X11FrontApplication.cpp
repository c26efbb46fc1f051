/*
 * Follows the active-window property of the root on a private xcb connection and turns the window
 * it names into an application. A readable socket or a posted call runs readEvents(), which
 * empties the queue, calls frontmost() once if the property changed, and emits
 * didActivateApplication() when the answer differs from m_lastFront. Waiting for a reply can move
 * events into xcb's queue, so frontmost() and activeWindow() post a drain through drainSoon().
 * serverTime() consumes events itself and hands on a change it meets in m_activeChangeSeen.
 */
#include "platform/x11/X11FrontApplication.h"

#include "platform/freedesktop/DesktopEntries.h"
#include "platform/x11/XcbReply.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <utility>
#include <xcb/xcb.h>

namespace velmo {

namespace {
    Q_LOGGING_CATEGORY(lcFront, "app.velmo.platform.front")
}

struct X11FrontApplication::Connection {
    xcb_connection_t* conn = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t activeWindow = 0, wmPid = 0, gtkAppId = 0, utf8 = 0, netWmName = 0, stamp = 0;
    // An unmapped window of our own whose property changes tell the server's time.
    xcb_window_t clock = 0;

    ~Connection()
    {
        // xcb_connect() returns an object even when it fails, and that one must be released as
        // well.
        if (conn)
            xcb_disconnect(conn);
    }

    // The window may go at any moment (the active one most of all, or one `_NET_ACTIVE_WINDOW` still names
    // after it went): its failure is an empty value, and a window that is gone is no fault worth a word.
    QByteArray property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type, uint32_t longs = 1024) const
    {
        // Lengths are in 4-byte units: 1 reads a window or process ID, 256 up to 1024 bytes. An
        // absent property comes back as a reply of length zero, so callers see it as empty, just
        // like a failure.
        const XcbReply reply(conn, xcb_get_property(conn, 0, window, name, type, 0, longs), xcb_get_property_reply);
        if (!reply) {
            if (reply.error() && reply.error() != XCB_WINDOW)
                qCDebug(lcFront) << "a property of window" << window << "could not be read: X error" << reply.error();
            return {};
        }
        return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
            std::max(0, xcb_get_property_value_length(reply.get())));
    }
};

tl::expected<std::unique_ptr<X11FrontApplication>, QString> X11FrontApplication::create(const QByteArray& display)
{
    auto x = std::make_unique<Connection>();
    x->conn = xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr);
    if (xcb_connection_has_error(x->conn))
        return tl::unexpected(QStringLiteral("Cannot connect to the X display."));
    x->root = xcb_setup_roots_iterator(xcb_get_setup(x->conn)).data->root;
    // The order must match that of the slots below, as the replies are stored by index.
    const char* names[] = { "_NET_ACTIVE_WINDOW", "_NET_WM_PID", "_GTK_APPLICATION_ID", "UTF8_STRING", "_NET_WM_NAME",
        "_VELMO_TIME_STAMP" };
    constexpr int count = int(std::size(names));
    xcb_intern_atom_cookie_t cookies[count];
    // All requests go out before the first reply is awaited, so the six names cost one round trip
    // instead of six.
    for (int i = 0; i < count; ++i)
        cookies[i] = xcb_intern_atom(x->conn, 0, uint16_t(qstrlen(names[i])), names[i]);
    xcb_atom_t* slots[] = { &x->activeWindow, &x->wmPid, &x->gtkAppId, &x->utf8, &x->netWmName, &x->stamp };
    for (int i = 0; i < count; ++i) {
        const XcbReply reply(x->conn, cookies[i], xcb_intern_atom_reply);
        *slots[i] = reply ? reply->atom : 0;
    }
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Without this mask the server would send no PropertyNotify for the root, and readEvents()
    // would not learn of an activation.
    xcb_change_window_attributes(x->conn, x->root, XCB_CW_EVENT_MASK, &mask);
    x->clock = xcb_generate_id(x->conn);
    // Never mapped, so nothing shows on screen; the mask makes the server report changes to its
    // properties, which serverTime() waits for.
    xcb_create_window(x->conn, XCB_COPY_FROM_PARENT, x->clock, x->root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
        XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x->conn);
    return std::unique_ptr<X11FrontApplication>(new X11FrontApplication(std::move(x)));
}

X11FrontApplication::X11FrontApplication(std::unique_ptr<Connection> connection)
    : m_x(std::move(connection))
    , m_entries(std::make_unique<DesktopEntries>())
{
    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_x->conn), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11FrontApplication::readEvents);
    // The application in front at the start is taken as known, so it is not announced as an
    // activation.
    m_lastFront = frontmost();
}

X11FrontApplication::~X11FrontApplication() = default;

std::optional<RunningApplication> X11FrontApplication::frontmost()
{
    // Waiting for the replies below reads the connection: activations that arrived meanwhile now sit in
    // xcb's queue, where the socket notifier never sees them. They are looked at once this call returns.
    drainSoon();
    const QByteArray active = m_x->property(m_x->root, m_x->activeWindow, XCB_ATOM_WINDOW, 1);
    if (active.size() < 4)
        return std::nullopt;
    const xcb_window_t window = *reinterpret_cast<const uint32_t*>(active.constData());
    if (window == XCB_WINDOW_NONE)
        return std::nullopt;
    const QByteArray pidBytes = m_x->property(window, m_x->wmPid, XCB_ATOM_CARDINAL, 1);
    const qint64 pid = pidBytes.size() >= 4 ? qint64(*reinterpret_cast<const uint32_t*>(pidBytes.constData())) : 0;
    // WM_CLASS holds two strings that each end in a null byte, so a window of instance term and
    // class Term splits into term, Term and an empty third part, which is ignored.
    const QList<QByteArray> wmClass = m_x->property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256).split('\0');
    const QString instance = wmClass.size() > 0 ? QString::fromLocal8Bit(wmClass[0]) : QString();
    const QString klass = wmClass.size() > 1 ? QString::fromLocal8Bit(wmClass[1]) : QString();
    const QString gtkId = QString::fromUtf8(m_x->property(window, m_x->gtkAppId, m_x->utf8, 256));
    // The link cannot be read for some processes, such as another user's; exe is then empty and
    // the lookup has only the other names to go by.
    const QString exe = pid > 0 ? QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() : QString();
    RunningApplication app;
    app.pid = pid;
    if (const auto entry = m_entries->resolve(gtkId, instance, klass, QFileInfo(exe).fileName())) {
        app.identifier = entry->id;
        app.name = entry->name;
    } else {
        // Without a desktop entry the window class serves as the identifier, else the instance,
        // and the name below repeats it.
        app.identifier = klass.isEmpty() ? instance : klass;
    }
    if (app.name.isEmpty())
        app.name = app.identifier;
    if (app.identifier.isEmpty() && pid == 0)
        return std::nullopt;
    return app;
}

bool X11FrontApplication::isRunning(const RunningApplication& app)
{
    if (app.pid <= 0)
        return false;
    // Signal 0 is not delivered but tests that the process exists; EPERM means that it does, but
    // that we may not signal it.
    return ::kill(pid_t(app.pid), 0) == 0 || errno == EPERM;
}

X11FrontApplication::WindowId X11FrontApplication::activeWindow()
{
    drainSoon();
    const QByteArray active = m_x->property(m_x->root, m_x->activeWindow, XCB_ATOM_WINDOW, 1);
    return active.size() >= 4 ? *reinterpret_cast<const uint32_t*>(active.constData()) : 0;
}

bool X11FrontApplication::activate(WindowId window)
{
    if (window == 0 || window > UINT32_MAX)
        return false;
    // Source 2 (a pager) with the server's current time: window managers let a pager's request through
    // their focus-stealing prevention, which would hold back an application's request with an old time.
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window);
    message.type = m_x->activeWindow;
    message.data.data32[0] = 2;
    message.data.data32[1] = serverTime();
    message.data.data32[2] = 0;
    // The window manager holds the substructure redirect on the root, so this mask is what makes
    // the message reach it.
    xcb_send_event(m_x->conn, 0, m_x->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char*>(&message));
    // True tells that the request went out, not that the window manager obeyed it.
    return xcb_flush(m_x->conn) > 0;
}

uint32_t X11FrontApplication::serverTime()
{
    // Appending zero bytes leaves the property as it is, yet the server still sends a
    // PropertyNotify with its time.
    xcb_change_property(m_x->conn, XCB_PROP_MODE_APPEND, m_x->clock, m_x->stamp, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(m_x->conn);
    // The server answers at once; other events met on the way are noted for readEvents.
    while (xcb_generic_event_t* event = xcb_wait_for_event(m_x->conn)) {
        std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            continue;
        const auto* e = reinterpret_cast<xcb_property_notify_event_t*>(event);
        if (e->window == m_x->clock && e->atom == m_x->stamp)
            return e->time;
        if (e->window == m_x->root && e->atom == m_x->activeWindow) {
            m_activeChangeSeen = true;
            drainSoon();
        }
    }
    return XCB_CURRENT_TIME; // the connection broke
}

void X11FrontApplication::drainSoon()
{
    // One pending pass empties the whole queue, so further calls before it runs would add nothing.
    if (m_drainPosted)
        return;
    m_drainPosted = true;
    // Queued, so that the caller finishes first; a direct call from frontmost() could recurse
    // through readEvents().
    QMetaObject::invokeMethod(this, &X11FrontApplication::readEvents, Qt::QueuedConnection);
}

void X11FrontApplication::readEvents()
{
    // Cleared first, so that frontmost() below can post another pass for the events its own waits
    // bring in. That pass stops at the activeChanged test when no new change came.
    m_drainPosted = false;
    bool activeChanged = std::exchange(m_activeChangeSeen, false);
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_x->conn)) {
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            const auto* e = reinterpret_cast<xcb_property_notify_event_t*>(event);
            activeChanged = activeChanged || (e->window == m_x->root && e->atom == m_x->activeWindow);
        }
        std::free(event);
    }
    if (!activeChanged)
        return;
    const auto front = frontmost();
    // An empty answer is stored without a signal, so going from one application to no window and
    // back announces that application again.
    if (!front || front == m_lastFront) {
        m_lastFront = front;
        return;
    }
    m_lastFront = front;
    Q_EMIT didActivateApplication(*front);
}

} // namespace velmo
