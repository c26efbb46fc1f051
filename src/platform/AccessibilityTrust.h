#pragma once

namespace velmo {

// Whether the program may watch the session's keys and post synthetic ones. GUI thread.
class AccessibilityTrust {
public:
    virtual ~AccessibilityTrust() = default;

    // Tests only; never asks the user anything.
    virtual bool isTrusted() = 0;
    // Where the user turns on something that needs trust: answers isTrusted() and, when not trusted, has the
    // program explain to the user what is missing (there is no system prompt to show).
    virtual bool requestTrust() = 0;
    // Reads trust again, for the places that explain it each time they are shown; answers isTrusted().
    virtual bool reread() { return isTrusted(); }
    // Whether trust stays as it is for as long as the program runs, so that nothing need look at it again on
    // a timer.
    virtual bool fixedWhileRunning() const { return false; }
};

} // namespace velmo
