#pragma once

#include <QString>
#include <QStringView>

namespace velmo {

// The text a reader sees in an HTML fragment, drawn in one pass over the markup so that its cost grows with its
// length alone, whatever the markup nests or spans: tags and comments dropped, the content of scripts, styles
// and titles hidden, character references (named ones of HTML 4, and numeric ones) resolved, spaces collapsed
// outside preformatted text, and one line break between blocks (paragraphs, list items, table cells and rows).
// Never fails on malformed markup. Safe on any thread.
namespace HtmlText {
    QString plainText(QStringView html);
}

} // namespace velmo
