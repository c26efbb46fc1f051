/*
 * Builds the three groups on one settings store and merges their signals, so a listener to this
 * object hears of a change in any group without knowing which one it came from.
 */
#include "app/prefs/Preferences.h"

namespace velmo {

Preferences::Preferences(SettingsStore& defaults, SoundPlayer& sounds, QObject* parent)
    : QObject(parent)
    , m_shelf(defaults)
    , m_notices(defaults, sounds)
    , m_capture(defaults)
{
    // Signals are chained directly to signals.
    connect(&m_shelf, &ShelfPreferences::willChange, this, &Preferences::willChange);
    connect(&m_notices, &NoticePreferences::willChange, this, &Preferences::willChange);
    connect(&m_capture, &CapturePreferences::willChange, this, &Preferences::willChange);
    connect(&m_shelf, &ShelfPreferences::changed, this, &Preferences::changed);
    connect(&m_notices, &NoticePreferences::changed, this, &Preferences::changed);
    connect(&m_capture, &CapturePreferences::changed, this, &Preferences::changed);
}

} // namespace velmo
