#pragma once

#include "app/prefs/KeyShortcut.h"
#include "app/prefs/ShortcutAction.h"

#include <QMap>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QWindow;

namespace velmo {

class SettingsStore;

// The user's keyboard shortcuts for the nine actions: loaded from and stored to the settings under
// "keyboardShortcuts.v1" (a JSON object of action name -> {keyCode, modifiers, key}), the rules that refuse a
// shortcut with a sentence for the user, and the recording of a new shortcut from the next key press in the
// program's own windows. GUI thread; the application model holds the one instance.
class ShortcutPreferences : public QObject {
    Q_OBJECT
public:
    static inline const QString storageKey = QStringLiteral("keyboardShortcuts.v1");

    explicit ShortcutPreferences(SettingsStore& defaults, QObject* parent = nullptr);
    ~ShortcutPreferences() override;

    // Always all nine actions, by raw value.
    const QMap<QString, KeyShortcut>& bindings() const { return m_bindings; }
    std::optional<ShortcutAction> recording() const { return m_recording; }
    // The last refusal or registration failure; empty when there is none.
    const QString& error() const { return m_error; }
    void setError(const QString& error);

    // The action's binding, or its default when it has none.
    KeyShortcut operator[](ShortcutAction action) const;

    // The first rule that refuses the shortcut for the action, or nothing.
    std::optional<QString> validationError(const KeyShortcut& shortcut, ShortcutAction action) const;
    // Validates, registers the hot key when the action is `open`, stores and announces; false when refused
    // (the reason is in error()).
    bool assign(const KeyShortcut& shortcut, ShortcutAction action);
    // Takes the next key press in the program's windows as the action's new shortcut. The hot key is let go
    // meanwhile.
    void beginRecording(ShortcutAction action);
    // Ends a recording, if one runs, and takes the hot key again.
    void cancelRecording();
    // Puts the nine defaults back, provided the default hot key can be taken.
    void restoreDefaults();

    // At launch: registers the `open` binding; when it is refused and is still the default, falls back to
    // Shift+Command+Space. The notice for the user, or nothing when the binding in force needs none.
    std::optional<QString> registerAtLaunch();

    // The shortcut a key press in the program's windows records: its key, its modifiers reduced to the four,
    // its stored key name. Keys the table does not know get an empty name (and are refused).
    static KeyShortcut shortcutFromKeyEvent(int qtKey, Qt::KeyboardModifiers modifiers);
    // The bindings decoded from their stored JSON form; nothing when it does not decode as a whole.
    static std::optional<QMap<QString, KeyShortcut>> decode(const QByteArray& json);
    static QByteArray encode(const QMap<QString, KeyShortcut>& bindings);

    // Installed by the shell: registers the hot key and answers whether the desktop accepted it.
    std::function<bool(const KeyShortcut&)> registerGlobal;
    // Installed by the shell: lets go of the hot key for the time of a recording.
    std::function<void()> suspendGlobal;

Q_SIGNALS:
    // After every successful change of the bindings.
    void bindingsChanged();
    void recordingChanged();
    void errorChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Writes the bindings to the settings; when that fails, puts `before` back in force and tells so.
    bool persist(const QMap<QString, KeyShortcut>& before);
    void setRecording(std::optional<ShortcutAction> action);
    void focusChanged(QWindow* window);

    SettingsStore& m_defaults;
    QMap<QString, KeyShortcut> m_bindings;
    std::optional<ShortcutAction> m_recording;
    QString m_error;
    bool m_monitoring = false;
    QMetaObject::Connection m_resignObserver;
    QPointer<QWindow> m_keyWindow;
};

} // namespace velmo
