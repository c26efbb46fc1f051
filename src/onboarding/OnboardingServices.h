#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

namespace velmo {

class AccessibilityTrust;
class Preferences;
class Scheduler;
class SettingsStore;
class ShortcutPreferences;

// What the onboarding guide is built on: the settings it records itself in, the clock of its polls and timed
// effects, the key-access state it shows, the key bindings, the preferences and the direct-paste switch of the
// application model.
struct OnboardingServices {
    SettingsStore& defaults;
    Scheduler& scheduler;
    AccessibilityTrust& trust;
    ShortcutPreferences& shortcuts;
    Preferences& prefs;
    // The model's direct-paste switch: read, and turned on.
    std::function<bool()> directPaste;
    std::function<void()> turnOnDirectPaste;
    // Explains what key access needs (the in-app stand-in for the system's prompt and settings pane).
    std::function<void()> askForKeys;
    // The model's privacy settings the privacy step writes at once.
    std::function<bool()> hideFromScreenSharing;
    std::function<void(bool)> setHideFromScreenSharing;
    std::function<int()> retentionDays;
    std::function<void(int)> setRetentionDays;
    // The preferences step: the login entry (set answers the state now and a note or the failure's sentence),
    // whether reminders can be shown (asks the desktop), and the screenshot folder chooser (answers a bookmark,
    // or nothing when cancelled).
    std::function<bool()> openAtLogin;
    std::function<std::pair<bool, QString>(bool)> setOpenAtLogin;
    std::function<QFuture<bool>()> authorizeReminders;
    std::function<QFuture<std::optional<QByteArray>>()> chooseScreenshotFolder;
};

} // namespace velmo
