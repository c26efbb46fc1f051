#pragma once

// Xlib's own header defines macros (Bool, Status, ...) that break Qt headers included after it.
typedef struct _XDisplay Display;

namespace velmo {

// Catches the X errors of the requests one Xlib display makes while the trap lives, in place of Xlib's
// default handler (which ends the process), so that a request that may fail (a window that vanished, a
// refused key grab, a refused synthetic key) is reported to its caller. Errors of other displays, or of
// requests made before the trap, go on to the handler that was there before. Traps may nest and live on
// several threads at once; the one made last on a display catches.
class X11ErrorTrap {
public:
    // `what` names the requests in the log when an error is never asked for.
    X11ErrorTrap(Display* display, const char* what);
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

    // Waits for the server's answer to every request made so far; the first error code caught (BadWindow,
    // BadAccess, ...), 0 when none.
    int sync();
    // The first error code caught so far, without waiting.
    int error() const;
    // The requests name windows that may go at any moment (the focus, the active window): a BadWindow
    // error is an answer, never worth a word in the log.
    void passOverGoneWindows() { m_goneWindowsExpected = true; }

private:
    // True when a trap of `display` took the error.
    static bool take(Display* display, unsigned long serial, int code, int request);

    Display* m_display;
    const char* m_what;
    unsigned long m_firstSerial;
    int m_error = 0;
    int m_request = 0;
    mutable bool m_told = false;
    bool m_goneWindowsExpected = false;
};

} // namespace velmo
