/*
 * Translates between virtual key codes, X keysyms, modifier flags and the names shown to the user.
 * One table serves both directions, searched by code through entryFor and by keysym in
 * keyCodeForKeysym, so a key added there becomes known to both lookups at once. keyCodeForKeysym
 * and modifiersFrom lead from the desktop's values to the stored form, and keysym and keyModifiers
 * lead back. Keys outside the table yield nothing or an empty name.
 */
#include "app/prefs/KeyShortcut.h"

#include "platform/PlatformTexts.h"

#include <QStringList>
#include <array>

namespace velmo {

namespace {
    // Codes and keysyms must be unique, because the first match wins. The array's size must equal
    // the number of rows: a larger one would append zero rows and map keysym 0 to code 0.
    struct KeyEntry {
        quint16 code;
        quint32 keysym;
        const char* special; // the display name of a key without a printable character, else nullptr
    };

    // The documented virtual key codes of the ANSI keyboard and the X keysyms of the same keys, first level.
    constexpr std::array<KeyEntry, 85> kKeys { {
        { 0, 0x61, nullptr }, // a
        { 1, 0x73, nullptr }, // s
        { 2, 0x64, nullptr }, // d
        { 3, 0x66, nullptr }, // f
        { 4, 0x68, nullptr }, // h
        { 5, 0x67, nullptr }, // g
        { 6, 0x7a, nullptr }, // z
        { 7, 0x78, nullptr }, // x
        { 8, 0x63, nullptr }, // c
        { 9, 0x76, nullptr }, // v
        { 11, 0x62, nullptr }, // b
        { 12, 0x71, nullptr }, // q
        { 13, 0x77, nullptr }, // w
        { 14, 0x65, nullptr }, // e
        { 15, 0x72, nullptr }, // r
        { 16, 0x79, nullptr }, // y
        { 17, 0x74, nullptr }, // t
        { 18, 0x31, nullptr }, // 1
        { 19, 0x32, nullptr }, // 2
        { 20, 0x33, nullptr }, // 3
        { 21, 0x34, nullptr }, // 4
        { 22, 0x36, nullptr }, // 6
        { 23, 0x35, nullptr }, // 5
        { 24, 0x3d, nullptr }, // =
        { 25, 0x39, nullptr }, // 9
        { 26, 0x37, nullptr }, // 7
        { 27, 0x2d, nullptr }, // -
        { 28, 0x38, nullptr }, // 8
        { 29, 0x30, nullptr }, // 0
        { 30, 0x5d, nullptr }, // ]
        { 31, 0x6f, nullptr }, // o
        { 32, 0x75, nullptr }, // u
        { 33, 0x5b, nullptr }, // [
        { 34, 0x69, nullptr }, // i
        { 35, 0x70, nullptr }, // p
        { 37, 0x6c, nullptr }, // l
        { 38, 0x6a, nullptr }, // j
        { 39, 0x27, nullptr }, // '
        { 40, 0x6b, nullptr }, // k
        { 41, 0x3b, nullptr }, // ;
        { 42, 0x5c, nullptr }, // backslash
        { 43, 0x2c, nullptr }, // ,
        { 44, 0x2f, nullptr }, // /
        { 45, 0x6e, nullptr }, // n
        { 46, 0x6d, nullptr }, // m
        { 47, 0x2e, nullptr }, // .
        { 50, 0x60, nullptr }, // `
        { 36, 0xff0d, "↵" }, { 48, 0xff09, "Tab" }, { 49, 0x20, "Space" }, { 51, 0xff08, "⌫" }, { 53, 0xff1b, "Esc" },
        { 76, 0xff8d, "Enter" }, { 117, 0xffff, "⌦" }, { 123, 0xff51, "←" }, { 124, 0xff53, "→" }, { 125, 0xff54, "↓" },
        { 126, 0xff52, "↑" }, { 115, 0xff50, "Home" }, { 119, 0xff57, "End" }, { 116, 0xff55, "Page Up" },
        { 121, 0xff56, "Page Down" }, { 122, 0xffbe, "F1" }, { 120, 0xffbf, "F2" }, { 99, 0xffc0, "F3" },
        { 118, 0xffc1, "F4" }, { 96, 0xffc2, "F5" }, { 97, 0xffc3, "F6" }, { 98, 0xffc4, "F7" }, { 100, 0xffc5, "F8" },
        { 101, 0xffc6, "F9" }, { 109, 0xffc7, "F10" }, { 103, 0xffc8, "F11" }, { 111, 0xffc9, "F12" },
        { 105, 0xffca, "F13" }, { 107, 0xffcb, "F14" }, { 113, 0xffcc, "F15" }, { 106, 0xffcd, "F16" },
        { 64, 0xffce, "F17" }, { 79, 0xffcf, "F18" }, { 80, 0xffd0, "F19" }, { 90, 0xffd1, "F20" },
        { 65, 0xffae, nullptr }, // keypad .
        { 67, 0xffaa, nullptr }, // keypad *
        { 69, 0xffab, nullptr }, // keypad +
    } };

    // Gives null for a code without a row, such as 10, so callers test the result before use.
    const KeyEntry* entryFor(quint16 code)
    {
        for (const KeyEntry& e : kKeys) {
            if (e.code == code)
                return &e;
        }
        return nullptr;
    }
} // namespace

std::optional<QString> KeyShortcut::specialKeyName(quint16 code)
{
    const KeyEntry* e = entryFor(code);
    if (!e || !e->special)
        return std::nullopt;
    // The names include arrows and other non-ASCII signs, so the bytes are read as UTF-8.
    return QString::fromUtf8(e->special);
}

bool KeyShortcut::isFunctionKey(quint16 code)
{
    const auto name = specialKeyName(code);
    // The letter F is not caught, since its row has no special name; a new special name beginning
    // with F would be.
    return name && name->startsWith(QLatin1Char('F'));
}

// Brings some shifted forms back to the first level before the search: 0x56 (V) becomes 0x76 and
// gives code 9. Other shifted signs, such as 0x21 (!), have no row and give nothing.
std::optional<quint16> KeyShortcut::keyCodeForKeysym(quint32 keysym)
{
    // Upper-case Latin letters are the same keys as their lower-case forms.
    if (keysym >= 0x41 && keysym <= 0x5a)
        keysym += 0x20;
    if (keysym == 0xfe20) // Shift+Tab
        keysym = 0xff09;
    for (const KeyEntry& e : kKeys) {
        if (e.keysym == keysym)
            return e.code;
    }
    return std::nullopt;
}

QString KeyShortcut::keyName(quint16 code)
{
    const KeyEntry* e = entryFor(code);
    if (!e)
        return {};
    if (e->special)
        return QString::fromUtf8(e->special);
    // For keypad *, 0xffaa - 0xff80 is 0x2a. Special names must be handled first: Return's 0xff0d
    // lies below 0xff80, so the subtraction would wrap around.
    if (e->keysym >= 0xff00) // keypad keys type their character
        return QString(QChar(char16_t(e->keysym - 0xff80)));
    // The remaining keysyms equal their character codes: 0x76 is v, shown as V, while digits and
    // punctuation stay the same.
    return QString(QChar(char16_t(e->keysym))).toUpper();
}

std::optional<quint32> KeyShortcut::keysym() const
{
    const KeyEntry* e = entryFor(keyCode);
    if (!e)
        return std::nullopt;
    return e->keysym;
}

quint64 KeyShortcut::modifiersFrom(KeyModifiers mods)
{
    // Ctrl with Shift gives 0x100000 | 0x20000 = 0x120000. Ctrl sets command, not control, which
    // stands for Super.
    quint64 flags = 0;
    if (mods & KeyModifier::shift)
        flags |= shift;
    if (mods & KeyModifier::ctrl)
        flags |= command;
    if (mods & KeyModifier::alt)
        flags |= option;
    if (mods & KeyModifier::super)
        flags |= control;
    return flags;
}

KeyModifiers KeyShortcut::keyModifiers() const
{
    // The reverse of modifiersFrom; flags outside the four are dropped.
    KeyModifiers mods;
    if (modifiers & shift)
        mods |= KeyModifier::shift;
    if (modifiers & command)
        mods |= KeyModifier::ctrl;
    if (modifiers & option)
        mods |= KeyModifier::alt;
    if (modifiers & control)
        mods |= KeyModifier::super;
    return mods;
}

QString KeyShortcut::display() const
{
    // The order is fixed: command, option, shift, control, then the key. The key's name comes from
    // the stored text, not from keyCode; without modifiers it stands alone, with no plus sign.
    QStringList parts;
    if (modifiers & command)
        parts << PlatformTexts::commandKeyName();
    if (modifiers & option)
        parts << PlatformTexts::optionKeyName();
    if (modifiers & shift)
        parts << PlatformTexts::shiftKeyName();
    if (modifiers & control)
        parts << PlatformTexts::controlKeyName();
    parts << PlatformTexts::keyCapName(key);
    return parts.join(QLatin1Char('+'));
}

} // namespace velmo
