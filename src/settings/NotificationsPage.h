#pragma once

#include "platform/Scheduler.h"

#include <QStringList>
#include <QWidget>

class QComboBox;
class QLabel;
class QSlider;

namespace velmo {

class PermissionStatus;
class SettingsView;
class VelmoSwitch;

// The Notifications section: the copy toast and its placement, the copy sound with its name and volume, and
// whether reminders can be shown. Controls write into the preferences; a picked sound plays once, the volume
// plays on release, and the volume's writes while dragging are gathered into one per interval. GUI thread.
class NotificationsPage final : public QWidget {
    Q_OBJECT
public:
    // The volume slider's steps: 0.05 .. 1.0 in thousandths.
    static constexpr int volumeSteps = 1000;
    // While the knob is dragged, the volume is written at most once per this interval.
    static constexpr Scheduler::Duration volumeWriteInterval { 120 };
    // The sound names offered, in menu order: the program's own sounds, played from its sound folders.
    static const QStringList& soundNames();

    explicit NotificationsPage(SettingsView& view, QWidget* parent = nullptr);
    ~NotificationsPage() override;

    void refresh();

    VelmoSwitch* toastSwitch() const { return m_toast; }
    VelmoSwitch* soundSwitch() const { return m_sound; }
    QWidget* soundRow() const { return m_soundRow; }
    QComboBox* soundMenu() const { return m_soundMenu; }
    QSlider* volumeSlider() const { return m_volume; }
    PermissionStatus* permission() const { return m_permission; }
    QLabel* permissionExplanation() const { return m_explanation; }

private:
    void volumeMoved(int position);
    void writeVolume();

    SettingsView& m_view;
    VelmoSwitch* m_toast;
    VelmoSwitch* m_sound;
    QWidget* m_soundRow;
    QComboBox* m_soundMenu;
    QSlider* m_volume;
    PermissionStatus* m_permission;
    QLabel* m_explanation;
    Scheduler::TaskId m_volumeWrite = 0;
    double m_pendingVolume = 0;
};

} // namespace velmo
