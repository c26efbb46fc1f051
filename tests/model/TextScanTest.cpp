/*
 * Checks that cutting text into user-perceived characters gives the same result whether the whole
 * text is scanned or only a prefix is wanted. graphemeStarts supplies the reference positions, and
 * graphemeCount and graphemePrefix are compared with them. The samples mix scripts and run long,
 * so that a scan which stops early would show a difference.
 */
#include "model/TextScan.h"

#include <gtest/gtest.h>

using namespace velmo;

namespace {

QString repeated(const char* utf8, int times) { return QString::fromUtf8(utf8).repeated(times); }

// A high surrogate followed by a low one is stepped over as a pair. Any surrogate met outside such
// a pair has lost its partner, which is what a cut through the middle of an emoji leaves behind.
bool hasLoneSurrogate(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return true;
    }
    return false;
}

} // namespace

// The toolkit tailors its cuts per script run, and a run of leading emoji or symbols takes the script of the
// first letter after it, however far away: a cut must not depend on where a reader stops looking.
TEST(TextScanGraphemes, PrefixesMatchTheWholeTextAndKeepSurrogatePairs)
{
    struct Case {
        const char* name;
        QString text;
    };
    const Case cases[] = {
        { "emoji then Devanagari", QString::fromUtf8("👍क") },
        { "family then Devanagari", QString::fromUtf8("👨‍👩‍👧क") },
        { "skin tone then Devanagari", QString::fromUtf8("👍🏽क") },
        { "keycaps far before Devanagari", repeated("1\u20e3", 300) + QString::fromUtf8("क") },
        { "keycaps far before a Cyrillic mark", repeated("1\u20e3", 140) + QString::fromUtf8("\u0483क") },
        { "emoji far before Thai", repeated("👍", 5000) + QString::fromUtf8("ก่า") },
        { "Devanagari conjuncts past a window", repeated("क्षि", 2000) + repeated("👍🏽", 100) },
        { "Latin with marks", repeated("e\u0301", 1000) },
        { "CRLF before Tibetan", repeated("\r\n", 500) + QString::fromUtf8("བོད") },
    };
    for (const Case& c : cases) {
        const QList<qsizetype> starts = TextScan::graphemeStarts(c.text);
        EXPECT_EQ(TextScan::graphemeCount(c.text), starts.size()) << c.name;
        for (qsizetype i = 0; i < starts.size(); ++i) {
            // The last character has no following start, so it ends where the text ends.
            const qsizetype end = i + 1 < starts.size() ? starts[i + 1] : c.text.size();
            EXPECT_FALSE(hasLoneSurrogate(c.text.mid(starts[i], end - starts[i]))) << c.name << " at " << starts[i];
        }
        for (const qsizetype n : { qsizetype(1), qsizetype(2), qsizetype(10), qsizetype(40), qsizetype(1000) }) {
            // Asking for at least as many characters as there are must give the whole text;
            // otherwise the prefix ends where character n begins, counting from zero.
            const QString expected = n < starts.size() ? c.text.left(starts[n]) : c.text;
            EXPECT_EQ(TextScan::graphemePrefix(c.text, n), expected) << c.name << ", " << n << " characters";
        }
    }
    EXPECT_EQ(TextScan::graphemePrefix(QString::fromUtf8("👍क"), 1), QString::fromUtf8("👍"));
}
