/*
 * Rewrites a text for copying and publishes the rewrites as a fixed list of titled functions.
 * Every entry has the same signature, so a caller handles them alike; only the JSON entry can end
 * in an error. Trimming and title case are plain passes over the characters. JSON goes through a
 * recursive descent parser that checks the text and writes the indented result in the same pass,
 * with one read position and one output string shared by its methods, so the first failure ends
 * the whole run.
 */
#include "preview/BubbleTransforms.h"

#include <QStringList>

#include <algorithm>

namespace velmo::BubbleTransforms {

namespace {
    bool bubbleTransformsBlank(QChar c)
    {
        // Horizontal white space: spaces, tabs and the other separators that do not break a line.
        return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
    }

    bool bubbleTransformsSpaceOrBreak(QChar c) { return c.isSpace(); }
} // namespace

// Trims each line, then the text as a whole: "  a \n\n\tb\n" becomes the lines "a", "", "b" and
// "", and the last step leaves "a\n\nb". Empty lines in the middle stay.
QString trimmed(const QString& text)
{
    // Split at every line feed that does not follow a carriage return: a CR LF pair stays inside its line.
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\n') && !(i > 0 && text[i - 1] == QLatin1Char('\r'))) {
            lines.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    // The rest after the last break, empty when the text ends in one, so that join() puts every
    // break back.
    lines.append(text.mid(start));
    for (QString& line : lines) {
        qsizetype from = 0;
        qsizetype to = line.size();
        while (from < to && bubbleTransformsBlank(line[from]))
            ++from;
        while (to > from && bubbleTransformsBlank(line[to - 1]))
            --to;
        line = line.mid(from, to - from);
    }
    const QString joined = lines.join(QLatin1Char('\n'));
    qsizetype from = 0;
    qsizetype to = joined.size();
    while (from < to && bubbleTransformsSpaceOrBreak(joined[from]))
        ++from;
    while (to > from && bubbleTransformsSpaceOrBreak(joined[to - 1]))
        --to;
    return joined.mid(from, to - from);
}

// Lowers everything first, then raises the first character of each word in place: "DON'T stop"
// gives "Don't Stop".
QString titleCase(const QString& text)
{
    QString result = text.toLower();
    bool wordStart = true;
    for (QChar& c : result) {
        // An apostrophe, straight or curly, continues a word but cannot start one; without this
        // "don't" would become "Don'T". A digit counts as the word's start, so "3rd" keeps its
        // small r.
        if (c.isLetterOrNumber() || (!wordStart && (c == QLatin1Char('\'') || c == QChar(0x2019)))) {
            if (wordStart)
                c = c.toUpper();
            wordStart = false;
        } else {
            wordStart = true;
        }
    }
    return result;
}

namespace {
    // A JSON reader that writes what it reads again, indented by two spaces: keys keep their order and
    // numbers their digits; strings are written with only the escapes JSON needs ("/" stays as it is).
    class BubbleJsonPrinter {
    public:
        // The budget is eight times the source, held between 1 Mi and 64 Mi UTF-16 units: 1,000
        // units of text get 1,048,576, 1,000,000 get 8,000,000, and 10,000,000 get the cap of
        // 67,108,864.
        explicit BubbleJsonPrinter(const QString& text)
            : m_text(text)
            , m_budget(std::min<qsizetype>(maxOutput, std::max<qsizetype>(minBudget, text.size() * budgetFactor)))
        {
        }

        // Parses the whole text once. The position and output are not reset, so a printer serves a
        // single run.
        Outcome run()
        {
            skipSpace();
            if (m_pos >= m_text.size() || (peek() != QLatin1Char('{') && peek() != QLatin1Char('[')))
                return tl::unexpected(QString());
            const bool parsed = value(0);
            // Asked before the parse result, because value() returns false both for bad syntax and
            // for a spent budget, and only the second has a sentence to show.
            if (m_overBudget)
                return tl::unexpected(QStringLiteral("This JSON is too large to format."));
            if (!parsed)
                return tl::unexpected(QString());
            skipSpace();
            // Anything but white space after the closing bracket, as in "{} x", makes the text
            // invalid.
            if (m_pos != m_text.size())
                return tl::unexpected(QString());
            return m_out;
        }

    private:
        // Bounds the recursion of value() and container(), and so the stack: a value at depth 513
        // fails, with no sentence.
        static constexpr int maxDepth = 512;
        // Indentation grows with depth, so a small, deeply nested text can ask for a result hundreds of times
        // its size: the work stops once the result outgrows a few times its source.
        static constexpr qsizetype budgetFactor = 8;
        static constexpr qsizetype minBudget = 1 << 20;
        static constexpr qsizetype maxOutput = 64 << 20;

        // Past the end this gives a null character, which matches no JSON token, so callers can
        // compare without a bounds check.
        QChar peek() const { return m_pos < m_text.size() ? m_text[m_pos] : QChar(); }
        void skipSpace()
        {
            while (m_pos < m_text.size()
                && (peek() == QLatin1Char(' ') || peek() == QLatin1Char('\t') || peek() == QLatin1Char('\n')
                    || peek() == QLatin1Char('\r')))
                ++m_pos;
        }
        void newline(int depth)
        {
            m_out += QLatin1Char('\n');
            m_out += QString(depth * 2, QLatin1Char(' '));
        }

        static int hexDigit(QChar c)
        {
            const char16_t u = c.unicode();
            if (u >= u'0' && u <= u'9')
                return u - u'0';
            if (u >= u'a' && u <= u'f')
                return u - u'a' + 10;
            if (u >= u'A' && u <= u'F')
                return u - u'A' + 10;
            return -1;
        }

        // The flag stays set once raised, so run() still sees it after the recursion has unwound.
        // The check comes at the start of each value, not at each character written.
        bool withinBudget()
        {
            m_overBudget = m_overBudget || m_out.size() > m_budget;
            return !m_overBudget;
        }

        // Chooses the reader by the first character. What fits nothing else goes to number(),
        // which fails when it finds no digits.
        bool value(int depth)
        {
            if (depth > maxDepth || !withinBudget())
                return false;
            skipSpace();
            const QChar c = peek();
            if (c == QLatin1Char('{'))
                return container(depth, QLatin1Char('}'), true);
            if (c == QLatin1Char('['))
                return container(depth, QLatin1Char(']'), false);
            if (c == QLatin1Char('"'))
                return string();
            for (const char* word : { "true", "false", "null" }) {
                const QLatin1String w(word);
                // A prefix match is enough: in "[truex]" the word is taken and container() then
                // fails on the x, which is neither a comma nor the closing bracket.
                if (QStringView(m_text).mid(m_pos).startsWith(w)) {
                    m_out += w;
                    m_pos += w.size();
                    return true;
                }
            }
            return number();
        }

        // Expects the position on the opening bracket. Members go on lines of their own at depth +
        // 1 and the closing bracket returns to depth: in "[[1]]" the 1 is indented by four spaces
        // and the inner "]" by two.
        bool container(int depth, QChar close, bool object)
        {
            m_out += m_text[m_pos++];
            skipSpace();
            // Empty containers stay on one line as {} or [], even with white space between the
            // brackets.
            if (peek() == close) {
                m_out += close;
                ++m_pos;
                return true;
            }
            while (true) {
                newline(depth + 1);
                skipSpace();
                if (object) {
                    if (peek() != QLatin1Char('"') || !string())
                        return false;
                    skipSpace();
                    if (peek() != QLatin1Char(':'))
                        return false;
                    ++m_pos;
                    m_out += QStringLiteral(" : ");
                }
                if (!value(depth + 1))
                    return false;
                skipSpace();
                if (peek() == QLatin1Char(',')) {
                    ++m_pos;
                    m_out += QLatin1Char(',');
                    // Back to the top, which demands another member: a comma before the closing
                    // bracket, as in "[1,]", fails.
                    continue;
                }
                if (peek() != close)
                    return false;
                ++m_pos;
                newline(depth);
                m_out += close;
                return true;
            }
        }

        bool string()
        {
            ++m_pos; // the opening quote
            QString value;
            while (true) {
                if (m_pos >= m_text.size())
                    return false;
                const QChar c = m_text[m_pos++];
                if (c == QLatin1Char('"'))
                    break;
                // JSON allows control characters in a string only as escapes.
                if (c.unicode() < 0x20)
                    return false;
                if (c != QLatin1Char('\\')) {
                    value += c;
                    continue;
                }
                if (m_pos >= m_text.size())
                    return false;
                const QChar e = m_text[m_pos++];
                switch (e.unicode()) {
                case '"':
                    value += QLatin1Char('"');
                    break;
                case '\\':
                    value += QLatin1Char('\\');
                    break;
                case '/':
                    value += QLatin1Char('/');
                    break;
                case 'b':
                    value += QLatin1Char('\b');
                    break;
                case 'f':
                    value += QLatin1Char('\f');
                    break;
                case 'n':
                    value += QLatin1Char('\n');
                    break;
                case 'r':
                    value += QLatin1Char('\r');
                    break;
                case 't':
                    value += QLatin1Char('\t');
                    break;
                case 'u': {
                    // Exactly four hex digits; a surrogate keeps its code unit and is written back escaped when
                    // unpaired.
                    if (m_pos + 4 > m_text.size())
                        return false;
                    ushort code = 0;
                    for (qsizetype i = 0; i < 4; ++i) {
                        const int digit = hexDigit(m_text[m_pos + i]);
                        if (digit < 0)
                            return false;
                        code = ushort(code * 16 + digit);
                    }
                    value += QChar(code);
                    m_pos += 4;
                    break;
                }
                default:
                    return false;
                }
            }
            m_out += QLatin1Char('"');
            for (qsizetype i = 0; i < value.size(); ++i) {
                const QChar c = value[i];
                if (c.isSurrogate()) {
                    // A high surrogate must be followed at once by a low one; a lone half of
                    // either kind is written as an escape, since it is no character by itself.
                    const bool paired = c.isHighSurrogate() && i + 1 < value.size() && value[i + 1].isLowSurrogate();
                    if (!paired) {
                        m_out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
                        continue;
                    }
                    m_out += c;
                    m_out += value[++i];
                    continue;
                }
                switch (c.unicode()) {
                case '"':
                    m_out += QStringLiteral("\\\"");
                    break;
                case '\\':
                    m_out += QStringLiteral("\\\\");
                    break;
                case '\n':
                    m_out += QStringLiteral("\\n");
                    break;
                case '\r':
                    m_out += QStringLiteral("\\r");
                    break;
                case '\t':
                    m_out += QStringLiteral("\\t");
                    break;
                case '\b':
                    m_out += QStringLiteral("\\b");
                    break;
                case '\f':
                    m_out += QStringLiteral("\\f");
                    break;
                default:
                    if (c.unicode() < 0x20)
                        m_out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
                    else
                        m_out += c;
                }
            }
            m_out += QLatin1Char('"');
            return true;
        }

        // Checks the JSON number grammar and then copies the source slice, with no conversion that
        // could round: "1.50" and "1E+2" stay as they are.
        bool number()
        {
            const qsizetype start = m_pos;
            // True only when at least one digit was read, which rejects "-", "1." and "2e".
            const auto digits = [this] {
                const qsizetype from = m_pos;
                while (m_pos < m_text.size() && peek().unicode() >= '0' && peek().unicode() <= '9')
                    ++m_pos;
                return m_pos > from;
            };
            if (peek() == QLatin1Char('-'))
                ++m_pos;
            // A leading zero stands alone: in "01" the 1 is left unread and the caller fails on
            // it.
            if (peek() == QLatin1Char('0'))
                ++m_pos;
            else if (!digits())
                return false;
            if (peek() == QLatin1Char('.')) {
                ++m_pos;
                if (!digits())
                    return false;
            }
            if (peek() == QLatin1Char('e') || peek() == QLatin1Char('E')) {
                ++m_pos;
                if (peek() == QLatin1Char('+') || peek() == QLatin1Char('-'))
                    ++m_pos;
                if (!digits())
                    return false;
            }
            m_out += QStringView(m_text).mid(start, m_pos - start);
            return true;
        }

        // Held by reference, so the text must outlive the printer; prettyJson() uses it within one
        // expression.
        const QString& m_text;
        const qsizetype m_budget;
        qsizetype m_pos = 0;
        QString m_out;
        bool m_overBudget = false;
    };
} // namespace

Outcome prettyJson(const QString& text)
{
    // Only arrays and objects are written again; a bare value, or text that is no JSON, gives nothing.
    return BubbleJsonPrinter(text).run();
}

// Built at the first call and kept until the program ends, so the reference stays valid; C++ makes
// this first construction thread-safe.
const QList<Transform>& all()
{
    static const QList<Transform> transforms {
        { QStringLiteral("Plain"), QStringLiteral("Copy as Plain"),
            [](const QString& t) -> Outcome { return Outcome(t); } },
        { QStringLiteral("Trimmed"), QStringLiteral("Copy as Trimmed"),
            [](const QString& t) -> Outcome { return Outcome(trimmed(t)); } },
        { QStringLiteral("lowercase"), QStringLiteral("Copy as lowercase"),
            [](const QString& t) -> Outcome { return Outcome(t.toLower()); } },
        { QStringLiteral("UPPERCASE"), QStringLiteral("Copy as UPPERCASE"),
            [](const QString& t) -> Outcome { return Outcome(t.toUpper()); } },
        { QStringLiteral("Title Case"), QStringLiteral("Copy as Title Case"),
            [](const QString& t) -> Outcome { return Outcome(titleCase(t)); } },
        { QStringLiteral("JSON"), QStringLiteral("Copy as formatted JSON"), prettyJson },
    };
    return transforms;
}

} // namespace velmo::BubbleTransforms
