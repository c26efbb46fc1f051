/*
 * Holds the settings for the icon, Dock, toasts and capture sound, loaded from the settings store
 * once at construction. After that the fields are the working copy: a setter announces the new
 * value, changes the field, writes the key and reports the change. Later changes made directly in
 * the store are not picked up here. The capture sound is played from the same fields, so a new
 * name or volume counts from the next sound on.
 */
#include "app/NoticePreferences.h"

#include "platform/SettingsStore.h"
#include "platform/SoundPlayer.h"

namespace velmo {

namespace {
    // These texts identify stored values, so changing one makes existing settings read as their
    // defaults. Preferences.cpp uses the same texts for the same settings, so the two must be
    // changed together.
    const QString kNoticePrefsShowMenuBarIcon = QStringLiteral("showMenuBarIcon");
    const QString kNoticePrefsShowInDock = QStringLiteral("showInDock");
    const QString kNoticePrefsCopyToast = QStringLiteral("copyToast");
    const QString kNoticePrefsToastPlacement = QStringLiteral("toastPlacement");
    const QString kNoticePrefsCaptureSound = QStringLiteral("captureSound");
    const QString kNoticePrefsPlaySound = QStringLiteral("playSound");
    const QString kNoticePrefsSoundName = QStringLiteral("soundName");
    const QString kNoticePrefsSoundVolume = QStringLiteral("soundVolume");
    const QString kNoticePrefsScreenshotToast = QStringLiteral("screenshotToast");
} // namespace

NoticePreferences::NoticePreferences(SettingsStore& defaults, SoundPlayer& sounds, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_sounds(sounds)
{
    // Fields are filled directly, not through the setters, so loading sends no signals and writes
    // nothing back.
    m_showMenuBarIcon = defaults.boolValue(kNoticePrefsShowMenuBarIcon).value_or(true);
    m_showInDock = defaults.boolValue(kNoticePrefsShowInDock).value_or(false);
    m_copyToast = defaults.boolValue(kNoticePrefsCopyToast).value_or(true);
    // A missing key and an unknown text both end as automatic.
    m_toastPlacement = PreferenceValues::toastPlacementFromRawValue(
        defaults.stringValue(kNoticePrefsToastPlacement).value_or(QString()))
                           .value_or(ToastPlacement::automatic);
    // The playSound key counts only when captureSound is absent: with captureSound stored as false
    // and playSound as true the result is false. The setter writes captureSound alone, so after
    // its first use playSound no longer matters.
    m_captureSound = defaults.boolValue(kNoticePrefsCaptureSound)
                         .value_or(defaults.boolValue(kNoticePrefsPlaySound).value_or(false));
    m_soundName = defaults.stringValue(kNoticePrefsSoundName).value_or(QStringLiteral("Pop"));
    m_soundVolume = defaults.numberValue(kNoticePrefsSoundVolume).value_or(0.45);
    m_screenshotToast = defaults.boolValue(kNoticePrefsScreenshotToast).value_or(true);
}

// Announce (the object, then the setting with its new value), store, write the key, report.
#define VELMO_NOTICE_ASSIGN(field, signal, key, stored)                                                                \
    do {                                                                                                               \
        Q_EMIT willChange();                                                                                           \
        Q_EMIT signal(value);                                                                                          \
        field = value;                                                                                                 \
        m_defaults.setValue(key, stored);                                                                              \
        Q_EMIT changed();                                                                                              \
    } while (false)

// The setters share one order. The two announcements go out before the field changes, so a
// listener that reads the field then still gets the old value and must use the signal's argument;
// changed() comes after the store was written. There is no comparison with the old value, so
// setting the same value again announces and writes too. The macro uses the parameter by name, so
// it must be called value.
void NoticePreferences::setShowMenuBarIcon(bool value)
{
    VELMO_NOTICE_ASSIGN(m_showMenuBarIcon, showMenuBarIconWillChange, kNoticePrefsShowMenuBarIcon, value);
}
void NoticePreferences::setShowInDock(bool value)
{
    VELMO_NOTICE_ASSIGN(m_showInDock, showInDockWillChange, kNoticePrefsShowInDock, value);
}
void NoticePreferences::setCopyToast(bool value)
{
    VELMO_NOTICE_ASSIGN(m_copyToast, copyToastWillChange, kNoticePrefsCopyToast, value);
}
// The signal carries the enum, while the store gets its text form, which the constructor reads
// back.
void NoticePreferences::setToastPlacement(ToastPlacement value)
{
    VELMO_NOTICE_ASSIGN(
        m_toastPlacement, toastPlacementWillChange, kNoticePrefsToastPlacement, PreferenceValues::rawValue(value));
}
void NoticePreferences::setCaptureSound(bool value)
{
    VELMO_NOTICE_ASSIGN(m_captureSound, captureSoundWillChange, kNoticePrefsCaptureSound, value);
}
void NoticePreferences::setSoundName(const QString& value)
{
    VELMO_NOTICE_ASSIGN(m_soundName, soundNameWillChange, kNoticePrefsSoundName, value);
}
void NoticePreferences::setSoundVolume(double value)
{
    VELMO_NOTICE_ASSIGN(m_soundVolume, soundVolumeWillChange, kNoticePrefsSoundVolume, value);
}
void NoticePreferences::setScreenshotToast(bool value)
{
    VELMO_NOTICE_ASSIGN(m_screenshotToast, screenshotToastWillChange, kNoticePrefsScreenshotToast, value);
}

#undef VELMO_NOTICE_ASSIGN

// The one place where the switch is checked, so callers need not test it first. The volume is kept
// as a double and narrowed to float only here.
void NoticePreferences::playCaptureSound()
{
    if (!m_captureSound)
        return;
    m_sounds.play(m_soundName, float(m_soundVolume));
}

} // namespace velmo
