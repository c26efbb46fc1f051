/*
 * Keeps the living traps in one process-wide list; the first trap installs the Xlib handler and
 * the last one to go puts the old handler back. An error looks for its trap from the newest to the
 * oldest, by display and request serial, and goes to the earlier handler when none fits.
 */
#include "platform/x11/X11ErrorTrap.h"

#include <QLoggingCategory>
#include <mutex>
#include <vector>

#include <X11/Xlib.h>

namespace velmo {

namespace {
    Q_LOGGING_CATEGORY(lcXErrors, "app.velmo.platform.x11")

    // Xlib's error handler is one for the whole process: the traps share it.
    std::mutex s_mutex;
    std::vector<X11ErrorTrap*> s_traps;
    XErrorHandler s_previous = nullptr;
} // namespace

bool X11ErrorTrap::take(Display* display, unsigned long serial, int code, int request)
{
    std::lock_guard lock(s_mutex);
    for (auto it = s_traps.rbegin(); it != s_traps.rend(); ++it) {
        X11ErrorTrap* trap = *it;
        // A trap whose first serial is 120 takes the error of request 120 but leaves that of 119
        // to an older trap or the previous handler.
        if (trap->m_display == display && serial >= trap->m_firstSerial) {
            // Only the first error is kept, as later ones often follow from it, but those are
            // swallowed too.
            if (trap->m_error == 0) {
                trap->m_error = code;
                trap->m_request = request;
            }
            return true;
        }
    }
    return false;
}

X11ErrorTrap::X11ErrorTrap(Display* display, const char* what)
    : m_display(display)
    , m_what(what)
    , m_firstSerial(NextRequest(display))
{
    std::lock_guard lock(s_mutex);
    if (s_traps.empty()) {
        s_previous = XSetErrorHandler([](Display* d, XErrorEvent* event) {
            if (take(d, event->serial, event->error_code, event->request_code))
                return 0;
            XErrorHandler previous = nullptr;
            {
                std::lock_guard handlerLock(s_mutex);
                previous = s_previous;
            }
            return previous ? previous(d, event) : 0;
        });
    }
    s_traps.push_back(this);
}

X11ErrorTrap::~X11ErrorTrap()
{
    // Comes before the lock: the wait can run the handler, whose take() locks the same mutex and
    // would deadlock. It also brings in late errors while the trap is still listed.
    XSync(m_display, False);
    {
        std::lock_guard lock(s_mutex);
        std::erase(s_traps, this);
        if (s_traps.empty()) {
            XSetErrorHandler(s_previous);
            s_previous = nullptr;
        }
    }
    if (m_error != 0 && !m_told && !(m_goneWindowsExpected && m_error == BadWindow))
        qCInfo(lcXErrors, "%s: X error %d (request %d)", m_what, m_error, m_request);
}

int X11ErrorTrap::sync()
{
    XSync(m_display, False);
    return error();
}

int X11ErrorTrap::error() const
{
    std::lock_guard lock(s_mutex);
    // An error the caller has asked for is not logged again by the destructor.
    m_told = true;
    return m_error;
}

} // namespace velmo
