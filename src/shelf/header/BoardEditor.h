#pragma once

#include "model/Board.h"
#include "theme/PopoverKeys.h"

#include <QLineEdit>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

class QKeyEvent;
class QWidget;

namespace velmo {

class AnchoredPanel;
class BoardSwatch;
class ThemeLabel;
class VelmoButton;

// The popover in which the user names a pinboard and picks its colour, for a new pinboard or an existing
// one. It hands the name exactly as typed (the model cleans it) and the colour index to its owner's save
// action. The panel never takes focus: typing reaches the name field through the panel's key handler.
// GUI thread.
class BoardEditor final : public QObject, private PopoverKeys {
    Q_OBJECT
public:
    using SaveAction = std::function<void(const QString& name, int color)>;

    explicit BoardEditor(QObject* parent = nullptr);
    ~BoardEditor() override;

    // Opens next to the anchor to edit `board`, or to make a new pinboard when there is none, starting on
    // the board's colour or the suggested one (wrapped into the palette); asking while it is open closes it.
    void show(QWidget* anchor, const std::optional<Board>& board, int suggestedColor, SaveAction onSave);
    void close();
    // Open and not on its way out.
    bool isOpen() const;

    // Return saves, Escape closes; Tab moves the keys between the name field and the colours, where the arrows
    // choose a colour (a radio group's keys); other keys go to the name field. True when the key was used.
    bool handleCommand(QKeyEvent* event);
    // The swatch the keys are on; none while they are on the name field.
    std::optional<int> keyedSwatch() const { return m_keyed >= 0 ? std::optional<int>(m_keyed) : std::nullopt; }

    int color() const { return m_color; }
    bool hasSaveAction() const { return bool(m_onSave); }
    AnchoredPanel* popover() const { return m_popover; }
    QWidget* content() const { return m_content; }
    QLineEdit* field() const { return m_field; }
    ThemeLabel* title() const { return m_title; }
    VelmoButton* commitButton() const { return m_commit; }
    VelmoButton* cancelButton() const { return m_cancel; }
    const QList<BoardSwatch*>& swatches() const { return m_swatches; }

Q_SIGNALS:
    // The popover has closed, whichever way.
    void closed();

private:
    bool popoverKey(QKeyEvent* event) override { return handleCommand(event); }
    void build(bool editing);
    void choose(int index, bool animated);
    // Puts the editor's keys on a swatch, or on the name field for -1, and says so to assistive technology.
    void setKeyed(int index);
    void commit();

    AnchoredPanel* m_popover;
    SaveAction m_onSave;
    int m_color = 0;
    QList<BoardSwatch*> m_swatches;
    QPointer<QLineEdit> m_field;
    QPointer<QWidget> m_content;
    ThemeLabel* m_title = nullptr;
    VelmoButton* m_commit = nullptr;
    VelmoButton* m_cancel = nullptr;
    bool m_forwarding = false;
    int m_keyed = -1;
};

} // namespace velmo
