#pragma once

#include "app/prefs/CapturePreferences.h"
#include "app/prefs/NoticePreferences.h"
#include "app/prefs/PreferenceValues.h"
#include "app/prefs/ShelfPreferences.h"

#include <QObject>

namespace velmo {

class SettingsStore;
class SoundPlayer;

// The user's settings, read from the settings store at creation, in three groups: the shelf's, the notices'
// and the capture's. Every assignment in any group is announced through `willChange` first and reported
// through `changed` once it is written. Lives on the GUI thread; the shell owns the one instance.
class Preferences : public QObject, public PreferenceValues {
    Q_OBJECT
public:
    Preferences(SettingsStore& defaults, SoundPlayer& sounds, QObject* parent = nullptr);

    ShelfPreferences& shelf() { return m_shelf; }
    const ShelfPreferences& shelf() const { return m_shelf; }
    NoticePreferences& notices() { return m_notices; }
    const NoticePreferences& notices() const { return m_notices; }
    CapturePreferences& capture() { return m_capture; }
    const CapturePreferences& capture() const { return m_capture; }

Q_SIGNALS:
    // Precedes every setting's own announcement.
    void willChange();
    // Emitted after every change has been written.
    void changed();

private:
    ShelfPreferences m_shelf;
    NoticePreferences m_notices;
    CapturePreferences m_capture;
};

} // namespace velmo
