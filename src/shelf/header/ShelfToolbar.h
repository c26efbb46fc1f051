#pragma once

#include <QObject>

class QWidget;

namespace velmo {

class AccessibilityTrust;
class CopyPaste;
class HistoryList;
class KeyGuide;
class Preferences;
class ShortcutPreferences;
class VelmoButton;

// The buttons at the right end of the shelf's header and the key guide that opens from its key button: the
// guide, saved items, the eyedropper, the application menu and hide. Saved items and the guide do their own
// work; what other parts of the shelf do is asked for through signals. The header places the controls. GUI
// thread.
class ShelfToolbar final : public QObject {
    Q_OBJECT
public:
    struct Services {
        HistoryList& history;
        CopyPaste& paste;
        Preferences& prefs;
        // The user's key bindings; the defaults are shown without them.
        ShortcutPreferences* shortcuts = nullptr;
        // Whether the program may post keys; without it direct paste counts as not in force.
        AccessibilityTrust* trust = nullptr;
    };

    // Makes the controls on `content` (the shelf window's content).
    ShelfToolbar(Services services, QWidget& content, QObject* parent = nullptr);
    ~ShelfToolbar() override;

    KeyGuide* guide() const { return m_guide; }
    VelmoButton* guideButton() const { return m_guideButton; }
    VelmoButton* savedButton() const { return m_savedButton; }
    VelmoButton* eyedropperButton() const { return m_eyedropperButton; }
    VelmoButton* moreButton() const { return m_moreButton; }
    VelmoButton* hideButton() const { return m_hideButton; }

    // Shows saved items only, or the whole list again.
    void toggleSaved();
    // Rebuilds the key hints when the bindings or direct paste changed.
    void rebuildHints();
    void toggleGuide();
    void setGuide(bool show, bool animated);
    // Asks for the program's menu beside the More button, as its press does.
    void requestMenu(bool byKey);
    // Whether direct paste is in force: on, and the program is trusted to post keys.
    bool directPasteInForce() const;

Q_SIGNALS:
    void eyedropperRequested(QWidget* anchor);
    // `byKey` when a key asked rather than a press of the button.
    void moreRequested(QWidget* anchor, bool byKey);
    void hideRequested();
    // The guide opened, closed or changed its width: the header places its controls again.
    void guideChanged();

private:
    Services m_services;
    KeyGuide* m_guide;
    VelmoButton* m_guideButton;
    VelmoButton* m_savedButton;
    VelmoButton* m_eyedropperButton;
    VelmoButton* m_moreButton;
    VelmoButton* m_hideButton;
};

} // namespace velmo
