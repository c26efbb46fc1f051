#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QTextLayout>

namespace velmo {

// Source text coloured for display: the text, one format range per token, the font and the fixed line height.
struct HighlightedCode {
    QString text;
    QList<QTextLayout::FormatRange> formats;
    QFont font;
    qreal lineHeight = 0;
    bool wrap = true;
    qreal headIndent = 0; // continuation lines of a wrapped line stand indented by this
    bool isEmpty() const { return text.isEmpty(); }
};

// Colours comments, strings, keywords, type names and numbers of any common language with one pattern,
// compiled once and shared. Knows no language; used on the GUI thread.
class CodeHighlighter final {
public:
    enum class Token { Comment = 1, String, Keyword, TypeName, Number };
    struct Match {
        qsizetype start = 0;
        qsizetype length = 0;
        Token token = Token::Comment;
        bool operator==(const Match&) const = default;
    };

    // The tokens of a text, left to right, never overlapping.
    static QList<Match> tokens(const QString& text);
    // 1.48 × size rounded to whole points (10.5 gives 16, 12.5 gives 19).
    static qreal lineHeight(qreal size);
    static QColor color(Token token);
    static QColor baseColor();
    // The first `limit` user-perceived characters of `text`, coloured.
    static HighlightedCode highlight(const QString& text, int limit, qreal size, bool wrap);
};

} // namespace velmo
