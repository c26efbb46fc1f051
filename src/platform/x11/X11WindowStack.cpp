/*
 * Answers which application's window lies under a point, raises a window or an application, and
 * tells whether Escape is down. create() connects, interns the atoms and finds the Escape key
 * once; the other methods then ask the server afresh on each call, so no window data is cached.
 * windowAt and activateApplication both walk the stacking list from its end, and applicationOf
 * joins window properties, the process's executable and the desktop entries into one identity.
 */
#include "platform/x11/X11WindowStack.h"

#include "platform/freedesktop/DesktopEntries.h"
#include "platform/x11/XcbReply.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRect>
#include <X11/keysym.h>
#include <cstring>
#include <xcb/xcb.h>

namespace velmo {

namespace {
    const char* const kAtomNames[] = { "_NET_CLIENT_LIST_STACKING", "_NET_ACTIVE_WINDOW", "_NET_WM_PID",
        "_GTK_APPLICATION_ID", "UTF8_STRING", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE",
        "_NET_WM_WINDOW_TYPE_DESKTOP", "_NET_WM_WINDOW_TYPE_DOCK" };
    constexpr int kAtomCount = int(sizeof(kAtomNames) / sizeof(kAtomNames[0]));
    // These values index both kAtomNames and Connection::atoms, so the two lists must keep the
    // same order.
    enum Atom { Stacking, Active, Pid, GtkId, Utf8, State, Hidden, Type, TypeDesktop, TypeDock };
} // namespace

struct X11WindowStack::Connection {
    xcb_connection_t* conn = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t atoms[kAtomCount] = {};
    // Zero means that no key gives Escape; X keycodes start at 8, so it cannot clash with a real
    // one.
    xcb_keycode_t escape = 0;

    ~Connection()
    {
        if (conn)
            xcb_disconnect(conn);
    }

    // Any window may go at any moment: a failure is an empty value.
    QByteArray property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type, uint32_t longs = 1024) const
    {
        // The length counts units of four bytes, so the default of 1024 reads up to 4096 bytes. A
        // property that is absent or of another type gives an empty value too.
        const XcbReply reply(conn, xcb_get_property(conn, 0, window, name, type, 0, longs), xcb_get_property_reply);
        if (!reply)
            return {};
        // The bytes are copied because the reply that owns them is freed on return.
        return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
            std::max(0, xcb_get_property_value_length(reply.get())));
    }

    QList<quint32> cardinals(xcb_window_t window, xcb_atom_t name, xcb_atom_t type) const
    {
        // At most 4096 values are read, one per four-byte unit.
        const QByteArray bytes = property(window, name, type, 4096);
        QList<quint32> values(bytes.size() / 4);
        if (!values.isEmpty())
            std::memcpy(values.data(), bytes.constData(), size_t(values.size()) * 4);
        return values;
    }
};

tl::expected<std::unique_ptr<X11WindowStack>, QString> X11WindowStack::create(const QByteArray& display)
{
    auto x = std::make_unique<Connection>();
    x->conn = xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr);
    // xcb_connect returns an object even on failure, and it still has to be disconnected; x does
    // that when it goes out of scope here.
    if (xcb_connection_has_error(x->conn))
        return tl::unexpected(QStringLiteral("Cannot connect to the X display."));
    const xcb_setup_t* setup = xcb_get_setup(x->conn);
    x->root = xcb_setup_roots_iterator(setup).data->root;
    xcb_intern_atom_cookie_t cookies[kAtomCount];
    // All requests go out before the first reply is read, so the whole set costs about one round
    // trip instead of one per atom.
    for (int i = 0; i < kAtomCount; ++i)
        cookies[i] = xcb_intern_atom(x->conn, 0, uint16_t(qstrlen(kAtomNames[i])), kAtomNames[i]);
    for (int i = 0; i < kAtomCount; ++i) {
        const XcbReply reply(x->conn, cookies[i], xcb_intern_atom_reply);
        x->atoms[i] = reply ? reply->atom : 0;
    }
    // The key that gives Escape in the keyboard map.
    const int first = setup->min_keycode, count = setup->max_keycode - setup->min_keycode + 1;
    // Keycodes lie between 8 and 255, so the count is at most 248 and fits the byte.
    const XcbReply map(x->conn, xcb_get_keyboard_mapping(x->conn, xcb_keycode_t(first), uint8_t(count)),
        xcb_get_keyboard_mapping_reply);
    if (map) {
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
        const int per = map->keysyms_per_keycode;
        // Each key has `per` symbols in a row. If the lowest keycode is 8 and Escape is found at k
        // = 1, the keycode is 9. The first matching key wins and ends the outer loop.
        for (int k = 0; k < count && !x->escape; ++k)
            for (int j = 0; j < per; ++j)
                if (syms[k * per + j] == XK_Escape) {
                    x->escape = xcb_keycode_t(first + k);
                    break;
                }
    }
    return std::unique_ptr<X11WindowStack>(new X11WindowStack(std::move(x)));
}

X11WindowStack::X11WindowStack(std::unique_ptr<Connection> connection)
    : m_x(std::move(connection))
    , m_entries(std::make_unique<DesktopEntries>())
{
}

X11WindowStack::~X11WindowStack() = default;

RunningApplication X11WindowStack::applicationOf(quint32 window) const
{
    const auto pids = m_x->cardinals(window, m_x->atoms[Pid], XCB_ATOM_CARDINAL);
    RunningApplication app;
    app.pid = pids.isEmpty() ? 0 : qint64(pids.first());
    // The property holds the instance and the class, each ended by a NUL: "xterm\0XTerm\0" splits
    // into "xterm", "XTerm" and an empty rest. An absent property leaves both names empty.
    const QList<QByteArray> wmClass = m_x->property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256).split('\0');
    const QString instance = wmClass.size() > 0 ? QString::fromLocal8Bit(wmClass[0]) : QString();
    const QString klass = wmClass.size() > 1 ? QString::fromLocal8Bit(wmClass[1]) : QString();
    const QString gtkId = QString::fromUtf8(m_x->property(window, m_x->atoms[GtkId], m_x->atoms[Utf8], 256));
    // The link cannot be read for a process that has gone or that belongs to another user; the
    // executable's name is then empty and the other names must do.
    const QString exe
        = app.pid > 0 ? QFileInfo(QStringLiteral("/proc/%1/exe").arg(app.pid)).symLinkTarget() : QString();
    if (const auto entry = m_entries->resolve(gtkId, instance, klass, QFileInfo(exe).fileName())) {
        app.identifier = entry->id;
        app.name = entry->name;
    } else {
        // With no desktop entry the class serves as the identifier, or the instance if there is no
        // class.
        app.identifier = klass.isEmpty() ? instance : klass;
    }
    if (app.name.isEmpty())
        app.name = app.identifier;
    return app;
}

std::optional<WindowStack::Window> X11WindowStack::windowAt(QPoint global)
{
    const QList<quint32> stack = m_x->cardinals(m_x->root, m_x->atoms[Stacking], XCB_ATOM_WINDOW);
    const qint64 self = QCoreApplication::applicationPid();
    for (qsizetype i = stack.size() - 1; i >= 0; --i) { // the list runs from the bottom to the top
        const xcb_window_t window = stack.at(i);
        const XcbReply attributes(
            m_x->conn, xcb_get_window_attributes(m_x->conn, window), xcb_get_window_attributes_reply);
        // No reply means the window went away after the list was read.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        const auto states = m_x->cardinals(window, m_x->atoms[State], XCB_ATOM_ATOM);
        if (states.contains(m_x->atoms[Hidden]))
            continue;
        const auto types = m_x->cardinals(window, m_x->atoms[Type], XCB_ATOM_ATOM);
        if (types.contains(m_x->atoms[TypeDesktop]) || types.contains(m_x->atoms[TypeDock]))
            continue;
        const XcbReply geometry(m_x->conn, xcb_get_geometry(m_x->conn, window), xcb_get_geometry_reply);
        // A window manager may have put the window inside a frame of its own, and the geometry's
        // position is relative to that parent. Translating the window's corner (0, 0) to the root
        // gives its place on the screen.
        const XcbReply origin(
            m_x->conn, xcb_translate_coordinates(m_x->conn, window, m_x->root, 0, 0), xcb_translate_coordinates_reply);
        if (!geometry || !origin)
            continue;
        const QRect frame(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
        if (!frame.contains(global))
            continue;
        // Looked up only for a window that contains the point, as it takes several requests and a
        // search of the desktop entries.
        RunningApplication app = applicationOf(window);
        // The program's own windows are looked through, so one lying over the point does not hide
        // the application beneath it.
        if (app.pid == self)
            continue;
        // A window that cannot be identified still covers what is below it, so the search ends
        // here instead of naming an application the user does not see at that point.
        if (app.identifier.isEmpty() && app.pid == 0)
            return std::nullopt;
        return Window { window, app };
    }
    return std::nullopt;
}

void X11WindowStack::activate(const Window& window)
{
    xcb_client_message_event_t event {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window.id);
    event.type = m_x->atoms[Active];
    event.data.data32[0] = 2; // the request comes from a pager-like tool, which window managers honour
    event.data.data32[1] = XCB_CURRENT_TIME;
    // Sent to the root window with the substructure masks, which is how the message reaches the
    // window manager.
    xcb_send_event(m_x->conn, 0, m_x->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char*>(&event));
    // There is no reply to wait for, so the buffered request must be pushed out here.
    xcb_flush(m_x->conn);
}

bool X11WindowStack::activateApplication(const RunningApplication& app)
{
    // A pid of zero stands for an unknown process and can match no window.
    if (app.pid <= 0)
        return false;
    const QList<quint32> stack = m_x->cardinals(m_x->root, m_x->atoms[Stacking], XCB_ATOM_WINDOW);
    // The application's topmost window is chosen. Hidden windows are not skipped, unlike in
    // windowAt, so a minimised one can be picked.
    for (qsizetype i = stack.size() - 1; i >= 0; --i) {
        const auto pids = m_x->cardinals(stack.at(i), m_x->atoms[Pid], XCB_ATOM_CARDINAL);
        if (!pids.isEmpty() && qint64(pids.first()) == app.pid) {
            activate(Window { stack.at(i), app });
            // True says that a request was sent, not that the window manager followed it.
            return true;
        }
    }
    return false;
}

bool X11WindowStack::escapeHeld()
{
    if (!m_x->escape)
        return false;
    const XcbReply keys(m_x->conn, xcb_query_keymap(m_x->conn), xcb_query_keymap_reply);
    if (!keys)
        return false;
    // The reply is a bit map with one bit per keycode, eight to a byte: keycode 9 is bit 1 of byte
    // 1.
    return (keys->keys[m_x->escape / 8] >> (m_x->escape % 8)) & 1;
}

} // namespace velmo
