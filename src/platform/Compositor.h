#pragma once

class QWindow;

namespace velmo {

// What the desktop's compositing manager offers: whether one runs (blends windows with what lies behind them),
// whether it blurs behind a window on request, and that request. GUI thread.
class Compositor {
public:
    virtual ~Compositor() = default;

    virtual bool compositing() const = 0;
    virtual bool blurOffered() const = 0;
    // Asks for the blur behind `window`; false where no compositing manager runs or it offers no blur.
    virtual bool requestBlurBehind(QWindow* window) const = 0;
};

} // namespace velmo
