#pragma once

#include "capture/CaptureGate.h"

#include <functional>

namespace velmo::test {

// A capture gate that lets every copy through, or answers with `answer` when a test sets one.
class FakeCaptureGate final : public CaptureGate {
public:
    bool canCapture() const override { return !answer || answer(); }
    std::function<bool()> answer;
};

} // namespace velmo::test
