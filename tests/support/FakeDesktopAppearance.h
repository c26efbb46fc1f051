#pragma once

#include "platform/DesktopAppearance.h"

namespace velmo::test {

// A desktop whose scheme and accessibility choices the test sets; every change is announced.
class FakeDesktopAppearance final : public DesktopAppearance {
public:
    std::optional<ColorScheme> colorScheme() const override { return m_scheme; }
    bool reduceMotion() const override { return m_reduceMotion; }
    bool increaseContrast() const override { return m_contrast; }
    bool reduceTransparency() const override { return m_transparency; }
    bool compositing() const override { return m_compositing.value_or(!m_transparency); }

    void setColorScheme(std::optional<ColorScheme> scheme)
    {
        m_scheme = scheme;
        Q_EMIT changed();
    }
    void setReduceMotion(bool on)
    {
        m_reduceMotion = on;
        Q_EMIT changed();
    }
    void setIncreaseContrast(bool on)
    {
        m_contrast = on;
        Q_EMIT changed();
    }
    void setReduceTransparency(bool on)
    {
        m_transparency = on;
        Q_EMIT changed();
    }

    // Whether a compositing manager runs; by default whenever transparency is not reduced.
    void setCompositing(std::optional<bool> on)
    {
        m_compositing = on;
        Q_EMIT changed();
    }

private:
    std::optional<ColorScheme> m_scheme;
    std::optional<bool> m_compositing;
    bool m_reduceMotion = false;
    bool m_contrast = false;
    bool m_transparency = false;
};

} // namespace velmo::test
