/*
 * Reads an RTF document in one pass and keeps its text. Ordinary characters collect as raw bytes
 * and are decoded together in the document's code page, while characters that RTF names or numbers
 * go straight to the output. The two streams stay in order because the pending bytes are flushed
 * before such a character is appended. Braces save and restore the reading state, so a skipped
 * destination ends with its group. A last step repairs broken surrogates.
 */
#include "capture/RtfText.h"

#include <QSet>
#include <QStringDecoder>
#include <vector>

namespace velmo::RtfText {

namespace {

    // Input that opens a group while 512 are already open is answered with none, which bounds the
    // stack for hostile nesting.
    constexpr int kMaxDepth = 512;

    struct GroupState {
        bool skip = false; // inside a destination that holds no document text
        int unicodeSkip = 1; // fallback characters that follow each \uN
    };

    // Destinations whose contents would otherwise show up as text, such as the hex digits of a
    // picture or the address in a link's fldinst. The visible half of a link, fldrslt, is absent
    // on purpose of its text being kept.
    const QSet<QByteArray>& skippedDestinations()
    {
        static const QSet<QByteArray> words {
            "fonttbl",
            "colortbl",
            "stylesheet",
            "info",
            "pict",
            "object",
            "header",
            "headerl",
            "headerr",
            "headerf",
            "footer",
            "footerl",
            "footerr",
            "footerf",
            "footnote",
            "themedata",
            "colorschememapping",
            "latentstyles",
            "datastore",
            "xmlnstbl",
            "listtable",
            "listoverridetable",
            "rsidtbl",
            "generator",
            "fldinst",
            "filetbl",
            "revtbl",
            "pgdsctbl",
            "mmathPr",
            "xmlopen",
            "bkmkstart",
            "bkmkend",
            "nonshppict",
            "template",
            "expandedcolortbl",
        };
        return words;
    }

    class Extractor {
    public:
        explicit Extractor(const QByteArray& rtf)
            : m_in(rtf)
        {
        }

        std::optional<QString> run()
        {
            // The signature has to be at the very first byte; even leading white space gives none.
            if (!m_in.startsWith("{\\rtf"))
                return std::nullopt;
            std::vector<GroupState> stack;
            GroupState state;
            qsizetype i = 0;
            const qsizetype n = m_in.size();
            int pendingSkip = 0; // fallback characters still to drop after a \uN
            while (i < n) {
                const char c = m_in[i];
                if (c == '{') {
                    if (stack.size() >= kMaxDepth)
                        return std::nullopt;
                    stack.push_back(state);
                    ++i;
                    pendingSkip = 0;
                } else if (c == '}') {
                    if (stack.empty())
                        break; // the document's closing brace; anything after it is not part of it
                    state = stack.back();
                    stack.pop_back();
                    ++i;
                    pendingSkip = 0;
                } else if (c == '\\') {
                    // The returned index always lies past the backslash, which guarantees that the
                    // loop advances even on malformed input.
                    i = control(i + 1, state, pendingSkip);
                } else if (c == '\r' || c == '\n') {
                    // Bare line breaks only lay out the RTF source. They are neither text nor
                    // counted as fallback characters.
                    ++i;
                } else {
                    if (pendingSkip > 0)
                        --pendingSkip;
                    else if (!state.skip)
                        m_bytes.append(c);
                    ++i;
                }
            }
            // Bytes after the last control word are still waiting here. Groups left open are
            // accepted, so a truncated document yields the text read so far.
            flushBytes();
            return sanitized(m_out);
        }

    private:
        // Handles the control word or symbol starting at `i` (after the backslash); returns the next index.
        qsizetype control(qsizetype i, GroupState& state, int& pendingSkip)
        {
            const qsizetype n = m_in.size();
            if (i >= n)
                return n;
            const char c = m_in[i];
            if (!isAsciiLetter(c)) {
                // Control symbols.
                switch (c) {
                case '\\':
                case '{':
                case '}':
                    textByte(c, state, pendingSkip);
                    return i + 1;
                case '~':
                    textChar(QChar(0x00A0), state, pendingSkip);
                    return i + 1;
                case '_':
                    textChar(QChar(0x2011), state, pendingSkip);
                    return i + 1;
                case '*':
                    state.skip = true; // an optional destination the reader does not know
                    return i + 1;
                case '\'': {
                    // \'e9 gives 14 * 16 + 9 = 233, a byte still to be decoded in the code page. A
                    // missing or non-hex digit gives -1, and then just the apostrophe is stepped
                    // over. The whole escape counts as one fallback character.
                    const int hi = i + 1 < n ? hexValue(m_in[i + 1]) : -1;
                    const int lo = i + 2 < n ? hexValue(m_in[i + 2]) : -1;
                    if (hi < 0 || lo < 0)
                        return std::min(n, i + 1);
                    if (pendingSkip > 0)
                        --pendingSkip;
                    else if (!state.skip)
                        m_bytes.append(char(hi * 16 + lo));
                    return i + 3;
                }
                case '\r':
                case '\n':
                    // A backslash before a line break means a paragraph break. With CRLF the CR is
                    // taken here and the main loop drops the LF, so one break results.
                    textChar(QChar(u'\n'), state, pendingSkip);
                    return i + 1;
                default:
                    return i + 1; // \- (optional hyphen), \| and others carry no text
                }
            }
            qsizetype j = i;
            while (j < n && j - i < 32 && isAsciiLetter(m_in[j]))
                ++j;
            const QByteArray word = m_in.mid(i, j - i);
            while (j < n && isAsciiLetter(m_in[j]))
                ++j; // an absurdly long word: the rest is dropped
            bool hasParam = false;
            long long param = 0;
            bool negative = false;
            if (j < n && m_in[j] == '-') {
                negative = true;
                ++j;
            }
            int digits = 0;
            while (j < n && m_in[j] >= '0' && m_in[j] <= '9') {
                // Ten digits at most enter the value, so it cannot overflow; further digits are
                // consumed without effect.
                if (digits < 10)
                    param = param * 10 + (m_in[j] - '0');
                ++digits;
                hasParam = true;
                ++j;
            }
            if (negative)
                param = -param;
            // One space ends the control word and belongs to it; a second space is text.
            if (j < n && m_in[j] == ' ')
                ++j;

            if (word == "par" || word == "line" || word == "sect" || word == "row")
                textChar(QChar(u'\n'), state, pendingSkip);
            else if (word == "tab" || word == "cell")
                textChar(QChar(u'\t'), state, pendingSkip);
            else if (word == "emdash")
                textChar(QChar(0x2014), state, pendingSkip);
            else if (word == "endash")
                textChar(QChar(0x2013), state, pendingSkip);
            else if (word == "bullet")
                textChar(QChar(0x2022), state, pendingSkip);
            else if (word == "lquote")
                textChar(QChar(0x2018), state, pendingSkip);
            else if (word == "rquote")
                textChar(QChar(0x2019), state, pendingSkip);
            else if (word == "ldblquote")
                textChar(QChar(0x201C), state, pendingSkip);
            else if (word == "rdblquote")
                textChar(QChar(0x201D), state, pendingSkip);
            else if (word == "uc" && hasParam)
                state.unicodeSkip = int(std::clamp<long long>(param, 0, 16));
            else if (word == "u" && hasParam) {
                long long unit = param < 0 ? param + 65536 : param;
                if (unit >= 0 && unit <= 0xFFFF && !state.skip) {
                    flushBytes();
                    m_out.append(QChar(char16_t(unit)));
                }
                // Set even when the unit was out of range or in a skipped group, because the
                // fallback characters follow in the input either way.
                pendingSkip = state.unicodeSkip;
            } else if (word == "ansicpg" && hasParam)
                m_codePage = int(param);
            else if (word == "bin" && hasParam) {
                // Raw binary follows and may contain braces or backslashes, so it is jumped over
                // unread. Limiting the count to n before adding keeps the sum from overflowing.
                if (param > 0)
                    j = std::min<qsizetype>(n, j + qsizetype(std::min<long long>(param, n)));
            } else if (skippedDestinations().contains(word))
                state.skip = true;
            return j;
        }

        static int hexValue(char c)
        {
            if (c >= '0' && c <= '9')
                return c - '0';
            if (c >= 'a' && c <= 'f')
                return c - 'a' + 10;
            if (c >= 'A' && c <= 'F')
                return c - 'A' + 10;
            return -1;
        }

        static bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

        void textByte(char c, const GroupState& state, int& pendingSkip)
        {
            if (pendingSkip > 0)
                --pendingSkip;
            else if (!state.skip)
                m_bytes.append(c);
        }

        // For characters known by code point rather than by code-page byte. Such a character ends
        // any pending fallback instead of being counted as part of it.
        void textChar(QChar c, const GroupState& state, int& pendingSkip)
        {
            pendingSkip = 0;
            if (state.skip)
                return;
            // Without this flush the character would come out ahead of the text that precedes it.
            flushBytes();
            m_out.append(c);
        }

        void flushBytes()
        {
            if (m_bytes.isEmpty())
                return;
            const QByteArray name
                = m_codePage == 65001 ? QByteArray("UTF-8") : QByteArray("windows-") + QByteArray::number(m_codePage);
            // Decoding a whole run at once keeps multi-byte sequences together. For a code page Qt
            // has no decoder for, Latin-1 maps each byte to the code point of the same value, so
            // the run is not lost.
            QStringDecoder decoder(name.constData());
            if (decoder.isValid())
                m_out.append(decoder.decode(m_bytes));
            else
                m_out.append(QString::fromLatin1(m_bytes));
            m_bytes.clear();
        }

        // Lone surrogates from broken \u escapes become U+FFFD so the text is always valid.
        static QString sanitized(const QString& text)
        {
            QString out;
            out.reserve(text.size());
            for (qsizetype k = 0; k < text.size(); ++k) {
                const QChar c = text[k];
                // A proper pair is copied whole and the index moves past its second half;
                // otherwise that half would be replaced as a lone surrogate.
                if (c.isHighSurrogate() && k + 1 < text.size() && text[k + 1].isLowSurrogate()) {
                    out.append(c);
                    out.append(text[++k]);
                } else if (c.isSurrogate()) {
                    out.append(QChar(QChar::ReplacementCharacter));
                } else {
                    out.append(c);
                }
            }
            return out;
        }

        // Refers to the caller's bytes, which must outlive the extractor; plainText() uses it up
        // within one expression.
        const QByteArray& m_in;
        QByteArray m_bytes; // raw text bytes in the document's code page, not yet decoded
        QString m_out;
        // Holds until an \ansicpg word names another code page.
        int m_codePage = 1252;
    };

} // namespace

std::optional<QString> plainText(const QByteArray& rtf) { return Extractor(rtf).run(); }

} // namespace velmo::RtfText
