/*
 * Holds one shortcut per action, saves them together as one JSON object, and records new ones from
 * the keyboard. A recording installs an application-wide event filter; the filter turns a key
 * press into a KeyShortcut and passes it to assign, which validates it, registers it if it is the
 * system-wide one, and saves it. The registerGlobal and suspendGlobal callbacks are optional and
 * reach the system hot key. Memory, store and hot key are meant to agree, so a failed save
 * restores the earlier bindings and registers the earlier hot key again.
 */
#include "app/prefs/ShortcutPreferences.h"

#include "platform/PlatformTexts.h"
#include "platform/SettingsStore.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QKeyEvent>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <limits>

namespace velmo {

namespace {
    constexpr quint16 kEscape = 53;
    // Keys that may stand without a modifier, except for the system-wide action.
    constexpr quint16 kFreeKeys[] = { 36, 49, 51, 76, 117, 123, 124, 125, 126, 115, 119, 116, 121 };
    // Keys reserved for text editing, app commands and quick copy when Command (and maybe Shift) is held.
    constexpr quint16 kReservedKeys[] = { 0, 6, 7, 8, 9, 12, 13, 43, 18, 19, 20, 21, 23, 22, 26, 28, 25 };

    template <typename Range> bool contains(const Range& range, quint16 code)
    {
        return std::find(std::begin(range), std::end(range), code) != std::end(range);
    }

    // A JSON number that is a whole number within [0, max].
    std::optional<quint64> wholeNumber(const QJsonValue& value, double max)
    {
        if (!value.isDouble())
            return std::nullopt;
        const double d = value.toDouble();
        // Written as a negated range test so that a NaN, for which both comparisons are false, is
        // refused too. 36 passes, 36.5 and -1 do not.
        if (!(d >= 0 && d <= max) || std::floor(d) != d)
            return std::nullopt;
        return static_cast<quint64>(d);
    }

    // A mask is written as a whole number never below zero: exactly where a signed 64-bit integer holds it,
    // above that as the nearest number the reader takes back (a negative one would reset every binding).
    QJsonValue modifiersValue(quint64 modifiers)
    {
        if (modifiers <= quint64(std::numeric_limits<qint64>::max()))
            return QJsonValue(qint64(modifiers));
        // The cap is 2^64 - 2048, the largest double below 2^64. Without it a mask of 2^64 - 1
        // would round up to 2^64, which decode refuses.
        return QJsonValue(std::min(double(modifiers), 18446744073709549568.0));
    }

    // Shifted symbols of a US layout, for keys pressed with Shift whose unshifted key is wanted.
    std::optional<char> unshifted(int qtKey)
    {
        static constexpr std::pair<char, char> pairs[]
            = { { '!', '1' }, { '@', '2' }, { '#', '3' }, { '$', '4' }, { '%', '5' }, { '^', '6' }, { '&', '7' },
                  { '*', '8' }, { '(', '9' }, { ')', '0' }, { '_', '-' }, { '+', '=' }, { '{', '[' }, { '}', ']' },
                  { '|', '\\' }, { ':', ';' }, { '"', '\'' }, { '<', ',' }, { '>', '.' }, { '?', '/' }, { '~', '`' } };
        for (const auto& [shifted, plain] : pairs) {
            if (qtKey == shifted)
                return plain;
        }
        return std::nullopt;
    }

    // Translates a Qt key into an X11 keysym, the form that KeyShortcut::keyCodeForKeysym takes;
    // nullopt means the key cannot be part of a shortcut.
    std::optional<quint32> keysymOfQtKey(int qtKey)
    {
        // Both ranges run without gaps, so the distance from F1 carries over: F3 gives 0xffbe + 2
        // = 0xffc0.
        if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F20)
            return 0xffbe + quint32(qtKey - Qt::Key_F1);
        switch (qtKey) {
        case Qt::Key_Return:
            return 0xff0d;
        case Qt::Key_Enter:
            return 0xff8d;
        case Qt::Key_Tab:
        // Qt reports Shift+Tab as Backtab; it is the same key, and Shift is kept in the modifiers.
        case Qt::Key_Backtab:
            return 0xff09;
        case Qt::Key_Backspace:
            return 0xff08;
        case Qt::Key_Escape:
            return 0xff1b;
        case Qt::Key_Delete:
            return 0xffff;
        case Qt::Key_Left:
            return 0xff51;
        case Qt::Key_Up:
            return 0xff52;
        case Qt::Key_Right:
            return 0xff53;
        case Qt::Key_Down:
            return 0xff54;
        case Qt::Key_Home:
            return 0xff50;
        case Qt::Key_End:
            return 0xff57;
        case Qt::Key_PageUp:
            return 0xff55;
        case Qt::Key_PageDown:
            return 0xff56;
        default:
            break;
        }
        // Must come before the plain ASCII range, which also contains the shifted symbols: "!" has
        // to become "1" here, or it would be passed on as a key of its own.
        if (const auto plain = unshifted(qtKey))
            return quint32(*plain);
        // For printable ASCII the Qt key code equals the character code, with letters in upper
        // case: Key_A is 0x41.
        if (qtKey >= 0x20 && qtKey < 0x7f)
            return quint32(qtKey);
        return std::nullopt;
    }

    bool isModifierKey(int qtKey)
    {
        switch (qtKey) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_Hyper_L:
        case Qt::Key_Hyper_R:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
        case Qt::Key_ScrollLock:
            return true;
        default:
            return false;
        }
    }
} // namespace

ShortcutPreferences::ShortcutPreferences(SettingsStore& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
{
    // Stays empty when nothing is stored or the data cannot be decoded, and then every action gets
    // its default.
    QMap<QString, KeyShortcut> stored;
    if (const auto data = m_defaults.dataValue(storageKey)) {
        if (auto decoded = decode(*data))
            stored = std::move(*decoded);
    }
    // Goes by the known actions rather than the stored entries, so m_bindings always receives all
    // nine, and a stored name that is no action is left out and disappears at the next save.
    for (const ShortcutAction action : ShortcutActions::allCases) {
        const QString raw = ShortcutActions::rawValue(action);
        m_bindings.insert(raw, stored.value(raw, ShortcutActions::defaultShortcut(action)));
    }
}

ShortcutPreferences::~ShortcutPreferences()
{
    // The application object may already be gone at this point, hence the second test.
    if (m_monitoring && qGuiApp)
        qGuiApp->removeEventFilter(this);
    disconnect(m_resignObserver);
}

// All or nothing: a single malformed entry makes the whole result nullopt, so the constructor
// falls back to the defaults for every action instead of mixing them with a partly read set. Names
// are not checked against the actions here.
std::optional<QMap<QString, KeyShortcut>> ShortcutPreferences::decode(const QByteArray& json)
{
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    QMap<QString, KeyShortcut> result;
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isObject())
            return std::nullopt;
        const QJsonObject member = it.value().toObject();
        // 65535 is the largest value a quint16 holds, so the narrowing below loses nothing.
        const auto keyCode = wholeNumber(member.value(QLatin1String("keyCode")), 65535);
        // An unsigned machine word; doubles above 2^64 do not fit.
        const auto modifiers = wholeNumber(member.value(QLatin1String("modifiers")), 18446744073709549568.0);
        const QJsonValue key = member.value(QLatin1String("key"));
        if (!keyCode || !modifiers || !key.isString())
            return std::nullopt;
        result.insert(it.key(), KeyShortcut { quint16(*keyCode), *modifiers, key.toString() });
    }
    return result;
}

// The counterpart of decode; the three member names and their types must stay the same in both.
QByteArray ShortcutPreferences::encode(const QMap<QString, KeyShortcut>& bindings)
{
    QJsonObject object;
    for (auto it = bindings.begin(); it != bindings.end(); ++it) {
        object.insert(it.key(),
            QJsonObject { { QStringLiteral("keyCode"), int(it->keyCode) },
                { QStringLiteral("modifiers"), modifiersValue(it->modifiers) }, { QStringLiteral("key"), it->key } });
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

void ShortcutPreferences::setError(const QString& error)
{
    // An unchanged text emits no signal, so callers may set or clear the error freely.
    if (m_error == error)
        return;
    m_error = error;
    Q_EMIT errorChanged();
}

void ShortcutPreferences::setRecording(std::optional<ShortcutAction> action)
{
    if (m_recording == action)
        return;
    m_recording = action;
    Q_EMIT recordingChanged();
}

KeyShortcut ShortcutPreferences::operator[](ShortcutAction action) const
{
    return m_bindings.value(ShortcutActions::rawValue(action), ShortcutActions::defaultShortcut(action));
}

// Returns the reason for refusing the shortcut, or nullopt when the action may have it. It changes
// nothing, and the checks run from the general to the particular, so the first that applies
// supplies the message.
std::optional<QString> ShortcutPreferences::validationError(const KeyShortcut& shortcut, ShortcutAction action) const
{
    // An empty key name also marks a key that shortcutFromKeyEvent could not translate.
    if (shortcut.key.isEmpty() || shortcut.keyCode == kEscape)
        return QStringLiteral("Escape is reserved for closing and cancelling.");

    // Bits outside the mask have no influence on the two modifier rules below.
    const quint64 mods = shortcut.modifiers & KeyShortcut::modifierMask;
    // Shift alone still counts as bare: Shift with key 49 is refused for open, but may pass for an
    // action inside the shelf because 49 is a free key.
    const bool bare = (mods & (KeyShortcut::control | KeyShortcut::option | KeyShortcut::command)) == 0;
    if (bare && !KeyShortcut::isFunctionKey(shortcut.keyCode)) {
        if (action == ShortcutAction::open || !contains(kFreeKeys, shortcut.keyCode))
            return PlatformTexts::bareShortcutRefused();
    }

    // Shift is removed before comparing, so Command and Command+Shift are both caught, while
    // Command+Option with the same key is not.
    if ((mods & ~KeyShortcut::shift) == KeyShortcut::command && contains(kReservedKeys, shortcut.keyCode))
        return QStringLiteral("That shortcut is reserved for text editing, app commands or quick copy.");

    for (const ShortcutAction other : ShortcutActions::allCases) {
        // Skipping the action itself lets its present shortcut be assigned to it again.
        if (other == action)
            continue;
        if ((*this)[other].sameKeys(shortcut)) {
            return QStringLiteral("Already used by “%1”. Choose another shortcut.").arg(ShortcutActions::title(other));
        }
    }
    return std::nullopt;
}

// Validates, registers, then saves; each step may refuse, which leaves the earlier binding in
// m_bindings and the reason in the error. Registration comes before the change because the system
// can turn down a combination that the rules here accept.
bool ShortcutPreferences::assign(const KeyShortcut& shortcut, ShortcutAction action)
{
    if (const auto refusal = validationError(shortcut, action)) {
        setError(*refusal);
        return false;
    }
    if (action == ShortcutAction::open && registerGlobal && !registerGlobal(shortcut)) {
        setError(PlatformTexts::hotKeyRefused(shortcut.display()));
        return false;
    }
    // persist writes m_bindings as it stands, so the new shortcut has to be inserted first and the
    // copy kept for the way back.
    const QMap<QString, KeyShortcut> before = m_bindings;
    m_bindings.insert(ShortcutActions::rawValue(action), shortcut);
    if (!persist(before)) {
        setError(QStringLiteral("The shortcut could not be saved. Your shortcuts were kept."));
        return false;
    }
    setError(QString());
    Q_EMIT bindingsChanged();
    return true;
}

// Expects m_bindings to hold the new state already and before the old one. On failure it puts the
// old state back and announces it; on success announcing is left to the caller.
bool ShortcutPreferences::persist(const QMap<QString, KeyShortcut>& before)
{
    if (m_defaults.setValue(storageKey, encode(m_bindings)))
        return true;
    // Not stored, not in force: the stored bindings stay, the system-wide one included.
    const bool openChanged = !(*this)[ShortcutAction::open].sameKeys(before.value(
        ShortcutActions::rawValue(ShortcutAction::open), ShortcutActions::defaultShortcut(ShortcutAction::open)));
    m_bindings = before;
    // assign and restoreDefaults have registered the new hot key by now, so the old one must be
    // registered again, but only if the keys of open really differ.
    if (openChanged && registerGlobal)
        registerGlobal((*this)[ShortcutAction::open]);
    Q_EMIT bindingsChanged();
    return false;
}

void ShortcutPreferences::beginRecording(ShortcutAction action)
{
    // Has to precede suspendGlobal: ending an earlier recording registers the hot key again, which
    // would undo the suspension.
    cancelRecording();
    setError(QString());
    setRecording(action);
    // cancelRecording is the counterpart that registers the hot key again, so every way out of a
    // recording has to pass through it.
    if (suspendGlobal)
        suspendGlobal();
    if (!qGuiApp)
        return; // no windows, no keys to record
    if (!m_monitoring) {
        qGuiApp->installEventFilter(this);
        m_monitoring = true;
    }
    // The recording ends when the window that has the focus now loses it (any window, when none has it).
    m_keyWindow = QGuiApplication::focusWindow();
    // The connection is kept so that cancelRecording can cut it; otherwise each new recording
    // would add another one.
    m_resignObserver = connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &ShortcutPreferences::focusChanged);
}

// With no window focused at the start, window A gaining the focus is only remembered, and a later
// move from A to B ends the recording. A null window, when the focus leaves the program, ends it
// as well.
void ShortcutPreferences::focusChanged(QWindow* window)
{
    if (!m_recording)
        return;
    if (m_keyWindow && window == m_keyWindow)
        return;
    if (!m_keyWindow && window) {
        // No window had the focus when the recording began: wait for one to lose it.
        m_keyWindow = window;
        return;
    }
    cancelRecording();
}

// Ends a recording whether it was abandoned or succeeded. Without one it returns at once and
// touches neither the hot key nor the error, so callers need not check first.
void ShortcutPreferences::cancelRecording()
{
    if (!m_recording)
        return;
    if (m_monitoring && qGuiApp) {
        qGuiApp->removeEventFilter(this);
        m_monitoring = false;
    }
    disconnect(m_resignObserver);
    m_keyWindow.clear();
    setRecording(std::nullopt);
    // Clears the refusal of an earlier attempt. This must come before the registration, whose own
    // failure message would otherwise be wiped out.
    setError(QString());
    // Needed after recording any action, since beginRecording suspended the hot key for all of
    // them. If open was just changed, this registers the new keys.
    if (registerGlobal && !registerGlobal((*this)[ShortcutAction::open]))
        setError(QStringLiteral("Your global shortcut is unavailable. Choose another combination."));
}

void ShortcutPreferences::restoreDefaults()
{
    cancelRecording();
    // Tried before any binding is touched, so a refusal leaves all nine as they were.
    if (registerGlobal && !registerGlobal(ShortcutActions::defaultShortcut(ShortcutAction::open))) {
        setError(QStringLiteral("The default global shortcut is unavailable. Your shortcuts were kept."));
        return;
    }
    const QMap<QString, KeyShortcut> before = m_bindings;
    for (const ShortcutAction action : ShortcutActions::allCases)
        m_bindings.insert(ShortcutActions::rawValue(action), ShortcutActions::defaultShortcut(action));
    if (!persist(before)) {
        setError(QStringLiteral("The default shortcuts could not be saved. Your shortcuts were kept."));
        return;
    }
    setError(QString());
    Q_EMIT bindingsChanged();
}

// Returns a notice for the user when the wanted hot key could not be had, and nullopt when it was
// registered or no registerGlobal is set.
std::optional<QString> ShortcutPreferences::registerAtLaunch()
{
    if (!registerGlobal || registerGlobal((*this)[ShortcutAction::open]))
        return std::nullopt;
    const KeyShortcut standard = ShortcutActions::defaultShortcut(ShortcutAction::open);
    const KeyShortcut fallback = ShortcutActions::fallbackHotKey();
    const auto stored = m_bindings.constFind(ShortcutActions::rawValue(ShortcutAction::open));
    // Only the default gives way to the fallback; a combination the user chose is kept even though
    // it is unavailable. Because assign also saves, the next launch starts with the fallback. It
    // can still fail if another action uses those keys, registration is refused or the save fails.
    if ((stored == m_bindings.constEnd() || *stored == standard) && assign(fallback, ShortcutAction::open))
        return PlatformTexts::hotKeyFallbackNotice(standard.display(), fallback.display());
    // Replaces the more specific message that a failed assign may have left.
    setError(QStringLiteral("Your global shortcut is unavailable. Choose another combination."));
    return QStringLiteral("Shortcut unavailable · Change it in Settings → Shortcuts.");
}

// Goes from Qt key to keysym to key code, and takes the name from the code rather than from the
// typed text. Shift+1 on a US layout arrives as "!", becomes "1", and is stored as that key with
// Shift in the modifiers.
KeyShortcut ShortcutPreferences::shortcutFromKeyEvent(int qtKey, Qt::KeyboardModifiers modifiers)
{
    KeyModifiers mods;
    if (modifiers & Qt::ShiftModifier)
        mods |= KeyModifier::shift;
    if (modifiers & Qt::ControlModifier)
        mods |= KeyModifier::ctrl;
    if (modifiers & Qt::AltModifier)
        mods |= KeyModifier::alt;
    if (modifiers & Qt::MetaModifier)
        mods |= KeyModifier::super;
    KeyShortcut shortcut;
    shortcut.modifiers = KeyShortcut::modifiersFrom(mods);
    const auto keysym = keysymOfQtKey(qtKey);
    const auto code = keysym ? KeyShortcut::keyCodeForKeysym(*keysym) : std::nullopt;
    if (!code) {
        shortcut.keyCode = 0xffff; // no key of the table: refused for its empty name
        return shortcut;
    }
    shortcut.keyCode = *code;
    shortcut.key = KeyShortcut::keyName(*code);
    return shortcut;
}

// Sees the events of the whole application while a recording runs. Returning true swallows the
// event, so a recorded key does not also act in the window; whatever is not meant for the
// recording goes to the base class.
bool ShortcutPreferences::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    // Only events for windows: a key event reaches the window first, then each widget on its way.
    if (!m_recording || !watched->isWindowType())
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // A modifier pressed alone is no shortcut yet; the recording waits for the key that completes
    // it.
    if (isModifierKey(key->key()))
        return QObject::eventFilter(watched, event);
    if (type == QEvent::ShortcutOverride) {
        // Keeps the program's own shortcuts from acting on the key being recorded.
        event->accept();
        return true;
    }
    // Handled before assign, so Escape with any modifiers ends the recording instead of being
    // refused as a shortcut.
    if (key->key() == Qt::Key_Escape) {
        cancelRecording();
        return true;
    }
    // A key held down would otherwise be assigned again with each repeat; the repeats are
    // swallowed as well.
    if (key->isAutoRepeat())
        return true;
    // Copied because assign emits signals, and a receiver that ends the recording would empty
    // m_recording.
    const ShortcutAction action = *m_recording;
    // After a refusal the recording goes on with the error showing, so another combination can be
    // tried at once.
    if (assign(shortcutFromKeyEvent(key->key(), key->modifiers()), action))
        cancelRecording();
    return true;
}

} // namespace velmo
