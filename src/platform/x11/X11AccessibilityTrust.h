#pragma once

#include "platform/AccessibilityTrust.h"

#include <QByteArray>
#include <QStringList>
#include <functional>

namespace velmo {

// Trust means the X server offers synthetic keys (XTEST) and the session's key stream (RECORD); asked of
// the server at start and again by reread(), and fixed while the server runs. There is no system prompt: the
// owner's onExplain shows the in-app explanation, once per run however often trust is asked for. GUI thread.
class X11AccessibilityTrust final : public AccessibilityTrust {
public:
    explicit X11AccessibilityTrust(const QByteArray& display = {});

    bool isTrusted() override { return m_trusted; }
    bool requestTrust() override;
    bool reread() override;
    // A running X server never gains or loses an extension.
    bool fixedWhileRunning() const override { return true; }

    // The extensions the server lacks, of "XTEST" and "RECORD"; all of them when the server could not be asked.
    const QStringList& missingExtensions() const { return m_missing; }

    std::function<void()> onExplain;

private:
    QByteArray m_display;
    bool m_trusted = false;
    bool m_explained = false;
    QStringList m_missing;
};

} // namespace velmo
