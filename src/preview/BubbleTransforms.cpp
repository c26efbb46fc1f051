#include "preview/BubbleTransforms.h"

#include <QStringList>

namespace velmo::BubbleTransforms {

namespace {
    bool bubbleTransformsBlank(QChar c)
    {
        // Horizontal white space: spaces, tabs and the other separators that do not break a line.
        return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
    }

    bool bubbleTransformsSpaceOrBreak(QChar c) { return c.isSpace(); }
} // namespace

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

QString titleCase(const QString& text)
{
    QString result = text.toLower();
    bool wordStart = true;
    for (QChar& c : result) {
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
        explicit BubbleJsonPrinter(const QString& text)
            : m_text(text)
        {
        }

        std::optional<QString> run()
        {
            skipSpace();
            if (m_pos >= m_text.size() || (peek() != QLatin1Char('{') && peek() != QLatin1Char('[')))
                return std::nullopt;
            if (!value(0))
                return std::nullopt;
            skipSpace();
            if (m_pos != m_text.size())
                return std::nullopt;
            return m_out;
        }

    private:
        static constexpr int maxDepth = 512;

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

        bool value(int depth)
        {
            if (depth > maxDepth)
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
                if (QStringView(m_text).mid(m_pos).startsWith(w)) {
                    m_out += w;
                    m_pos += w.size();
                    return true;
                }
            }
            return number();
        }

        bool container(int depth, QChar close, bool object)
        {
            m_out += m_text[m_pos++];
            skipSpace();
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
                    bool ok = false;
                    const ushort code = QStringView(m_text).mid(m_pos, 4).toUShort(&ok, 16);
                    if (!ok || m_pos + 4 > m_text.size())
                        return false;
                    value += QChar(code);
                    m_pos += 4;
                    break;
                }
                default:
                    return false;
                }
            }
            m_out += QLatin1Char('"');
            for (QChar c : value) {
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

        bool number()
        {
            const qsizetype start = m_pos;
            const auto digits = [this] {
                const qsizetype from = m_pos;
                while (m_pos < m_text.size() && peek().unicode() >= '0' && peek().unicode() <= '9')
                    ++m_pos;
                return m_pos > from;
            };
            if (peek() == QLatin1Char('-'))
                ++m_pos;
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

        const QString& m_text;
        qsizetype m_pos = 0;
        QString m_out;
    };
} // namespace

std::optional<QString> prettyJson(const QString& text)
{
    // Only arrays and objects are written again; a bare value, or text that is no JSON, gives nothing.
    return BubbleJsonPrinter(text).run();
}

const QList<Transform>& all()
{
    static const QList<Transform> transforms {
        { QStringLiteral("Plain"), QStringLiteral("Copy as Plain"), [](const QString& t) { return std::optional(t); } },
        { QStringLiteral("Trimmed"), QStringLiteral("Copy as Trimmed"),
            [](const QString& t) { return std::optional(trimmed(t)); } },
        { QStringLiteral("lowercase"), QStringLiteral("Copy as lowercase"),
            [](const QString& t) { return std::optional(t.toLower()); } },
        { QStringLiteral("UPPERCASE"), QStringLiteral("Copy as UPPERCASE"),
            [](const QString& t) { return std::optional(t.toUpper()); } },
        { QStringLiteral("Title Case"), QStringLiteral("Copy as Title Case"),
            [](const QString& t) { return std::optional(titleCase(t)); } },
        { QStringLiteral("JSON"), QStringLiteral("Copy as formatted JSON"), prettyJson },
    };
    return transforms;
}

} // namespace velmo::BubbleTransforms
