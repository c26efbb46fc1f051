#pragma once

#include "app/prefs/PreferenceValues.h"

#include <QObject>
#include <QString>

namespace velmo {

class SettingsStore;
class SoundPlayer;

// The settings of what the program shows and plays besides the shelf: the status item, the taskbar entry,
// the toasts and the capture sound. Each assignment is announced (with the new value, before it is stored),
// stored, written at once and then reported through `changed`. Lives on the GUI thread.
class NoticePreferences : public QObject {
    Q_OBJECT
public:
    using ToastPlacement = PreferenceValues::ToastPlacement;

    NoticePreferences(SettingsStore& defaults, SoundPlayer& sounds, QObject* parent = nullptr);

    bool showMenuBarIcon() const { return m_showMenuBarIcon; }
    bool showInDock() const { return m_showInDock; }
    bool copyToast() const { return m_copyToast; }
    ToastPlacement toastPlacement() const { return m_toastPlacement; }
    bool captureSound() const { return m_captureSound; }
    QString soundName() const { return m_soundName; }
    double soundVolume() const { return m_soundVolume; }
    bool screenshotToast() const { return m_screenshotToast; }

    void setShowMenuBarIcon(bool value);
    void setShowInDock(bool value);
    void setCopyToast(bool value);
    void setToastPlacement(ToastPlacement value);
    void setCaptureSound(bool value);
    void setSoundName(const QString& value);
    void setSoundVolume(double value);
    void setScreenshotToast(bool value);

    // Plays the chosen capture sound at the chosen volume, restarting it, when capture sounds are on.
    void playCaptureSound();

Q_SIGNALS:
    void willChange();
    void showMenuBarIconWillChange(bool value);
    void showInDockWillChange(bool value);
    void copyToastWillChange(bool value);
    void toastPlacementWillChange(velmo::PreferenceValues::ToastPlacement value);
    void captureSoundWillChange(bool value);
    void soundNameWillChange(const QString& value);
    void soundVolumeWillChange(double value);
    void screenshotToastWillChange(bool value);
    void changed();

private:
    SettingsStore& m_defaults;
    SoundPlayer& m_sounds;

    bool m_showMenuBarIcon;
    bool m_showInDock;
    bool m_copyToast;
    ToastPlacement m_toastPlacement;
    bool m_captureSound;
    QString m_soundName;
    double m_soundVolume;
    bool m_screenshotToast;
};

} // namespace velmo
