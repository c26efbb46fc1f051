#pragma once

#include "platform/AccessibilityTrust.h"

#include <QByteArray>
#include <functional>

namespace velmo {

// Trust means the X server offers synthetic keys (XTEST) and the session's key stream (RECORD); asked of
// the server once. There is no system prompt: the owner's onExplain shows the in-app explanation. GUI thread.
class X11AccessibilityTrust final : public AccessibilityTrust {
public:
    explicit X11AccessibilityTrust(const QByteArray& display = {});

    bool isTrusted() override { return m_trusted; }
    bool requestTrust() override;

    std::function<void()> onExplain;

private:
    bool m_trusted = false;
};

} // namespace velmo
