#include "platform/x11/X11SyntheticKeys.h"

namespace velmo {

namespace {
    // An own event that has not come back by then never will (the stream was not running).
    constexpr std::chrono::seconds keptFor { 2 };
}

void X11SyntheticKeys::posted(quint32 keycode, bool down)
{
    QMutexLocker lock(&m_mutex);
    m_entries.push_back({ keycode, down, std::chrono::steady_clock::now() });
}

bool X11SyntheticKeys::takeIfOwn(quint32 keycode, bool down)
{
    QMutexLocker lock(&m_mutex);
    const auto now = std::chrono::steady_clock::now();
    while (!m_entries.empty() && now - m_entries.front().at > keptFor)
        m_entries.pop_front();
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->keycode == keycode && it->down == down) {
            m_entries.erase(it);
            return true;
        }
    }
    return false;
}

} // namespace velmo
