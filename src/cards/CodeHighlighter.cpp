/*
 * Colours source text with a single regular expression and no per-language rules. highlight cuts
 * the text to its limit, has tokens find the matches in what is left, and turns each match into a
 * format range with its colour. The compiled pattern is the only state kept between calls.
 */
#include "cards/CodeHighlighter.h"

#include "cards/CardLayout.h"
#include "theme/ThemeFonts.h"

#include <QRegularExpression>
#include <cmath>

namespace velmo {

namespace {
    // Five groups, tried in this order at each position: comment, string, keyword, type name, number.
    const QRegularExpression& codeTokens()
    {
        static const QRegularExpression pattern(
            QStringLiteral(
                R"((//[^\n]*|(?<![\w"#])# [^\n]*|/\*[\s\S]*?\*/|(?<![\w-])--\s[^\n]*|<!--[\s\S]*?-->))"
                R"(|("(?:[^"\\\n]|\\.)*"|'(?:[^'\\\n]|\\.)*'|`(?:[^`\\]|\\.)*`))"
                R"(|\b((?i:select|from|where|insert|into|update|delete|create|alter|drop|table|constraint|index|add|)"
                R"(join|inner|outer|left|right|on|group|order|by|having|limit|offset|values|primary|foreign|key|)"
                R"(references|unique|check|exists|not|and|or|is|null|distinct|union|returning|cascade|begin|commit))"
                R"(|let|var|func|const|return|struct|class|enum|import|export|if|else|elif|for|in|while|switch|case|)"
                R"(default|guard|def|function|public|private|protected|static|async|await|try|catch|throw|throws|new|)"
                R"(this|some|self|true|false|nil|None|True|False|fn|pub|impl|mut|use|package|interface|type|extends|)"
                R"(implements|yield|lambda|echo|do|break|continue)\b)"
                R"(|\b([A-Z][A-Za-z0-9_]+)\b|\b(\d+(?:\.\d+)?)\b)"),
            QRegularExpression::MultilineOption | QRegularExpression::UseUnicodePropertiesOption);
        return pattern;
    }
}

QList<CodeHighlighter::Match> CodeHighlighter::tokens(const QString& text)
{
    QList<Match> out;
    const QRegularExpression& re = codeTokens();
    Q_ASSERT(re.isValid());
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Just one of the five groups takes part in a match; the others report a start of -1. The
        // group's number is cast to Token, so the groups and the enumerators must keep the same
        // order, from 1.
        for (int g = 1; g <= 5; ++g) {
            if (m.capturedStart(g) >= 0) {
                out.append({ m.capturedStart(g), m.capturedLength(g), Token(g) });
                break;
            }
        }
    }
    return out;
}

qreal CodeHighlighter::lineHeight(qreal size) { return std::round(1.48 * size); }

QColor CodeHighlighter::color(Token token)
{
    switch (token) {
    case Token::Comment:
        return QColor::fromRgbF(0.5f, 0.55f, 0.6f);
    case Token::String:
        return QColor::fromRgbF(0.99f, 0.52f, 0.44f);
    case Token::Keyword:
        return QColor::fromRgbF(0.99f, 0.48f, 0.7f);
    case Token::TypeName:
        return QColor::fromRgbF(0.37f, 0.85f, 1.0f);
    case Token::Number:
        return QColor::fromRgbF(0.85f, 0.79f, 0.49f);
    }
    return baseColor();
}

QColor CodeHighlighter::baseColor() { return QColor::fromRgbF(0.84f, 0.86f, 0.90f); }

HighlightedCode CodeHighlighter::highlight(const QString& text, int limit, qreal size, bool wrap)
{
    HighlightedCode code;
    // The cut comes before the matching, so that the ranges index the text actually shown and none
    // reaches past its end.
    code.text = CardLayout::graphemePrefix(text, limit);
    code.font = ThemeFonts::monospaced(size);
    code.lineHeight = lineHeight(size);
    code.wrap = wrap;
    code.headIndent = wrap ? 1.2 * size : 0;
    for (const Match& m : tokens(code.text)) {
        QTextLayout::FormatRange range;
        range.start = int(m.start);
        range.length = int(m.length);
        range.format.setForeground(color(m.token));
        code.formats.append(range);
    }
    return code;
}

} // namespace velmo
