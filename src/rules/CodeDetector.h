#pragma once

#include <QString>
#include <QStringList>

namespace velmo {

// Decides whether a copied text is source code, a command, markup, data or a query rather than prose.
// Pure functions over shared read-only compiled expressions; callable from any thread.
namespace CodeDetector {
    // `sourceID` is the identifier of the application the text came from (empty when unknown).
    bool isCode(const QString& text, const QString& sourceID);
    // The score of a prepared (trimmed, cut) text: 2 for a line with a strong marker, 1 each for a line
    // end and an operator, over the first 200 non-empty lines; 0 for prose.
    int score(const QString& text);
    // Whether a prepared text reads as one prose sentence.
    bool isSentence(const QString& text);
    // Whether the application is a code editor, whose copies are judged with the lower threshold.
    bool isEditor(const QString& sourceID);
    // The identifiers of the code editors (compared without regard to case).
    const QStringList& editors();
} // namespace CodeDetector

} // namespace velmo
