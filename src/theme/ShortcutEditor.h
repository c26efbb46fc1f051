#pragma once

#include "theme/PopoverKeys.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QKeyEvent;
class QLineEdit;

namespace velmo {

class AccessibilityTrust;
class AnchoredPanel;
class ThemeLabel;
class VelmoButton;

// The popover in which the user gives one or several history items a text shortcut: title, explanation,
// a note when key access is missing, the abbreviation field with live hints and errors, Cancel and Save.
// The owner stores the abbreviation and answers. Typing reaches the field through the panel's key handler,
// since the panel never takes focus. GUI thread.
class ShortcutEditor final : public QObject, private PopoverKeys {
    Q_OBJECT
public:
    // The owner's save of the text as typed: answers none on success, else the message to show.
    using SaveAction = std::function<QFuture<std::optional<QString>>(const QString&)>;

    explicit ShortcutEditor(AccessibilityTrust& trust, QObject* parent = nullptr);
    ~ShortcutEditor() override;

    // Opens next to the anchor, or closes when already open (the same command toggles it).
    void show(QWidget* anchor, const std::optional<QString>& current, int count,
        std::function<int(const QString&)> sharedWith, SaveAction onSave);

    AnchoredPanel* popover() const { return m_popover; }
    QWidget* content() const { return m_content; }
    QLineEdit* field() const { return m_field; }
    ThemeLabel* problem() const { return m_problem; }
    ThemeLabel* hint() const { return m_hint; }
    ThemeLabel* title() const { return m_title; }
    ThemeLabel* explanation() const { return m_explanation; }
    ThemeLabel* accessibilityNote() const { return m_note; }
    VelmoButton* saveButton() const { return m_save; }
    VelmoButton* cancelButton() const { return m_cancel; }
    int count() const { return m_count; }
    bool hasSaveAction() const { return bool(m_onSave); }
    // The field's shake offset now (0 at rest).
    int shakeOffset() const;
    // Pixels per design point of the content shown.
    qreal scale() const { return m_scale; }

    // The field's key commands: Return saves and Escape closes, both used; other keys are left alone.
    bool handleCommand(QKeyEvent* event);

private:
    bool popoverKey(QKeyEvent* event) override { return handleCommand(event); }
    void build();
    void updateHint();
    void save();
    void reject(const QString& message);
    void textChanged();

    AccessibilityTrust& m_trust;
    AnchoredPanel* m_popover;
    QPointer<QWidget> m_content;
    QLineEdit* m_field = nullptr;
    ThemeLabel* m_problem = nullptr;
    ThemeLabel* m_hint = nullptr;
    ThemeLabel* m_title = nullptr;
    ThemeLabel* m_explanation = nullptr;
    ThemeLabel* m_note = nullptr;
    VelmoButton* m_cancel = nullptr;
    VelmoButton* m_save = nullptr;
    SaveAction m_onSave;
    std::function<int(const QString&)> m_sharedWith;
    int m_count = 1;
    std::optional<QString> m_current;
    bool m_forwarding = false;
    qreal m_scale = 1;
};

} // namespace velmo
