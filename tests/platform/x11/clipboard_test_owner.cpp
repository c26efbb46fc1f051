// A misbehaving CLIPBOARD owner for tests. Modes:
//   hang          takes the selection and never answers a request
//   die-mid-incr  offers image/png, starts handing it over in pieces, then exits after the first piece
//   many-targets  answers TARGETS with 5000 targets and refuses every conversion
// Prints "ready" once it owns the selection.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

static xcb_atom_t atom(xcb_connection_t* c, const std::string& name)
{
    auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.c_str()), nullptr);
    const xcb_atom_t a = r ? r->atom : 0;
    std::free(r);
    return a;
}

static void notify(xcb_connection_t* c, const xcb_selection_request_event_t* r, xcb_atom_t property)
{
    xcb_selection_notify_event_t n {};
    n.response_type = XCB_SELECTION_NOTIFY;
    n.time = r->time;
    n.requestor = r->requestor;
    n.selection = r->selection;
    n.target = r->target;
    n.property = property;
    xcb_send_event(c, 0, r->requestor, 0, reinterpret_cast<const char*>(&n));
    xcb_flush(c);
}

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "hang";
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t w = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
        XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t clipboard = atom(c, "CLIPBOARD"), targets = atom(c, "TARGETS"), png = atom(c, "image/png"),
                     incr = atom(c, "INCR");
    std::vector<xcb_atom_t> many;
    if (mode == "many-targets")
        for (int i = 0; i < 5000; ++i)
            many.push_back(atom(c, "com.example.target" + std::to_string(i)));
    xcb_set_selection_owner(c, w, clipboard, XCB_CURRENT_TIME);
    xcb_flush(c);
    std::printf("ready\n");
    std::fflush(stdout);
    while (xcb_generic_event_t* e = xcb_wait_for_event(c)) {
        if ((e->response_type & 0x7f) == XCB_SELECTION_REQUEST && mode != "hang") {
            auto* r = reinterpret_cast<xcb_selection_request_event_t*>(e);
            if (r->target == targets) {
                std::vector<xcb_atom_t> list = mode == "many-targets" ? many : std::vector<xcb_atom_t> { targets, png };
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, r->property, XCB_ATOM_ATOM, 32,
                    uint32_t(list.size()), list.data());
                notify(c, r, r->property);
            } else if (r->target == png && mode == "die-mid-incr") {
                const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
                xcb_change_window_attributes(c, r->requestor, XCB_CW_EVENT_MASK, &mask);
                const uint32_t size = 4 << 20;
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, r->property, incr, 32, 1, &size);
                notify(c, r, r->property);
                // Wait for the reader to take the announcement, hand over one piece, then die.
                while (xcb_generic_event_t* p = xcb_wait_for_event(c)) {
                    const bool deleted = (p->response_type & 0x7f) == XCB_PROPERTY_NOTIFY
                        && reinterpret_cast<xcb_property_notify_event_t*>(p)->state == XCB_PROPERTY_DELETE;
                    std::free(p);
                    if (deleted)
                        break;
                }
                std::vector<char> piece(65536, 'x');
                xcb_change_property(
                    c, XCB_PROP_MODE_REPLACE, r->requestor, r->property, png, 8, uint32_t(piece.size()), piece.data());
                xcb_flush(c);
                _exit(0);
            } else {
                notify(c, r, XCB_ATOM_NONE);
            }
        }
        std::free(e);
    }
    return 0;
}
