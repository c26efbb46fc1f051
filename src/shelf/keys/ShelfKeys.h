#pragma once

#include "app/prefs/KeyShortcut.h"
#include "app/prefs/ShortcutAction.h"
#include "model/ShelfEdge.h"
#include "platform/Scheduler.h"

#include <QPoint>
#include <QString>
#include <functional>
#include <optional>

class QKeyEvent;

namespace velmo {

// A key press as the shelf reads it: the key's stored key code (the numbering of the key bindings), the
// modifiers as binding flags (Ctrl = command), the characters and whether the key repeats.
struct ShelfKeyPress {
    quint16 keyCode = 0xffff; // 0xffff: a key the binding table does not know
    quint64 flags = 0;
    // The characters of the key: what it types when no Ctrl, Alt or Super is held, else the character of
    // the unmodified key ("a" for Ctrl+A). Empty for keys without a character.
    QString chars;
    bool autoRepeat = false;
    bool menuKey = false; // the Menu key (the context-menu key of PC keyboards)

    static ShelfKeyPress from(const QKeyEvent& event);
    // Only Ctrl of the four modifiers, ignoring Caps Lock and the like.
    quint64 modifiers() const { return flags & KeyShortcut::modifierMask; }
};

// What the shelf looks like to its key handling at the moment of a key press.
struct ShelfKeyContext {
    bool typing = false; // the search field has the keyboard focus in the active shelf window
    bool bubbleEditing = false; // the preview bubble edits its text and has the keyboard focus
    bool bubbleTextSelected = false; // text is selected in the bubble, which has the keyboard focus
    bool bubblePageFocused = false; // a live web page in the bubble has the keyboard focus
    bool bubblePageEditing = false; // ... and one of its fields is being edited
    bool bubblePicking = false; // the bubble's eyedropper is active
    bool bubbleOpen = false; // the bubble shows and is not closing
    bool searchHasText = false;
    bool searchExpanded = false;
    std::optional<ShelfEdge> layoutEdge; // none before the first layout
    int selectedCount = 0;
    bool hasFocus = false; // a card has the keyboard focus (its item may not be loaded)
    bool hasFocusedItem = false; // the focused card's item is loaded
    int itemCount = 0; // items loaded in the list
    bool onBoard = false; // the list shows a pinboard that exists
    bool bubbleFocused = false; // the bubble's window has the keyboard (its text or one of its buttons)
    bool bubbleButtonFocused = false; // ... and the keyboard is on one of its buttons
    bool startButtonFocused = false; // the empty list's button that starts the history has the keyboard
};

// What a key press asks the shelf to do. `pass` lets the key go on to the window (the search field, the
// bubble's text); every other command swallows it.
struct ShelfKeyAction {
    enum class Command {
        pass,
        none, // swallowed, nothing to do
        stopBubbleEditing,
        closeBubble,
        pickAtPointer,
        stopPicking,
        nudgePicker, // by `offset`
        clearSearch,
        narrowSelection, // to the focused card
        collapseSearch, // the strip takes the keyboard focus and the search box folds
        hide, // giving focus back to the previous application
        openSettings,
        quit,
        pasteInSequence, // the selected items
        selectionMoodboard,
        boardMoodboard,
        beep,
        selectAll,
        stepTab, // by `step`
        open, // the focused item
        moveFocus, // by `step`, with `extend`
        search, // close the bubble, open the search box
        closePreview,
        showPreview, // of the focused item
        copy, // the selected items, else the focused one; `plain`, `paste`
        toggleSaved,
        confirmDelete,
        quickPaste, // the item at position `step`, `plain`
        typeToSearch, // close the bubble, open the search box and append `text`
        itemMenu, // the focused card's menu
        appMenu, // the Velmo menu
        filters, // the search box's filter popover
        newBoard,
        savedOnly, // shows saved items only, or the whole list again
        toggleGuide,
        pickScreenColour,
    };
    Command command = Command::pass;
    int step = 0;
    bool extend = false;
    bool plain = false;
    bool paste = false;
    QPoint offset;
    QString text;

    bool handled() const { return command != Command::pass; }
    bool operator==(const ShelfKeyAction&) const = default;
};

// The shelf's key handling: decides, in a fixed order, whether a key belongs to the preview bubble's modes,
// the Escape chain, a fixed Ctrl shortcut, the keys of the header's buttons and the card's menu, navigation, a
// key binding, Ctrl+digit quick paste, Ctrl+C or the start of a search. Keeps the time of the last Escape that narrowed
// a multi-selection, so that an Escape within a second after it does not hide the shelf. GUI thread.
class ShelfKeys {
public:
    // Key codes of the stored numbering.
    static constexpr quint16 returnKey = 36;
    static constexpr quint16 tabKey = 48;
    static constexpr quint16 spaceKey = 49;
    static constexpr quint16 escapeKey = 53;
    static constexpr quint16 backSpaceKey = 51; // the "delete" key of the stored bindings
    static constexpr quint16 forwardDeleteKey = 117;
    static constexpr quint16 enterKey = 76;
    static constexpr quint16 leftKey = 123;
    static constexpr quint16 rightKey = 124;
    static constexpr quint16 downKey = 125;
    static constexpr quint16 upKey = 126;
    static constexpr quint16 pageUpKey = 116;
    static constexpr quint16 pageDownKey = 121;
    static constexpr quint16 homeKey = 115;
    static constexpr quint16 endKey = 119;
    static constexpr quint16 f10Key = 109;
    // Between narrowing a multi-selection with Escape and an Escape that may hide the shelf.
    static constexpr Scheduler::Duration narrowGrace { 1000 };

    // The digit 1 to 9 of a main-keyboard digit key (the keypad does not count); none for other keys.
    static std::optional<int> digit(quint16 keyCode);

    using Bindings = std::function<KeyShortcut(ShortcutAction)>;

    // `bindings` gives each action's binding (its default when the user set none); the defaults when unset.
    explicit ShelfKeys(Scheduler& clock, Bindings bindings = {});

    ShelfKeyAction handle(const ShelfKeyPress& key, const ShelfKeyContext& context);
    // The keys of the commands that reach the header's buttons and the card's menu, as the user reads them
    // ("Ctrl+N"); empty for other commands.
    static QString keyText(ShelfKeyAction::Command command);
    // Whether a held key may repeat the command (moves, typing and the steps of the Escape chain do).
    static bool repeats(ShelfKeyAction::Command command);

private:
    ShelfKeyAction decide(const ShelfKeyPress& key, const ShelfKeyContext& context);
    std::optional<ShelfKeyAction> escapeChain(const ShelfKeyPress& key, const ShelfKeyContext& context);
    std::optional<ShelfKeyAction> navigation(const ShelfKeyPress& key, const ShelfKeyContext& context) const;
    std::optional<ShelfKeyAction> binding(const ShelfKeyPress& key, const ShelfKeyContext& context) const;
    // The keys of the header's buttons and of the focused card's menu.
    static std::optional<ShelfKeyAction> reach(const ShelfKeyPress& key, const ShelfKeyContext& context);

    Scheduler& m_clock;
    Bindings m_bindings;
    std::optional<Scheduler::Duration> m_deselectedAt;
};

} // namespace velmo
