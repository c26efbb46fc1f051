/*
 * Builds key events from text or a keysym and emits them as signals while available is true. key()
 * and namedKey() only fill in an event, which a test then passes to type() for delivery.
 */
#include "support/FakeKeyStream.h"

namespace velmo::test {

void FakeKeyStream::type(const KeyEvent& event)
{
    if (available)
        Q_EMIT keyDown(event);
}

KeyEvent FakeKeyStream::key(const QString& text, KeyModifiers modifiers, quint32 keycode)
{
    KeyEvent event;
    const QChar c = text.isEmpty() ? QChar() : text.at(0);
    event.keysym = c.unicode();
    // A derived code stays between 8 and 207: "a" (97) gives 105, and empty text gives 8.
    event.keycode = keycode != 0 ? keycode : 8 + (c.unicode() % 200);
    event.textIgnoringModifiers = text;
    event.text = (modifiers & KeyModifier::shift) ? text.toUpper() : text;
    // Ctrl with an ASCII letter types a control character, so "c" gives 99 - 97 + 1 = 3; digits
    // and punctuation keep their text.
    if (modifiers & KeyModifier::ctrl && c.isLetter())
        event.text = QString(QChar(c.toLower().unicode() - 'a' + 1));
    event.modifiers = modifiers;
    return event;
}

KeyEvent FakeKeyStream::namedKey(quint32 keysym, KeyModifiers modifiers, quint32 keycode)
{
    KeyEvent event;
    event.keysym = keysym;
    // For example, keysym 0xff0d gives 8 + 0x0d = 21.
    event.keycode = keycode != 0 ? keycode : 8 + (keysym & 0x7f);
    event.modifiers = modifiers;
    if (keysym == Keysym::returnKey || keysym == Keysym::keypadEnter)
        event.text = event.textIgnoringModifiers = QStringLiteral("\r");
    else if (keysym == Keysym::tab)
        event.text = event.textIgnoringModifiers = QStringLiteral("\t");
    else if (keysym == Keysym::escape)
        event.text = event.textIgnoringModifiers = QString(QChar(0x1b));
    else if (keysym == Keysym::backSpace)
        event.text = event.textIgnoringModifiers = QString(QChar(0x08));
    return event;
}

void FakeKeyStream::pressPointer()
{
    if (available)
        Q_EMIT pointerDown();
}

} // namespace velmo::test
