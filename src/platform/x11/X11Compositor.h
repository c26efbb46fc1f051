#pragma once

#include "platform/Compositor.h"

namespace velmo {

// The compositing manager of the X display the program's windows are on: one runs when it owns the selection
// _NET_WM_CM_S<screen>; it offers blur when the window manager lists KWin's blur-behind property among those it
// supports, and a window asks for it by setting that property. Without an X display nothing is offered. GUI thread.
class X11Compositor final : public Compositor {
public:
    bool compositing() const override;
    bool blurOffered() const override;
    bool requestBlurBehind(QWindow* window) const override;
};

} // namespace velmo
