#pragma once

#include "platform/AccessibilityTrust.h"

namespace velmo::test {

// Trust as the test sets it; counts how often the program asked the user for it.
class FakeAccessibility : public AccessibilityTrust {
public:
    bool isTrusted() override { return trusted; }
    bool requestTrust() override
    {
        ++requests;
        return trusted;
    }

    bool trusted = true;
    int requests = 0;
};

} // namespace velmo::test
