#include "support/FakeKeyStream.h"

namespace velmo::test {

int FakeKeyStream::addKeyObserver(KeyHandler handler)
{
    if (!available)
        return 0;
    const int token = m_next++;
    m_keys.insert(token, std::move(handler));
    return token;
}

int FakeKeyStream::addPointerObserver(PointerHandler handler)
{
    if (!available)
        return 0;
    const int token = m_next++;
    m_pointers.insert(token, std::move(handler));
    return token;
}

void FakeKeyStream::removeObserver(int token)
{
    m_keys.remove(token);
    m_pointers.remove(token);
}

void FakeKeyStream::type(const KeyEvent& event)
{
    // A handler may remove itself or others: deliver to a snapshot, skipping those removed meanwhile.
    const QList<int> tokens = m_keys.keys();
    for (int token : tokens) {
        auto it = m_keys.constFind(token);
        if (it == m_keys.constEnd())
            continue;
        KeyHandler handler = it.value();
        handler(event);
    }
}

KeyEvent FakeKeyStream::key(const QString& text, KeyModifiers modifiers, quint32 keycode)
{
    KeyEvent event;
    const QChar c = text.isEmpty() ? QChar() : text.at(0);
    event.keysym = c.unicode();
    event.keycode = keycode != 0 ? keycode : 8 + (c.unicode() % 200);
    event.textIgnoringModifiers = text;
    event.text = (modifiers & KeyModifier::shift) ? text.toUpper() : text;
    if (modifiers & KeyModifier::ctrl && c.isLetter())
        event.text = QString(QChar(c.toLower().unicode() - 'a' + 1));
    event.modifiers = modifiers;
    return event;
}

KeyEvent FakeKeyStream::namedKey(quint32 keysym, KeyModifiers modifiers, quint32 keycode)
{
    KeyEvent event;
    event.keysym = keysym;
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
    const QList<PointerHandler> handlers = m_pointers.values();
    for (const PointerHandler& handler : handlers)
        handler();
}

} // namespace velmo::test
