#pragma once

#include "app/prefs/ShortcutAction.h"

#include <QList>
#include <QMap>
#include <QWidget>

class QFrame;
class QLabel;

namespace velmo {

class SettingsView;
class SlidingRow;
class SoftButton;

// The Shortcuts section: the hot key and the eight keys of the shelf in two cards, each with a keycap that
// starts recording a new combination; the last refusal above them; and a line that restores the defaults or
// cancels the recording. Recording, checking and storing belong to the key bindings; the page only shows
// them, and ends a recording when it leaves the screen. GUI thread.
class ShortcutsPage final : public QWidget {
    Q_OBJECT
public:
    static inline const QString systemWideTitle = QStringLiteral("System-wide");
    static inline const QString inClipboardTitle = QStringLiteral("In the clipboard");
    static inline const QString keycapTip
        = QStringLiteral("Click, then press your preferred shortcut. Escape cancels.");
    static inline const QString recordingText = QStringLiteral("Press keys…");

    explicit ShortcutsPage(SettingsView& view, QWidget* parent = nullptr);
    ~ShortcutsPage() override;

    void refresh();

    SoftButton* keycap(ShortcutAction action) const { return m_keycaps.value(action); }
    // What the keycap reads now: the binding, or "Press keys…" while its row records.
    QString keycapText(ShortcutAction action) const;
    QWidget* errorLine() const { return m_errorLine; }
    // Whether the error line is shown, or on its way in (it slides in and out above the groups).
    bool errorLineShown() const;
    QLabel* errorText() const { return m_errorText; }
    // "Restore Defaults" or, while a row records, "Cancel Recording".
    SoftButton* restoreButton() const { return m_restore; }
    QString restoreText() const;
    // The hairlines between the rows of a group's card.
    int dividerCount(const QString& groupTitle) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* group(const QString& title, const QList<ShortcutAction>& actions);
    SoftButton* makeKeycap(ShortcutAction action);

    SettingsView& m_view;
    QMap<ShortcutAction, SoftButton*> m_keycaps;
    QMap<QString, QList<QFrame*>> m_dividers;
    QWidget* m_errorLine;
    SlidingRow* m_errorSlide;
    QLabel* m_errorIcon;
    QLabel* m_errorText;
    SoftButton* m_restore;
    QLabel* m_footnote;
    QList<QLabel*> m_groupTitles;
    QList<QWidget*> m_cards;
};

} // namespace velmo
