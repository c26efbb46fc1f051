/*
 * Keeps the settings for icons, toasts and the capture sound in members, read once from the
 * settings store, and plays that sound on request. Each setter hands PreferenceWrite::assign the
 * member, the new value, the signal that announces it and the key to store it under.
 * playCaptureSound uses the current members, so a changed name or volume counts from the next
 * sound.
 */
#include "app/prefs/NoticePreferences.h"

#include "app/prefs/PreferenceWrite.h"
#include "platform/SettingsStore.h"
#include "platform/SoundPlayer.h"

namespace velmo {

namespace {
    // Saved settings are found by these names, so changing one makes its setting fall back to the
    // default.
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
    m_showMenuBarIcon = defaults.boolValue(kNoticePrefsShowMenuBarIcon).value_or(true);
    m_showInDock = defaults.boolValue(kNoticePrefsShowInDock).value_or(false);
    m_copyToast = defaults.boolValue(kNoticePrefsCopyToast).value_or(true);
    // Text that names no known placement reads as automatic.
    m_toastPlacement = PreferenceValues::toastPlacementFromRawValue(
        defaults.stringValue(kNoticePrefsToastPlacement).value_or(QString()))
                           .value_or(ToastPlacement::automatic);
    // The playSound key is only a fallback: a stored captureSound of false wins over a playSound
    // of true, and with neither the sound is off. The setter uses the captureSound key alone, so
    // once that is stored playSound no longer matters.
    m_captureSound = defaults.boolValue(kNoticePrefsCaptureSound)
                         .value_or(defaults.boolValue(kNoticePrefsPlaySound).value_or(false));
    m_soundName = defaults.stringValue(kNoticePrefsSoundName).value_or(QStringLiteral("Pop"));
    // A stored volume of 0 is a value and is kept; 0.45 stands in only when no number is read.
    m_soundVolume = defaults.numberValue(kNoticePrefsSoundVolume).value_or(0.45);
    m_screenshotToast = defaults.boolValue(kNoticePrefsScreenshotToast).value_or(true);
}

void NoticePreferences::setShowMenuBarIcon(bool value)
{
    PreferenceWrite::assign(*this, m_defaults, m_showMenuBarIcon, value, &NoticePreferences::showMenuBarIconWillChange,
        kNoticePrefsShowMenuBarIcon, value);
}
void NoticePreferences::setShowInDock(bool value)
{
    PreferenceWrite::assign(*this, m_defaults, m_showInDock, value, &NoticePreferences::showInDockWillChange,
        kNoticePrefsShowInDock, value);
}
void NoticePreferences::setCopyToast(bool value)
{
    PreferenceWrite::assign(
        *this, m_defaults, m_copyToast, value, &NoticePreferences::copyToastWillChange, kNoticePrefsCopyToast, value);
}
void NoticePreferences::setToastPlacement(ToastPlacement value)
{
    // The member and the signal carry the enum, the store its text, which the constructor must be
    // able to turn back into the same placement.
    PreferenceWrite::assign(*this, m_defaults, m_toastPlacement, value, &NoticePreferences::toastPlacementWillChange,
        kNoticePrefsToastPlacement, PreferenceValues::rawValue(value));
}
void NoticePreferences::setCaptureSound(bool value)
{
    PreferenceWrite::assign(*this, m_defaults, m_captureSound, value, &NoticePreferences::captureSoundWillChange,
        kNoticePrefsCaptureSound, value);
}
void NoticePreferences::setSoundName(const QString& value)
{
    PreferenceWrite::assign(
        *this, m_defaults, m_soundName, value, &NoticePreferences::soundNameWillChange, kNoticePrefsSoundName, value);
}
void NoticePreferences::setSoundVolume(double value)
{
    PreferenceWrite::assign(*this, m_defaults, m_soundVolume, value, &NoticePreferences::soundVolumeWillChange,
        kNoticePrefsSoundVolume, value);
}
void NoticePreferences::setScreenshotToast(bool value)
{
    PreferenceWrite::assign(*this, m_defaults, m_screenshotToast, value, &NoticePreferences::screenshotToastWillChange,
        kNoticePrefsScreenshotToast, value);
}

void NoticePreferences::playCaptureSound()
{
    // Callers need not check the setting: with the sound off the call does nothing.
    if (!m_captureSound)
        return;
    // The volume is kept as a double and narrowed only for the player.
    m_sounds.play(m_soundName, float(m_soundVolume));
}

} // namespace velmo
