/*
 * Adds or removes EWMH states on one window by two routes in a row: it rewrites the window's own
 * properties, then sends client messages to the root window so that a window manager already
 * handling the window acts on them. apply() and clear() differ in one flag handed to change(),
 * which does the work and keeps nothing between calls. The order is read, merge, write, request,
 * flush; a failed read ends it with false before anything is written.
 */
#include "platform/x11/X11WindowStates.h"

#include <QGuiApplication>
#include <QList>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace velmo {

namespace {
    // Waits for a round trip to the server. The 0 is only_if_exists, so a name the server doesn't
    // know yet is made into an atom; XCB_ATOM_NONE comes back when there is no reply.
    xcb_atom_t intern(xcb_connection_t* conn, const char* name)
    {
        auto cookie = xcb_intern_atom(conn, 0, uint16_t(strlen(name)), name);
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(conn, cookie, nullptr), &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    const char* atomName(WindowStates::State state)
    {
        switch (state) {
        case WindowStates::State::above:
            return "_NET_WM_STATE_ABOVE";
        case WindowStates::State::sticky:
            return "_NET_WM_STATE_STICKY";
        case WindowStates::State::skipTaskbar:
            return "_NET_WM_STATE_SKIP_TASKBAR";
        case WindowStates::State::skipPager:
            return "_NET_WM_STATE_SKIP_PAGER";
        }
        return "";
    }

    // Takes at most five values, which is what a 32-bit client message holds. Slots not given stay
    // zero from the event's initialisation.
    void sendToRoot(xcb_connection_t* conn, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
        std::initializer_list<uint32_t> data)
    {
        xcb_client_message_event_t event {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = type;
        int i = 0;
        for (uint32_t value : data)
            event.data.data32[i++] = value;
        // The window manager is the client that selects substructure redirection on the root, so
        // this mask is what gets the message to it.
        xcb_send_event(conn, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
            reinterpret_cast<const char*>(&event));
    }
} // namespace

bool X11WindowStates::apply(quintptr window, const QList<State>& states) { return change(window, states, true); }

bool X11WindowStates::clear(quintptr window, const QList<State>& states) { return change(window, states, false); }

bool X11WindowStates::change(quintptr window, const QList<State>& states, bool add)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* conn = x11 ? x11->connection() : nullptr;
    if (!conn || window == 0)
        return false;
    const auto id = xcb_window_t(window);
    const xcb_atom_t netState = intern(conn, "_NET_WM_STATE");
    const xcb_atom_t netDesktop = intern(conn, "_NET_WM_DESKTOP");
    const xcb_atom_t atomType = XCB_ATOM_ATOM;

    // Merge into whatever the property holds (the toolkit keeps its own states there too). A window that went
    // meanwhile (a window just closed) is passed over: its error is taken here, never left to the toolkit's
    // connection to warn about.
    QList<xcb_atom_t> atoms;
    {
        // The length counts 32-bit units: up to 1024 atoms are read, and the property is not
        // deleted by the read.
        auto cookie = xcb_get_property(conn, 0, id, netState, atomType, 0, 1024);
        xcb_generic_error_t* error = nullptr;
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(conn, cookie, &error), &std::free);
        if (error) {
            std::free(error);
            return false;
        }
        // A property that was not set yet answers with format 0, which leaves the list empty and
        // is no failure.
        if (reply && reply->format == 32 && reply->type == atomType) {
            const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
            const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
            for (int i = 0; i < count; ++i)
                atoms.append(values[i]);
        }
    }
    // Holds the states asked for, even those already in the property. With ABOVE set and ABOVE and
    // STICKY applied, the property gains one atom, but the window manager is asked for both.
    QList<xcb_atom_t> wanted;
    for (State state : states) {
        const xcb_atom_t a = intern(conn, atomName(state));
        wanted.append(a);
        if (!add)
            atoms.removeAll(a);
        else if (!atoms.contains(a))
            atoms.append(a);
    }
    // Checked, so that a window going in between ends here too.
    std::free(xcb_request_check(conn,
        xcb_change_property_checked(
            conn, XCB_PROP_MODE_REPLACE, id, netState, atomType, 32, uint32_t(atoms.size()), atoms.constData())));
    const bool sticky = add && states.contains(State::sticky);
    const uint32_t allDesktops = 0xFFFFFFFF;
    if (sticky)
        std::free(xcb_request_check(conn,
            xcb_change_property_checked(
                conn, XCB_PROP_MODE_REPLACE, id, netDesktop, XCB_ATOM_CARDINAL, 32, 1, &allDesktops)));

    // A mapped window belongs to the window manager: ask it.
    const xcb_window_t root = [&] {
        // The root is asked for because it depends on the screen the window is on. A window gone
        // by now gives XCB_WINDOW_NONE, and the messages are left out.
        auto cookie = xcb_query_tree(conn, id);
        xcb_generic_error_t* error = nullptr;
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> reply(
            xcb_query_tree_reply(conn, cookie, &error), &std::free);
        std::free(error);
        return reply ? reply->root : xcb_window_t(XCB_WINDOW_NONE);
    }();
    if (root != XCB_WINDOW_NONE) {
        // _NET_WM_STATE_ADD or _NET_WM_STATE_REMOVE, two states a message.
        const uint32_t action = add ? 1 : 0;
        constexpr uint32_t fromApplication = 1;
        // Three states make two messages: the first carries states 0 and 1, the second state 2 and
        // a 0 for no second state.
        for (qsizetype i = 0; i < wanted.size(); i += 2)
            sendToRoot(conn, root, id, netState,
                { action, wanted.at(i), i + 1 < wanted.size() ? wanted.at(i + 1) : 0u, fromApplication, 0 });
        if (sticky)
            sendToRoot(conn, root, id, netDesktop, { allDesktops, fromApplication, 0, 0, 0 });
    }
    // Sent events wait in xcb's output buffer, so without the flush the requests could stay there
    // until something else writes.
    xcb_flush(conn);
    return true;
}

} // namespace velmo
