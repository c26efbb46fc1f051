#pragma once

namespace velmo {

// The clipboard monitor's question before each read: may a copy be captured now? Answered by the owner of
// the monitor; a copy held back is looked at again later. GUI thread.
class CaptureGate {
public:
    virtual ~CaptureGate() = default;
    virtual bool canCapture() const = 0;
};

} // namespace velmo
