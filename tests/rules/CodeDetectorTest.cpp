/*
 * Checks how a piece of text is judged to be code or not from two inputs: points scored by the
 * text itself and the application it was copied from. An editor as source lowers the bar, but
 * neither very short text nor a longer sentence passes on that alone. Further tests fix how much
 * of a long text is looked at and which application identifiers count as editors. The detector is
 * called statically, so no order of tests matters.
 */
#include "rules/CodeDetector.h"

#include <gtest/gtest.h>

using namespace velmo;

namespace {
// The same text is tried with both sources: one that is no editor and one that is, so that a
// differing answer can come only from the source.
const QString kOrdinary = QStringLiteral("org.gnome.TextEditor.notes");
const QString kEditor = QStringLiteral("code");
} // namespace

TEST(CodeDetectorTest, ScoresAndDecides)
{
    struct Case {
        const char* name;
        QString text;
        QString source;
        bool code;
    };
    const QString prose
        = QStringLiteral("The weather was lovely today. We walked along the river and watched the boats. "
                         "Later we had dinner at the small place near the bridge.\n"
                         "import of goods fell sharply this year, as the report said. Nobody expected it.");
    // Neighbouring rows hold the boundaries: one shell line fails and two pass; six words from an
    // editor are prose and five are not; an identifier must start with the JetBrains prefix, not
    // merely contain it.
    const Case cases[] = {
        { "three characters", QStringLiteral("  a;b  "), kEditor, false },
        { "call with semicolon", QStringLiteral("print(x);"), kOrdinary, false },
        { "call with semicolon, editor", QStringLiteral("print(x);"), kEditor, true },
        { "function header", QStringLiteral("func load(url: URL) {"), kOrdinary, true },
        { "python def", QStringLiteral("def load(url):\n    return fetch(url)"), kOrdinary, true },
        { "one shell line", QStringLiteral("$ npm install left-pad"), kOrdinary, false },
        { "two shell lines", QStringLiteral("$ npm install left-pad\n$ brew install jq"), kOrdinary, true },
        { "sql upper", QStringLiteral("SELECT id, name FROM users WHERE id = 1;"), kOrdinary, true },
        { "sql lower", QStringLiteral("select id, name from users where id = 1;"), kOrdinary, true },
        { "json", QStringLiteral("{\n  \"name\": \"velmo\",\n  \"count\": 3,\n  \"ok\": true\n}"), kOrdinary, true },
        { "markup", QStringLiteral("<div class=\"a\">\n  <span>hi</span>\n</div>"), kOrdinary, true },
        { "prose", prose, kOrdinary, false },
        { "prose from editor", prose, kEditor, false },
        { "cjk prose", QStringLiteral("今日は天気がいいです。散歩に行きましょう。"), kEditor, false },
        { "single word, editor", QStringLiteral("velocity"), kEditor, true },
        { "file name, editor", QStringLiteral("README.md"), kEditor, true },
        { "single word, ordinary", QStringLiteral("velocity"), kOrdinary, false },
        { "sentence of six words, editor", QStringLiteral("This is a plain English sentence."), kEditor, false },
        { "sentence of five words, editor", QStringLiteral("This is a plain sentence."), kEditor, true },
        { "jetbrains", QStringLiteral("print(x);"), QStringLiteral("com.jetbrains.intellij"), true },
        { "jetbrains on linux", QStringLiteral("print(x);"), QStringLiteral("jetbrains-pycharm"), true },
        { "contains jetbrains", QStringLiteral("print(x);"), QStringLiteral("org.com.jetbrains.x"), false },
        { "editor id other case", QStringLiteral("print(x);"), QStringLiteral("Code"), true },
        { "mac editor id", QStringLiteral("print(x);"), QStringLiteral("com.microsoft.VSCode"), true },
        { "no source", QStringLiteral("print(x);"), QString(), false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CodeDetector::isCode(c.text, c.source), c.code) << c.name;

    // These scores explain the table: 2 points are enough from an editor but not from elsewhere,
    // while 4 are enough anywhere. The prose scores 0 although one of its lines begins with
    // "import".
    EXPECT_EQ(CodeDetector::score(QStringLiteral("print(x);")), 2);
    EXPECT_EQ(CodeDetector::score(QStringLiteral("func load(url: URL) {")), 4);
    EXPECT_EQ(CodeDetector::score(prose), 0);
}

TEST(CodeDetectorTest, OnlyTheFirst200LinesAndFirst4000CharactersCount)
{
    // 200 prose-free lines without points, then code: the code is never seen.
    const QString filler = QStringLiteral("plain words here\n\n").repeated(200);
    const QString code = QStringLiteral("let x = foo(1);\n").repeated(5);
    // Only the line limit can hide the code here: 200 x 18 + 5 x 16 = 3,680 characters stay below
    // 4,000.
    EXPECT_FALSE(CodeDetector::isCode(filler + code, kOrdinary));
    // Blank lines do not use up the limit: 398 lines stand before the code, but just 199 have
    // text, so the first code line is the 200th and is enough by itself.
    EXPECT_TRUE(CodeDetector::isCode(QStringLiteral("plain words here\n\n").repeated(199) + code, kOrdinary));
    EXPECT_EQ(CodeDetector::score(filler + code), 0);

    // Code after the first 4000 characters (each "é" is one character of two code units) is not seen.
    const QString accented = QStringLiteral("e\u0301").repeated(3990) + QLatin1Char('\n');
    // 3,990 accented letters and the line break make 3,991 characters, which leaves room for nine
    // more: "let x = f" scores too little.
    EXPECT_FALSE(CodeDetector::isCode(accented + code, kOrdinary));
    // With 3,901 characters before it the code fits whole. Counted in code units the filler would
    // be 7,801 long and would hide it.
    EXPECT_TRUE(CodeDetector::isCode(QStringLiteral("e\u0301").repeated(3900) + QLatin1Char('\n') + code, kOrdinary));
}

TEST(CodeDetectorTest, EditorsKeepTheirIdentifiersAndGainLinuxOnes)
{
    EXPECT_GE(CodeDetector::editors().size(), 17);
    for (const char* id :
        { "com.microsoft.VSCode", "com.qvacua.VimR", "dev.zed.Zed", "codium", "sublime_text", "gvim" })
        EXPECT_TRUE(CodeDetector::isEditor(QString::fromUtf8(id))) << id;
    EXPECT_FALSE(CodeDetector::isEditor(QStringLiteral("firefox")));
    EXPECT_FALSE(CodeDetector::isEditor(QString()));
}
