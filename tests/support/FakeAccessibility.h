#pragma once

#include "platform/AccessibilityTrust.h"

#include <optional>

namespace velmo::test {

// Trust as the test sets it; counts how often the program asked the user for it and read it again. With
// `onReread` set, trust changes only when it is read again, as on X11 (with `fixed` set too).
class FakeAccessibility : public AccessibilityTrust {
public:
    bool isTrusted() override { return trusted; }
    bool requestTrust() override
    {
        ++requests;
        return trusted;
    }
    bool reread() override
    {
        ++rereads;
        if (onReread)
            trusted = *onReread;
        return trusted;
    }
    bool fixedWhileRunning() const override { return fixed; }

    bool trusted = true;
    int requests = 0;
    int rereads = 0;
    std::optional<bool> onReread;
    bool fixed = false;
};

} // namespace velmo::test
