/*
 * Turns typed keys into pasted clips. Key events reach handle, which extends or empties one short
 * buffer, and a match there runs expand, paste and finish in that order, with the scheduler
 * spacing the pastes and delaying the restore. m_expanding is set from the erasing until finish,
 * so keys arriving meanwhile are dropped. m_pendingRestore carries the earlier clipboard contents
 * across expansions that follow each other closely.
 */
#include "capture/SnippetExpander.h"

#include "model/Snippets.h"
#include "model/TextScan.h"
#include "platform/AccessibilityTrust.h"
#include "platform/FrontApplication.h"
#include "platform/FutureReply.h"
#include "platform/KeyPoster.h"

#include <QLoggingCategory>
#include <QStringView>

// Never log typed characters, abbreviations or pasted contents here.
Q_LOGGING_CATEGORY(lcExpander, "app.velmo.expander")

namespace velmo {

namespace {

    bool hasControlCharacter(const QString& text)
    {
        // Goes by whole code points, so a character outside the basic plane is judged by its own
        // category and not as two surrogates.
        for (const char32_t c : QStringView(text).toUcs4()) {
            const auto category = QChar::category(c);
            if (category == QChar::Other_Control || category == QChar::Other_Format)
                return true;
        }
        return false;
    }

    // Tests the first code unit of the last grapheme: in "ab\r\n", where CR LF form one grapheme,
    // that is the CR.
    bool endsWithLineBreak(const QString& text)
    {
        const auto starts = TextScan::graphemeStarts(text);
        if (starts.isEmpty())
            return false;
        return TextScan::isNewline(text.at(starts.last()));
    }
} // namespace

SnippetExpander::SnippetExpander(ClipboardMonitor& monitor, KeyStream& keys, KeyPoster& poster,
    AccessibilityTrust& trust, FrontApplication& front, Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_monitor(monitor)
    , m_keys(keys)
    , m_poster(poster)
    , m_trust(trust)
    , m_front(front)
    , m_scheduler(scheduler)
{
}

SnippetExpander::~SnippetExpander()
{
    // stop() leaves both tasks scheduled, and each captures this, so they must be cancelled before
    // the object goes.
    stop();
    m_scheduler.cancel(m_pasteWork);
    m_scheduler.cancel(m_restoreWork);
}

const ClipboardPayload& SnippetExpander::newline()
{
    static const ClipboardPayload separator(
        { ClipboardPayload::Item { Representation { QStringLiteral("public.utf8-plain-text"), QByteArray("\n") } } });
    return separator;
}

QMap<QString, QList<Snippet>> SnippetExpander::group(const QList<Snippet>& snippets)
{
    QMap<QString, QList<Snippet>> groups;
    // operator[] creates an empty list at the first use of an abbreviation, so appending keeps the
    // input order.
    for (const Snippet& snippet : snippets)
        groups[snippet.abbreviation].append(snippet);
    return groups;
}

QList<ClipboardPayload> SnippetExpander::pasteList(const QList<Snippet>& snippets)
{
    QList<ClipboardPayload> list;
    for (const Snippet& snippet : snippets) {
        // An item without text also gets a separator after it. Items "a", "b\n", "c" give four
        // payloads: "a", the separator, "b\n", "c".
        if (!list.isEmpty()) {
            const auto text = list.last().text();
            if (!text || !endsWithLineBreak(*text))
                list.append(newline());
        }
        list.append(snippet.payload);
    }
    return list;
}

qsizetype SnippetExpander::bufferLength() const { return TextScan::graphemeCount(m_buffer); }

void SnippetExpander::start()
{
    if (m_isRunning || !m_trust.isTrusted())
        return;
    // Connected before the key stream starts, and stored so that stop() can undo them when
    // starting fails.
    m_connections = {
        connect(&m_keys, &KeyStream::keyDown, this, &SnippetExpander::handle),
        connect(&m_keys, &KeyStream::pointerDown, this, &SnippetExpander::clearBuffer),
        connect(&m_front, &FrontApplication::didActivateApplication, this, &SnippetExpander::frontChanged),
    };
    if (!m_keys.start()) {
        qCWarning(lcExpander) << "the session's keys cannot be watched; text shortcuts stay off";
        stop();
        return;
    }
    // Later updates come only with a change of application, so the one already in front is looked
    // up here.
    m_frontExcluded = frontIsExcluded();
    m_isRunning = true;
}

void SnippetExpander::stop()
{
    for (const QMetaObject::Connection& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    clearBuffer();
    m_isRunning = false;
}

void SnippetExpander::frontChanged()
{
    // Cached, so that handle need not ask for the front application at every key. The buffer goes
    // too, because text typed in two applications forms no single abbreviation.
    m_frontExcluded = frontIsExcluded();
    clearBuffer();
}

void SnippetExpander::clearBuffer()
{
    // Overwrite before letting go, so typed characters do not linger in freed memory.
    m_buffer.fill(QChar(0));
    m_buffer.clear();
}

bool SnippetExpander::frontIsExcluded() const
{
    const auto front = m_front.frontmost();
    if (!front)
        return false;
    // An empty entry is skipped, or it would match an application whose identifier is empty.
    for (const QString& excluded : m_monitor.excludedApps()) {
        if (!excluded.isEmpty() && excluded.compare(front->identifier, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The pause is measured from the previous key, not from the previous check. With a filled buffer
// and keys at 0, 400 and 1500 ms, the second reuses the answer and the third, 1100 ms later, asks
// again. A true answer makes handle empty the buffer, so the next key asks afresh and the held
// state cannot stick.
bool SnippetExpander::keyboardHeldElsewhere()
{
    const auto now = m_scheduler.now();
    if (m_buffer.isEmpty() || now - m_lastKey >= grabCheckPause)
        m_keyboardHeld = m_poster.secureInputActive();
    m_lastKey = now;
    return m_keyboardHeld;
}

void SnippetExpander::handle(const KeyEvent& event)
{
    // Typed keys are kept only while nothing private may be going on: not in an excluded application (the
    // password managers), not while another client holds the keyboard (a password prompt, a screen lock).
    if (m_snippets.isEmpty() || m_expanding || m_frontExcluded || keyboardHeldElsewhere()) {
        clearBuffer();
        return;
    }
    // Such a key is a command that may move the caret or change the text, after which the buffer
    // would no longer mirror what stands before the caret. Alt alone passes, since it can produce
    // characters.
    if (event.modifiers & (KeyModifier::ctrl | KeyModifier::super)) {
        clearBuffer();
        return;
    }
    switch (event.keysym) {
    case Keysym::returnKey:
    case Keysym::tab:
    case Keysym::isoLeftTab:
    case Keysym::escape:
    case Keysym::keypadEnter:
    case Keysym::home:
    case Keysym::pageUp:
    case Keysym::deleteKey:
    case Keysym::end:
    case Keysym::pageDown:
    case Keysym::left:
    case Keysym::right:
    case Keysym::up:
    case Keysym::down:
        clearBuffer();
        return;
    case Keysym::backSpace:
        if (event.modifiers & KeyModifier::alt) {
            clearBuffer(); // deletes a whole word in most editors
        } else if (!m_buffer.isEmpty()) {
            // Removes one whole grapheme: for "e" with a combining accent after "a" the starts are
            // 0 and 1, so truncating at 1 leaves "a".
            m_buffer.truncate(TextScan::graphemeStarts(m_buffer).last());
        }
        return;
    default:
        break;
    }
    // Keys without text leave the buffer as it is, so pressing Shift does not break an
    // abbreviation.
    if (event.text.isEmpty() || hasControlCharacter(event.text))
        return;
    m_buffer += event.text;
    const auto starts = TextScan::graphemeStarts(m_buffer);
    // At 65 graphemes this cuts everything before the second start, leaving the newest 64.
    if (starts.size() > maxBuffer)
        m_buffer.remove(0, starts.at(starts.size() - maxBuffer));

    const auto matched = Snippets::match(m_buffer, m_snippets.keys());
    if (!matched)
        return;
    const QList<Snippet> list = m_snippets.value(*matched);
    if (list.isEmpty())
        return;
    // Emptied first, so these characters cannot count towards a second match.
    clearBuffer();
    expand(*matched, list);
}

void SnippetExpander::expand(const QString& abbreviation, const QList<Snippet>& snippets)
{
    // Erase nothing unless the expansion can follow: without synthetic keys the user would lose the
    // abbreviation and get nothing for it.
    if (!m_poster.canPost() || !m_trust.isTrusted() || m_poster.secureInputActive()) {
        qCInfo(lcExpander) << "a text shortcut was typed but keys cannot be posted";
        return;
    }
    // A restore left waiting could replace the clipboard between the pastes of this expansion. Its
    // contents stay in m_pendingRestore for reuse below.
    m_scheduler.cancel(m_restoreWork);
    m_restoreWork = 0;
    // Set before the first backspace is posted, so handle ignores keys that come back from the
    // poster. One backspace is posted per grapheme, not per code unit.
    m_expanding = true;
    // No modifier rides on the presses, even one the user still holds (Alt would delete whole words).
    if (!m_poster.postKeysym(Keysym::backSpace, {}, int(TextScan::graphemeCount(abbreviation)))) {
        qCWarning(lcExpander) << "the abbreviation could not be erased";
        m_expanding = false;
        return;
    }
    // Holds its own copy of the snippets, because the saved contents may arrive after this call
    // has returned.
    auto proceed = [this, snippets](std::optional<ClipboardMonitor::SavedItems> saved) {
        paste(pasteList(snippets), [this, snippets, saved](bool success) { finish(success, snippets, saved); });
    };
    if (m_pendingRestore) {
        // The contents from before the first of several quick expansions are the ones to put back.
        proceed(m_pendingRestore);
        return;
    }
    // The first write replaces the clipboard, so pasting waits until its contents have been read.
    whenReady(m_monitor.contents(), this,
        [proceed](std::optional<ClipboardMonitor::SavedItems> saved) { proceed(std::move(saved)); });
}

void SnippetExpander::paste(QList<ClipboardPayload> remaining, std::function<void(bool)> completion)
{
    if (remaining.isEmpty()) {
        completion(true);
        return;
    }
    // Asked again before each item, since a password prompt can open between two pastes; the item
    // is then not written either.
    if (m_poster.secureInputActive()) {
        completion(false);
        return;
    }
    const ClipboardPayload first = remaining.takeFirst();
    if (!m_monitor.write(first, false, true)) {
        completion(false);
        return;
    }
    if (m_trust.isTrusted() && !m_poster.postPaste()) {
        completion(false);
        return;
    }
    if (remaining.isEmpty()) {
        completion(true);
        return;
    }
    // Each item takes one scheduled step, leaving the target time to read the clipboard before the
    // next write. Three payloads go out at about 0, 180 and 360 ms, and completion runs right
    // after the third.
    m_pasteWork = m_scheduler.after(pasteInterval, this, [this, remaining = std::move(remaining), completion] {
        m_pasteWork = 0;
        paste(remaining, completion);
    });
}

void SnippetExpander::finish(
    bool success, const QList<Snippet>& snippets, const std::optional<ClipboardMonitor::SavedItems>& saved)
{
    // Cleared before the signal, so a receiver finds the expander ready again.
    m_expanding = false;
    if (success)
        Q_EMIT expanded(snippets);
    if (!saved) {
        m_pendingRestore.reset();
        return;
    }
    // Kept after a failure too, because an item may already have replaced the clipboard.
    m_pendingRestore = saved;
    // Read after the last write, so the expansion's own writes do not count as a new copy.
    const qint64 noted = m_monitor.changeCount();
    m_scheduler.cancel(m_restoreWork);
    m_restoreWork = m_scheduler.after(restoreDelay, this, [this, noted] {
        m_restoreWork = 0;
        const auto items = std::move(m_pendingRestore);
        // A moved-from optional still counts as filled; without the reset the next expansion would
        // take the emptied value for saved contents.
        m_pendingRestore.reset();
        // Anything copied in the meantime stays.
        if (items && m_monitor.changeCount() == noted)
            m_monitor.restore(*items);
    });
}

} // namespace velmo
