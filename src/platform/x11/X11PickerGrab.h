#pragma once

#include "platform/PickerGrab.h"

namespace velmo {

// The colour picker's grabs on the program's own X connection (Qt's): override-redirect overlays, keyboard
// and pointer grabs with owner events, a round trip as the flush. GUI thread.
class X11PickerGrab final : public PickerGrab {
public:
    bool available() const override;
    bool makeOverlay(quintptr window) override;
    void flush() override;
    Outcome grabInput(quintptr window) override;
    void releaseInput() override;

private:
    bool m_held = false;
};

} // namespace velmo
