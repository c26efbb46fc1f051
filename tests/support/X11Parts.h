#pragma once

#include "platform/x11/X11AccessibilityTrust.h"
#include "platform/x11/X11KeyPoster.h"
#include "platform/x11/X11KeyStream.h"
#include "platform/x11/X11Pasteboard.h"
#include "platform/x11/X11SyntheticKeys.h"

#include <QString>
#include <chrono>
#include <memory>

namespace velmo::test {

// The real X11 clipboard, key stream, key poster and accessibility trust, all on one X server: the test's own or a
// private one. The keys the poster sends are known to the stream as the program's own.
struct X11Parts {
    // Connects each part to `display` (empty: $DISPLAY); answers what failed, or nothing.
    QString connect(const QByteArray& display = {})
    {
        auto b = X11Pasteboard::create({ display, std::chrono::milliseconds(2000) });
        if (!b)
            return QStringLiteral("the pasteboard: ") + b.error();
        board = std::move(*b);
        auto p = X11KeyPoster::create(ownKeys, display);
        if (!p)
            return QStringLiteral("the key poster: ") + p.error();
        poster = std::move(*p);
        auto s = X11KeyStream::create(ownKeys, display);
        if (!s)
            return QStringLiteral("the key stream: ") + s.error();
        keys = std::move(*s);
        trust = std::make_unique<X11AccessibilityTrust>(display);
        return {};
    }

    std::shared_ptr<X11SyntheticKeys> ownKeys = std::make_shared<X11SyntheticKeys>();
    std::unique_ptr<X11Pasteboard> board;
    std::unique_ptr<X11KeyPoster> poster;
    std::unique_ptr<X11KeyStream> keys;
    std::unique_ptr<X11AccessibilityTrust> trust;
};

} // namespace velmo::test
