/*
 * Turns a key press and the shelf's state into one action, without carrying anything out.
 * ShelfKeyPress::from() normalises the Qt event, decide() runs the rules from the most specific
 * mode to plain typing and stops at the first answer, and handle() then mutes repeats of one-time
 * acts. The order of the rules is the behaviour: the bubble's modes come before Escape, fixed keys
 * before the user's bindings, and bindings before digits and search. The one thing remembered
 * between presses is when Escape last met a multi-selection.
 */
#include "shelf/keys/ShelfKeys.h"

#include "app/prefs/ShortcutPreferences.h"

#include <QKeyEvent>
#include <algorithm>

namespace velmo {

namespace {
    using Command = ShelfKeyAction::Command;

    // The stored `command` bit stands for Ctrl here: keyText() names Ctrl+N for what reach() tests
    // as kCommand with n. KeyShortcut::control is a separate bit.
    constexpr quint64 kCommand = KeyShortcut::command;
    constexpr quint64 kShift = KeyShortcut::shift;

    // The base of every action: all other fields are neutral, and the helpers below fill in just
    // what their command uses.
    ShelfKeyAction act(Command command) { return ShelfKeyAction { command, 0, false, false, false, {}, {} }; }
    ShelfKeyAction stepBy(Command command, int step, bool extend = false)
    {
        ShelfKeyAction a = act(command);
        a.step = step;
        a.extend = extend;
        return a;
    }
    ShelfKeyAction nudge(int x, int y)
    {
        ShelfKeyAction a = act(Command::nudgePicker);
        a.offset = QPoint(x, y);
        return a;
    }
    ShelfKeyAction copying(bool plain, bool paste)
    {
        ShelfKeyAction a = act(Command::copy);
        a.plain = plain;
        a.paste = paste;
        return a;
    }

    // The keypad's digit keys in the stored numbering (0 to 9); they never quick-paste.
    constexpr quint16 kKeypadDigits[] = { 82, 83, 84, 85, 86, 87, 88, 89, 91, 92 };

    bool isPrintable(const QString& text)
    {
        // The empty test is needed because all_of is true for an empty text.
        return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isPrint(); });
    }

    // Letters, marks and numbers.
    bool hasAlphanumeric(const QString& text)
    {
        return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetterOrNumber() || c.isMark(); });
    }
} // namespace

ShelfKeyPress ShelfKeyPress::from(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers mods = event.modifiers();
    const KeyShortcut shortcut = ShortcutPreferences::shortcutFromKeyEvent(event.key(), mods);
    ShelfKeyPress press;
    press.flags = shortcut.modifiers;
    press.keyCode = shortcut.keyCode;
    press.autoRepeat = event.isAutoRepeat();
    press.menuKey = event.key() == Qt::Key_Menu;
    // The digit keys of keypad and main row share Qt key values, so the keypad flag tells them
    // apart. Keypad 5 gives index 5 and code 87, for which digit() has no case. The range test
    // also keeps the index inside the table.
    if ((mods & Qt::KeypadModifier) && event.key() >= Qt::Key_0 && event.key() <= Qt::Key_9)
        press.keyCode = kKeypadDigits[event.key() - Qt::Key_0];
    // Shift is left out on purpose: Shift with a letter should yield the capital the event typed.
    // For Ctrl+C the event text is a control character, so the keysym supplies "c". If neither
    // source is printable, `chars` stays empty.
    const bool modified = press.flags & (KeyShortcut::command | KeyShortcut::control | KeyShortcut::option);
    if (!modified && isPrintable(event.text())) {
        press.chars = event.text();
    } else if (const auto keysym = shortcut.keysym(); keysym && *keysym >= 0x20 && *keysym < 0x7f) {
        // Under Ctrl the event types a control character: the shelf reads the key's own character.
        press.chars = QString(QChar(char16_t(*keysym)));
    } else if (isPrintable(event.text())) {
        press.chars = event.text();
    }
    return press;
}

std::optional<int> ShelfKeys::digit(quint16 keyCode)
{
    // The codes do not follow the digits (23 is 5 but 22 is 6), so they cannot be computed from a
    // base. Zero has no case and picks no item.
    switch (keyCode) {
    case 18:
        return 1;
    case 19:
        return 2;
    case 20:
        return 3;
    case 21:
        return 4;
    case 23:
        return 5;
    case 22:
        return 6;
    case 26:
        return 7;
    case 28:
        return 8;
    case 25:
        return 9;
    default:
        return std::nullopt;
    }
}

ShelfKeys::ShelfKeys(Scheduler& clock, Bindings bindings)
    : m_clock(clock)
    , m_bindings(std::move(bindings))
{
    // binding() calls the function without testing it, so an empty one is replaced by the defaults
    // here.
    if (!m_bindings)
        m_bindings = [](ShortcutAction action) { return ShortcutActions::defaultShortcut(action); };
}

ShelfKeyAction ShelfKeys::handle(const ShelfKeyPress& key, const ShelfKeyContext& context)
{
    // The decision is made even for a repeat that is then muted, as whether it may repeat depends
    // on the command chosen.
    ShelfKeyAction action = decide(key, context);
    // A held key repeats moves and typing, never a one-time act: a held Return must not paste again and
    // again, a held Ctrl+S must not save and unsave by turns.
    if (key.autoRepeat && !repeats(action.command))
        return act(Command::none);
    return action;
}

bool ShelfKeys::repeats(ShelfKeyAction::Command command)
{
    // `pass` must be listed, or a held key would stop repeating in text fields. A command not
    // listed counts as a one-time act; showPreview and closePreview are among these, so holding
    // the preview key does not open and close the bubble by turns.
    switch (command) {
    case Command::pass:
    case Command::none:
    case Command::nudgePicker:
    case Command::clearSearch:
    case Command::narrowSelection:
    case Command::collapseSearch:
    case Command::closeBubble:
    case Command::stopBubbleEditing:
    case Command::stopPicking:
    case Command::hide:
    case Command::stepTab:
    case Command::moveFocus:
    case Command::typeToSearch:
    case Command::selectAll:
        return true;
    default:
        return false;
    }
}

ShelfKeyAction ShelfKeys::decide(const ShelfKeyPress& key, const ShelfKeyContext& context)
{
    // `m` is compared as a whole set below, so a rule for Ctrl does not answer Ctrl+Shift; rules
    // that test `flags` accept further modifiers.
    const quint64 m = key.modifiers();
    const quint16 code = key.keyCode;

    // The bubble's own modes come first.
    if (context.bubbleEditing)
        return code == escapeKey ? act(Command::stopBubbleEditing) : act(Command::pass);
    // This has to come before the general Ctrl+C rule near the end, which would copy the item
    // instead of the selected text.
    if (m == kCommand && context.bubbleTextSelected && key.chars == QLatin1String("c"))
        return act(Command::pass); // the bubble's text view copies its selection
    // A focused page gets all keys except Escape and, while nothing in it is edited, a plain
    // Space, which closes the bubble.
    if (context.bubblePageFocused) {
        if (code == escapeKey)
            return act(Command::closeBubble);
        if (code == spaceKey && m == 0)
            return context.bubblePageEditing ? act(Command::pass) : act(Command::closeBubble);
        return act(Command::pass);
    }
    // Keys not named in this block fall through, so the shelf's other keys still work while the
    // bubble has the keyboard.
    if (context.bubbleFocused) {
        // The bubble holds the keyboard: Tab walks its buttons, the arrows and page keys scroll its text, Return
        // presses the button that has the keyboard.
        if (code == tabKey && (m == 0 || m == kShift))
            return act(Command::pass);
        if (m == 0
            && (code == upKey || code == downKey || code == pageUpKey || code == pageDownKey || code == homeKey
                || code == endKey))
            return act(Command::pass);
        // With no button focused, Return goes on to the later rules and can trigger a binding.
        if (m == 0 && (code == returnKey || code == enterKey) && context.bubbleButtonFocused)
            return act(Command::pass);
    }
    // An empty list's start button is pressed by Return and Space, as any button with the keyboard.
    if (context.startButtonFocused && !context.bubbleOpen && m == 0
        && (code == returnKey || code == enterKey || code == spaceKey))
        return act(Command::pass);
    // Picking comes before the Escape chain, so Escape first ends the pick and leaves the bubble
    // open. Arrows move by one unit, with y growing downwards: Up is (0, -1). Other keys go on to
    // the rules below.
    if (m == 0 && context.bubblePicking) {
        switch (code) {
        case returnKey:
        case enterKey:
            return act(Command::pickAtPointer);
        case escapeKey:
            return act(Command::stopPicking);
        case leftKey:
            return nudge(-1, 0);
        case rightKey:
            return nudge(1, 0);
        case downKey:
            return nudge(0, 1);
        case upKey:
            return nudge(0, -1);
        default:
            break;
        }
    }

    if (code == escapeKey) {
        // escapeChain() answers on every path, so Escape gets no further than this, whatever
        // modifiers are held.
        if (auto a = escapeChain(key, context))
            return *a;
    }

    if (key.flags & kCommand) {
        if (key.chars == QLatin1String(","))
            return act(Command::openSettings);
        if (key.chars == QLatin1String("q"))
            return act(Command::quit);
    }

    // Runs before binding(), so these fixed keys win if the user binds the same combination to
    // something else.
    if (auto a = reach(key, context))
        return *a;

    // Skipped while typing, which leaves Tab, Ctrl+A and the arrows to the search field.
    if (!context.typing) {
        if (auto a = navigation(key, context))
            return *a;
    }

    if (auto a = binding(key, context))
        return *a;

    if (m == kCommand || m == (kCommand | kShift)) {
        // Ctrl+3 has code 20, so d is 3 and the step is index 2, which needs at least three items.
        // With two items 2 < 2 fails and the key falls through. Adding Shift asks for plain text.
        // This also works while typing.
        if (const auto d = digit(code); d && *d - 1 < context.itemCount) {
            ShelfKeyAction a = stepBy(Command::quickPaste, *d - 1);
            a.plain = key.flags & kShift;
            a.paste = true;
            return a;
        }
    }

    if (context.typing)
        return act(Command::pass); // the search field takes the key
    // Copies without pasting, unlike the copy binding. It stands after binding(), so a user's own
    // use of Ctrl+C comes first.
    if (m == kCommand && key.chars == QLatin1String("c"))
        return copying(false, false);
    if (key.flags & (kCommand | KeyShortcut::control | KeyShortcut::option))
        return act(Command::pass);
    // One letter, mark or number is enough to start a search; Space and punctuation alone are
    // passed on. The characters go along in the action so the search can begin with them.
    if (hasAlphanumeric(key.chars)) {
        ShelfKeyAction a = act(Command::typeToSearch);
        a.text = key.chars;
        return a;
    }
    return act(Command::pass);
}

std::optional<ShelfKeyAction> ShelfKeys::escapeChain(const ShelfKeyPress& key, const ShelfKeyContext& context)
{
    // Each Escape undoes one layer, from the bubble through the search text and the selection to
    // the search box, before the shelf itself hides.
    if (context.bubbleOpen)
        return act(Command::closeBubble);
    if (context.searchHasText)
        return act(Command::clearSearch);
    if (context.selectedCount >= 2) {
        // The time is noted even when there is no focus to narrow to, so the grace period below
        // covers both cases.
        m_deselectedAt = m_clock.now();
        return act(context.hasFocus ? Command::narrowSelection : Command::none);
    }
    // An unset edge counts as horizontal. On a vertical edge an expanded search box is collapsed
    // only while it is typed in; otherwise Escape moves on towards hiding.
    const bool horizontal = !context.layoutEdge || !ShelfEdges::isVertical(*context.layoutEdge);
    if (context.searchExpanded && (horizontal || context.typing))
        return act(Command::collapseSearch);
    // A held Escape never hides the shelf, nor does one right after narrowing a multi-selection.
    if (key.autoRepeat)
        return act(Command::none);
    // The stamp is never cleared; an old one simply fails this test once narrowGrace has passed.
    if (m_deselectedAt && m_clock.now() - *m_deselectedAt < narrowGrace)
        return act(Command::none);
    return act(Command::hide);
}

QString ShelfKeys::keyText(ShelfKeyAction::Command command)
{
    // These texts repeat by hand the combinations tested in reach(), so a change there needs the
    // same change here. Commands the user can rebind give an empty text, since their keys are
    // known only to the bindings.
    switch (command) {
    case Command::itemMenu:
        return QStringLiteral("Shift+F10");
    case Command::appMenu:
        return QStringLiteral("F10");
    case Command::filters:
        return QStringLiteral("Ctrl+Shift+F");
    case Command::newBoard:
        return QStringLiteral("Ctrl+N");
    case Command::savedOnly:
        return QStringLiteral("Ctrl+Shift+B");
    case Command::toggleGuide:
        return QStringLiteral("Ctrl+/");
    case Command::pickScreenColour:
        return QStringLiteral("Ctrl+Shift+I");
    default:
        return {};
    }
}

std::optional<ShelfKeyAction> ShelfKeys::reach(const ShelfKeyPress& key, const ShelfKeyContext& context)
{
    const quint64 m = key.modifiers();
    // Shift can turn the character into a capital, so letters are compared in lower case.
    const QString lower = key.chars.toLower();
    // The card's menu: the Menu key or Shift+F10, as everywhere on the desktop. In the search field they open
    // the field's own menu.
    if (!context.typing && ((key.menuKey && m == 0) || (key.keyCode == f10Key && m == kShift)))
        return act(context.hasFocusedItem ? Command::itemMenu : Command::none);
    // F10 opens the program's menu, as it opens an application's primary menu.
    if (key.keyCode == f10Key && m == 0)
        return act(Command::appMenu);
    // From here on the keys work in the search field too; an empty result lets decide() go on.
    if (m == kCommand && lower == QLatin1String("n"))
        return act(Command::newBoard);
    if (m == kCommand && key.chars == QLatin1String("/"))
        return act(Command::toggleGuide);
    if (m == (kCommand | kShift)) {
        if (lower == QLatin1String("f"))
            return act(Command::filters);
        if (lower == QLatin1String("b"))
            return act(Command::savedOnly);
        if (lower == QLatin1String("i"))
            return act(Command::pickScreenColour);
    }
    return std::nullopt;
}

std::optional<ShelfKeyAction> ShelfKeys::navigation(const ShelfKeyPress& key, const ShelfKeyContext& context) const
{
    const quint64 m = key.modifiers();
    const QString lower = key.chars.toLower();
    if (m == (kCommand | kShift) && lower == QLatin1String("v"))
        return act(Command::pasteInSequence);
    if (m == (kCommand | kShift) && lower == QLatin1String("m")) {
        // A multi-selection comes before the pinboard, even on a pinboard's tab. With neither, the
        // answer is a beep rather than silence.
        if (context.selectedCount >= 2)
            return act(Command::selectionMoodboard);
        return act(context.onBoard ? Command::boardMoodboard : Command::beep);
    }
    if (m == kCommand) {
        if (key.chars == QLatin1String("a"))
            return act(Command::selectAll);
        if (key.chars == QLatin1String("["))
            return stepBy(Command::stepTab, -1);
        if (key.chars == QLatin1String("]"))
            return stepBy(Command::stepTab, 1);
    }
    // Shift+Tab steps back. A focused bubble has already claimed Tab in decide(), so this is
    // reached only outside it.
    if (key.keyCode == tabKey && (m == 0 || m == kShift))
        return stepBy(Command::stepTab, m == kShift ? -1 : 1);
    // Without a focused item the key is not claimed here and may still match a binding.
    if (m == kCommand && key.chars == QLatin1String("o") && context.hasFocusedItem)
        return act(Command::open);
    // Extending uses the arrow keys themselves, whatever keys the user chose for previous and
    // next.
    if (m == kShift && (key.keyCode == leftKey || key.keyCode == rightKey))
        return stepBy(Command::moveFocus, key.keyCode == leftKey ? -1 : 1, true);
    // On a vertical edge Up is -1 and Down is 1, and Shift extends the selection. On a horizontal
    // one both keys fall through to the bindings.
    if (context.layoutEdge && ShelfEdges::isVertical(*context.layoutEdge) && (m == 0 || m == kShift)
        && (key.keyCode == downKey || key.keyCode == upKey))
        return stepBy(Command::moveFocus, key.keyCode == upKey ? -1 : 1, m == kShift);
    return std::nullopt;
}

std::optional<ShelfKeyAction> ShelfKeys::binding(const ShelfKeyPress& key, const ShelfKeyContext& context) const
{
    static constexpr ShortcutAction order[]
        = { ShortcutAction::search, ShortcutAction::previous, ShortcutAction::next, ShortcutAction::preview,
              ShortcutAction::copy, ShortcutAction::plainCopy, ShortcutAction::save, ShortcutAction::deleteItem };
    // If two actions share the same keys, the earlier one in `order` wins.
    for (ShortcutAction action : order) {
        const KeyShortcut bound = m_bindings(action);
        // The default binding to the "delete" key (BackSpace) answers the Delete key as well: that is the key
        // most people here press to delete.
        const bool deleteForBackSpace = key.keyCode == forwardDeleteKey && bound.keyCode == backSpaceKey
            && bound.sameKeys(ShortcutActions::defaultShortcut(action));
        // Both the key and the exact modifiers must match; bits of the stored binding outside the
        // mask are ignored.
        if ((bound.keyCode != key.keyCode && !deleteForBackSpace)
            || (bound.modifiers & KeyShortcut::modifierMask) != key.modifiers())
            continue;
        const bool whileTyping
            = action == ShortcutAction::search || action == ShortcutAction::copy || action == ShortcutAction::plainCopy;
        // The key belongs to the field, so the search ends here instead of trying later bindings:
        // a preview bound to Space then lets a space be typed.
        if (context.typing && !whileTyping)
            return act(Command::pass);
        switch (action) {
        case ShortcutAction::search:
            return act(Command::search);
        case ShortcutAction::previous:
            return stepBy(Command::moveFocus, -1);
        case ShortcutAction::next:
            return stepBy(Command::moveFocus, 1);
        case ShortcutAction::preview:
            // Closing needs no focused item, so the bubble can be closed even after its item has
            // left the list.
            if (context.bubbleOpen)
                return act(Command::closePreview);
            return act(context.hasFocusedItem ? Command::showPreview : Command::none);
        case ShortcutAction::copy:
            // The second argument asks for a paste after the copy; plainCopy differs just in
            // dropping the formatting.
            return copying(false, true);
        case ShortcutAction::plainCopy:
            return copying(true, true);
        case ShortcutAction::save:
            return act(Command::toggleSaved);
        case ShortcutAction::deleteItem:
            return act(Command::confirmDelete);
        // `order` does not contain `open`, which navigation() handles as Ctrl+O; the case
        // completes the switch.
        case ShortcutAction::open:
            break;
        }
    }
    return std::nullopt;
}

} // namespace velmo
