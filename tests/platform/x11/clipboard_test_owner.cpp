// A CLIPBOARD owner for tests, standing in for applications the tests do not need. Modes:
//   hang          takes the selection and never answers a request
//   die-mid-incr  offers image/png, starts handing it over in pieces, then exits after the first piece
//   dribble       offers image/png and hands it over in pieces of 1 KiB, each 350 ms after the reader took the
//                 one before (inside a 500 ms time-out, never within it all): 12 pieces, then the end
//   many-targets  answers TARGETS with 5000 targets and refuses every conversion
//   offer T1 F1 [T2 F2 ...]
//                 offers exactly the targets T1, T2, ... (in that order) with the bytes of the files F1, F2, ...,
//                 as a file manager or a browser offers its copy; the file name "@one-time-key" serves a new
//                 key at each request ("key-1", "key-2", ...), as the desktop portal's transfer targets do
//   slow-offer LOG MS_PER_MIB T1 F1 [T2 F2 ...]
//                 like offer, but as a browser serves a copied picture: every request of a target costs a fresh
//                 encoding, here a wait of MS_PER_MIB milliseconds per MiB of its bytes before they are handed
//                 over (more than 256 KiB in pieces, announced with their size, each piece when the reader took
//                 the one before, several transfers at once, as toolkits do); the name of every requested target
//                 but TARGETS is appended to the file LOG, one a line
//   late T MS T1 F1 [T2 F2 ...]
//                 like offer, but a request of target T is answered MS milliseconds after it came, the owner doing
//                 nothing else meanwhile (as a browser encodes a large picture on its one thread); the others at once
//   slow-targets N MS
//                 offers UTF8_STRING and N - 1 application formats (com.example.slow.1, ...), and answers each
//                 request but TARGETS MS milliseconds after it came, printing "asked" when it came
//   flap N        takes the selection N times in quick succession (answering UTF8_STRING "foreign" while it
//                 owns it), prints "done", then keeps answering
// Prints "ready" once it owns the selection.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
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

static std::string fileBytes(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Answers one request from `offered` (TARGETS included), or refuses it.
static void answer(xcb_connection_t* c, const xcb_selection_request_event_t* r, xcb_atom_t targets,
    const std::vector<std::pair<xcb_atom_t, std::string>>& offered)
{
    const xcb_atom_t property = r->property == XCB_ATOM_NONE ? r->target : r->property;
    if (r->target == targets) {
        std::vector<xcb_atom_t> list { targets };
        for (const auto& [target, bytes] : offered)
            list.push_back(target);
        xcb_change_property(
            c, XCB_PROP_MODE_REPLACE, r->requestor, property, XCB_ATOM_ATOM, 32, uint32_t(list.size()), list.data());
        notify(c, r, property);
        return;
    }
    static int keysHandedOut = 0;
    for (const auto& [target, stored] : offered) {
        if (target == r->target) {
            const std::string bytes = stored == "@one-time-key" ? "key-" + std::to_string(++keysHandedOut) : stored;
            xcb_change_property(
                c, XCB_PROP_MODE_REPLACE, r->requestor, property, target, 8, uint32_t(bytes.size()), bytes.data());
            notify(c, r, property);
            return;
        }
    }
    notify(c, r, XCB_ATOM_NONE);
}

// Pieces of a slow owner's incremental transfers.
static constexpr size_t kSlowPiece = 256 * 1024;

// Notes a request of `target` in the file `logPath` and waits as long as encoding its bytes anew would take.
static void logAndWait(xcb_connection_t* c, xcb_atom_t target, const std::string& logPath, double msPerMiB,
    const std::vector<std::pair<xcb_atom_t, std::string>>& offered)
{
    auto* name = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, target), nullptr);
    if (name) {
        std::ofstream(logPath, std::ios::app)
            << std::string(xcb_get_atom_name_name(name), size_t(xcb_get_atom_name_name_length(name))) << "\n";
        std::free(name);
    }
    // The time an owner takes to encode its bytes anew, in real time, is what the slow mode stands for: it stays.
    for (const auto& [offeredTarget, bytes] : offered)
        if (offeredTarget == target)
            std::this_thread::sleep_for(
                std::chrono::microseconds(int64_t(msPerMiB * 1000.0 * double(bytes.size()) / (1 << 20))));
}

// Announces an incremental transfer of `size` bytes and watches the requestor's property for deletions.
static void startIncr(xcb_connection_t* c, const xcb_selection_request_event_t* r, xcb_atom_t incr, uint32_t size)
{
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, r->requestor, XCB_CW_EVENT_MASK, &mask);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, r->property, incr, 32, 1, &size);
    notify(c, r, r->property);
}

// Waits until the reader deleted the transfer's property (took the piece before); false when the connection
// ends first. Other events meanwhile are dropped: the owner serves one reader at a time.
static bool waitForDeletion(xcb_connection_t* c, const xcb_selection_request_event_t* r)
{
    while (xcb_generic_event_t* p = xcb_wait_for_event(c)) {
        const auto* n = reinterpret_cast<xcb_property_notify_event_t*>(p);
        const bool deleted = (p->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && n->window == r->requestor
            && n->atom == r->property && n->state == XCB_PROPERTY_DELETE;
        std::free(p);
        if (deleted)
            return true;
    }
    return false;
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
    std::vector<std::pair<xcb_atom_t, std::string>> offered;
    const bool slow = mode == "slow-offer";
    const std::string requestLog = slow && argc > 2 ? argv[2] : "";
    const double msPerMiB = slow && argc > 3 ? std::atof(argv[3]) : 0;
    const bool late = mode == "late";
    const xcb_atom_t lateTarget = late && argc > 2 ? atom(c, argv[2]) : xcb_atom_t(XCB_ATOM_NONE);
    const int lateMs = late && argc > 3 ? std::atoi(argv[3]) : 0;
    if (mode == "offer" || slow || late)
        for (int i = slow || late ? 4 : 2; i + 1 < argc; i += 2)
            offered.emplace_back(atom(c, argv[i]),
                std::string(argv[i + 1]) == "@one-time-key" ? "@one-time-key" : fileBytes(argv[i + 1]));
    if (mode == "flap")
        offered.emplace_back(atom(c, "UTF8_STRING"), "foreign");
    const bool slowTargets = mode == "slow-targets";
    const int answerMs = slowTargets && argc > 3 ? std::atoi(argv[3]) : 0;
    if (slowTargets) {
        offered.emplace_back(atom(c, "UTF8_STRING"), "a slow owner's text");
        for (int i = 1; i < (argc > 2 ? std::atoi(argv[2]) : 60); ++i)
            offered.emplace_back(atom(c, "com.example.slow." + std::to_string(i)), "format " + std::to_string(i));
    }
    if (mode == "flap") {
        const int times = argc > 2 ? std::atoi(argv[2]) : 100;
        std::printf("ready\n");
        std::fflush(stdout);
        for (int i = 0; i < times; ++i) {
            xcb_set_selection_owner(c, w, clipboard, XCB_CURRENT_TIME);
            xcb_flush(c);
            while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
                if ((e->response_type & 0x7f) == XCB_SELECTION_REQUEST)
                    answer(c, reinterpret_cast<xcb_selection_request_event_t*>(e), targets, offered);
                std::free(e);
            }
            // Uneven gaps between the ownership changes of the flood, as real clients make them: this sleep stays.
            std::this_thread::sleep_for(std::chrono::microseconds(100 * (i % 7)));
        }
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // all taken before "done"
        std::printf("done\n");
        std::fflush(stdout);
    }
    std::vector<xcb_atom_t> many;
    if (mode == "many-targets")
        for (int i = 0; i < 5000; ++i)
            many.push_back(atom(c, "com.example.target" + std::to_string(i)));
    if (mode != "flap") {
        xcb_set_selection_owner(c, w, clipboard, XCB_CURRENT_TIME);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // owned before "ready"
        std::printf("ready\n");
        std::fflush(stdout);
    }
    // Transfers in pieces under way in slow-offer mode. One a reader abandoned stays until the owner exits, waiting
    // for the deletion of its window's property, as toolkits keep theirs until their own time-out.
    struct PiecedTransfer {
        xcb_window_t requestor;
        xcb_atom_t property;
        xcb_atom_t type;
        const std::string* bytes;
        size_t offset;
    };
    std::vector<PiecedTransfer> transfers;
    while (xcb_generic_event_t* e = xcb_wait_for_event(c)) {
        if ((e->response_type & 0x7f) == XCB_SELECTION_REQUEST && slow) {
            auto* r = reinterpret_cast<xcb_selection_request_event_t*>(e);
            const std::string* bytes = nullptr;
            for (const auto& [target, stored] : offered)
                if (target == r->target && r->target != targets)
                    bytes = &stored;
            if (r->target != targets)
                logAndWait(c, r->target, requestLog, msPerMiB, offered);
            if (bytes && bytes->size() > kSlowPiece && r->property != XCB_ATOM_NONE) {
                startIncr(c, r, incr, uint32_t(bytes->size()));
                transfers.push_back({ r->requestor, r->property, r->target, bytes, 0 });
            } else {
                answer(c, r, targets, offered);
            }
        } else if ((e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && slow) {
            const auto* n = reinterpret_cast<xcb_property_notify_event_t*>(e);
            for (auto it = transfers.begin(); it != transfers.end(); ++it) {
                if (n->state != XCB_PROPERTY_DELETE || it->requestor != n->window || it->property != n->atom)
                    continue;
                // The reader took the piece before: the next one, or the empty piece that ends the transfer.
                const size_t size = std::min(kSlowPiece, it->bytes->size() - it->offset);
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, it->requestor, it->property, it->type, 8, uint32_t(size),
                    it->bytes->data() + it->offset);
                xcb_flush(c);
                it->offset += size;
                if (size == 0)
                    transfers.erase(it);
                break;
            }
        } else if ((e->response_type & 0x7f) == XCB_SELECTION_REQUEST && slowTargets) {
            auto* r = reinterpret_cast<xcb_selection_request_event_t*>(e);
            if (r->target != targets) {
                std::printf("asked\n");
                std::fflush(stdout);
                // Each answer just inside the reader's time-out per request, as a slow owner gives it: it stays.
                std::this_thread::sleep_for(std::chrono::milliseconds(answerMs));
            }
            answer(c, r, targets, offered);
        } else if ((e->response_type & 0x7f) == XCB_SELECTION_REQUEST && late) {
            auto* r = reinterpret_cast<xcb_selection_request_event_t*>(e);
            // The late answer takes the time it stands for, in real time: this sleep stays.
            if (r->target == lateTarget)
                std::this_thread::sleep_for(std::chrono::milliseconds(lateMs));
            answer(c, r, targets, offered);
        } else if ((e->response_type & 0x7f) == XCB_SELECTION_REQUEST && (mode == "offer" || mode == "flap")) {
            answer(c, reinterpret_cast<xcb_selection_request_event_t*>(e), targets, offered);
        } else if ((e->response_type & 0x7f) == XCB_SELECTION_REQUEST && mode != "hang") {
            auto* r = reinterpret_cast<xcb_selection_request_event_t*>(e);
            if (r->target == targets) {
                std::vector<xcb_atom_t> list = mode == "many-targets" ? many : std::vector<xcb_atom_t> { targets, png };
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, r->property, XCB_ATOM_ATOM, 32,
                    uint32_t(list.size()), list.data());
                notify(c, r, r->property);
            } else if (r->target == png && mode == "die-mid-incr") {
                startIncr(c, r, incr, 4 << 20);
                // Wait for the reader to take the announcement, hand over one piece, then die.
                waitForDeletion(c, r);
                std::vector<char> piece(65536, 'x');
                xcb_change_property(
                    c, XCB_PROP_MODE_REPLACE, r->requestor, r->property, png, 8, uint32_t(piece.size()), piece.data());
                xcb_flush(c);
                _exit(0);
            } else if (r->target == png && mode == "dribble") {
                constexpr int pieces = 12;
                startIncr(c, r, incr, pieces * 1024);
                std::vector<char> piece(1024, 'd');
                for (int i = 0; i <= pieces; ++i) {
                    if (!waitForDeletion(c, r))
                        break;
                    // Each piece just inside the reader's time-out per piece, as a dribbling owner sends: it stays.
                    std::this_thread::sleep_for(std::chrono::milliseconds(350));
                    // The last, empty piece ends the transfer.
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, r->requestor, r->property, png, 8,
                        i < pieces ? uint32_t(piece.size()) : 0, piece.data());
                    xcb_flush(c);
                }
            } else {
                notify(c, r, XCB_ATOM_NONE);
            }
        }
        std::free(e);
    }
    return 0;
}
