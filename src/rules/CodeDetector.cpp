#include "rules/CodeDetector.h"

#include "model/TextScan.h"

#include <QRegularExpression>
#include <QSet>
#include <array>

namespace velmo::CodeDetector {

namespace {
    constexpr qsizetype kMinLength = 4;
    constexpr qsizetype kTextLimit = 4000;
    constexpr qsizetype kLineLimit = 200;
    constexpr int kMarkerPoints = 2;
    constexpr int kProseSentences = 2;
    constexpr double kProseDensity = 0.02;
    constexpr int kOrdinaryThreshold = 3;
    constexpr int kEditorThreshold = 1;
    constexpr qsizetype kSentenceWords = 5;

    QRegularExpression compiled(const QString& pattern)
    {
        QRegularExpression expression(
            pattern, QRegularExpression::MultilineOption | QRegularExpression::UseUnicodePropertiesOption);
        expression.optimize();
        return expression;
    }

    // The strong line markers in their order; a line earns their points once, so they are tried as one
    // alternation (the SQL marker ignores case).
    const QRegularExpression& strong()
    {
        static const std::array<QString, 15> markers {
            QStringLiteral(
                R"(^\s*(func|def|fn|class|struct|enum|interface|impl|protocol|extension|package|namespace|module|trait|typedef|template)\s+[A-Za-z_])"),
            QStringLiteral(
                R"(^\s*(import|from\s+\S+\s+import|#include|#import|export\s+(default|const|let|function|class|type|interface))\s+\S)"),
            QStringLiteral(R"(^\s*(use\s+\w+::|using\s+[\w.]+;|(const|let|var)\s+\w+\s*=\s*require\())"),
            QStringLiteral(
                R"(^\s*(let|var|const|val|auto|int|float|double|char|bool|void|String|mut)\s+[A-Za-z_][\w]*\s*[:=(\[])"),
            QStringLiteral(
                R"(^\s*(public|private|protected|internal|static|override|fileprivate)\s+(func|var|let|class|struct|enum|void|int|string|static|async|final|override|function|const|readonly|[A-Z]\w*)\b)"),
            QStringLiteral(R"(^\s*(if|for|while|switch|catch|else\s+if)\s*\(.*\)\s*\{?\s*$)"),
            QStringLiteral(R"(^\s*(if|for|while|elif|else|try|except|with|def|class)\b[^\n]*:\s*$)"),
            QStringLiteral(R"(^\s*return(\s[^\n]*)?[;)}\]]\s*$|^\s*return\s*;?\s*$)"),
            QStringLiteral(
                R"((?i)^\s*(select\s.+\sfrom\s|insert\s+into\s|update\s+[\w."]+\s+set\s|delete\s+from\s|create\s+(table|index|unique\s+index|view|function|trigger|or\s+replace)\s|alter\s+table\s|drop\s+(table|constraint|index|view|function)\s|with\s+\w+\s+as\s*\())"),
            QStringLiteral(R"(^\s*</?[a-zA-Z][\w:-]*(\s[^>]*)?/?>)"),
            QStringLiteral(R"(^\s*(<\?php|#!/))"),
            QStringLiteral(R"(^\s*"[^"\n]+"\s*:\s*["\[{\d tfn-])"),
            QStringLiteral(
                R"(^\s*\$?\s*(git|npm|npx|yarn|pnpm|sudo|docker|kubectl|pip3?|python3|xcodebuild|curl|wget|ssh|chmod|mkdir)\s+[-\w./])"),
            QStringLiteral(
                R"(^\s*\$?\s*(brew\s+(install|upgrade|update|uninstall|services)|cargo\s+(build|run|test|add|install)|go\s+(run|build|test|get|mod))\b)"),
            QStringLiteral(R"(^\s*(@\w+(\(.*\))?\s*$|#\[\w+.*\]|\w+\s*:=\s*))"),
        };
        static const QRegularExpression expression = [] {
            QString alternation;
            for (const QString& marker : markers) {
                if (!alternation.isEmpty())
                    alternation += QLatin1Char('|');
                alternation += QStringLiteral("(?:") + marker + QLatin1Char(')');
            }
            return compiled(alternation);
        }();
        return expression;
    }

    const QRegularExpression& punctuationEnd()
    {
        static const QRegularExpression expression = compiled(QStringLiteral(R"([;{}\[\]]\s*$)"));
        return expression;
    }

    const QRegularExpression& operators()
    {
        static const QRegularExpression expression
            = compiled(QStringLiteral(R"(=>|->|::|==|!=|&&|\|\||\+=|\+\+|</|/>|\w\(|\)\s*\{)"));
        return expression;
    }

    const QRegularExpression& sentence()
    {
        static const QRegularExpression expression
            = compiled(QStringLiteral("\\p{Ll}{2,}[.!?]\\s+\\p{L}|\\p{L}[\u3002\uFF01\uFF1F]"));
        return expression;
    }

    bool atLeastSentences(const QString& text, int wanted)
    {
        int found = 0;
        auto it = sentence().globalMatch(text);
        while (found < wanted && it.hasNext()) {
            it.next();
            ++found;
        }
        return found >= wanted;
    }

    double symbolDensity(const QString& text)
    {
        static const QString symbols = QStringLiteral("{}[]();=<>$#@|\\*&^%`~_");
        // Every code symbol is one UTF-16 code unit, so counting code units counts scalars.
        const auto count = std::count_if(text.begin(), text.end(), [](QChar c) { return symbols.contains(c); });
        const qsizetype characters = TextScan::graphemeCount(text);
        return double(count) / double(characters < 1 ? 1 : characters);
    }

    bool isProse(const QString& text)
    {
        return atLeastSentences(text, kProseSentences) && symbolDensity(text) < kProseDensity;
    }

    bool startsWithInsensitive(const QString& text, QLatin1String prefix)
    {
        return text.startsWith(prefix, Qt::CaseInsensitive);
    }
} // namespace

const QStringList& editors()
{
    static const QStringList identifiers {
        QStringLiteral("com.microsoft.VSCode"),
        QStringLiteral("com.microsoft.VSCodeInsiders"),
        QStringLiteral("com.vscodium"),
        QStringLiteral("com.todesktop.230313mzl4w4u92"),
        QStringLiteral("com.exafunction.windsurf"),
        QStringLiteral("dev.zed.Zed"),
        QStringLiteral("dev.zed.Zed-Preview"),
        QStringLiteral("com.apple.dt.Xcode"),
        QStringLiteral("com.sublimetext.4"),
        QStringLiteral("com.sublimetext.3"),
        QStringLiteral("com.panic.Nova"),
        QStringLiteral("com.barebones.bbedit"),
        QStringLiteral("com.coteditor.CotEditor"),
        QStringLiteral("com.github.atom"),
        QStringLiteral("com.google.android.studio"),
        QStringLiteral("org.vim.MacVim"),
        QStringLiteral("com.qvacua.VimR"),
        // The same editors as Linux desktop-file IDs (packages, Flatpak) and window classes.
        QStringLiteral("code"),
        QStringLiteral("code-oss"),
        QStringLiteral("com.visualstudio.code"),
        QStringLiteral("com.visualstudio.code-oss"),
        QStringLiteral("code-insiders"),
        QStringLiteral("com.visualstudio.code.insiders"),
        QStringLiteral("codium"),
        QStringLiteral("codium-insiders"),
        QStringLiteral("com.vscodium.codium"),
        QStringLiteral("com.vscodium.codium-insiders"),
        QStringLiteral("cursor"),
        QStringLiteral("windsurf"),
        QStringLiteral("zed"),
        QStringLiteral("dev.zed.Zed-Dev"),
        QStringLiteral("sublime_text"),
        QStringLiteral("com.sublimetext.three"),
        QStringLiteral("atom"),
        QStringLiteral("io.atom.Atom"),
        QStringLiteral("android-studio"),
        QStringLiteral("com.google.AndroidStudio"),
        QStringLiteral("gvim"),
        QStringLiteral("org.vim.Vim"),
    };
    return identifiers;
}

bool isEditor(const QString& sourceID)
{
    if (sourceID.isEmpty())
        return false;
    static const QSet<QString> folded = [] {
        QSet<QString> set;
        for (const QString& id : editors())
            set.insert(id.toCaseFolded());
        return set;
    }();
    return folded.contains(sourceID.toCaseFolded()) || startsWithInsensitive(sourceID, QLatin1String("com.jetbrains."))
        || startsWithInsensitive(sourceID, QLatin1String("jetbrains-"));
}

int score(const QString& text)
{
    if (isProse(text))
        return 0;
    const QStringList lines = TextScan::splitLines(text);
    int total = 0;
    const qsizetype count = std::min(lines.size(), kLineLimit);
    for (qsizetype i = 0; i < count; ++i) {
        const QString& line = lines[i];
        if (strong().match(line).hasMatch())
            total += kMarkerPoints;
        if (punctuationEnd().match(line).hasMatch())
            total += 1;
        if (operators().match(line).hasMatch())
            total += 1;
    }
    return total;
}

bool isSentence(const QString& text)
{
    qsizetype words = 0;
    bool inWord = false;
    for (const QChar c : text) {
        const bool blank = TextScan::isWhitespaceOrNewline(c);
        if (!blank && !inWord)
            ++words;
        inWord = !blank;
    }
    if (words <= kSentenceWords)
        return false;
    if (text.isEmpty())
        return false;
    const QChar last = text.back();
    if (last != QLatin1Char('.') && last != QLatin1Char('!') && last != QLatin1Char('?'))
        return false;
    static const QString codeCharacters = QStringLiteral("{}[]();=<>$#@|\\`");
    return std::none_of(text.begin(), text.end(), [](QChar c) { return codeCharacters.contains(c); });
}

bool isCode(const QString& text, const QString& sourceID)
{
    // Only the head of the trimmed text is looked at, so it alone is copied.
    const QString prepared = TextScan::trimmedPrefix(text, kTextLimit);
    if (prepared.size() < kMinLength
        || TextScan::graphemeCount(TextScan::graphemePrefix(prepared, kMinLength)) < kMinLength)
        return false;
    const int points = score(prepared);
    if (!isEditor(sourceID))
        return points >= kOrdinaryThreshold;
    if (points >= kEditorThreshold)
        return true;
    if (isProse(prepared))
        return false;
    return !isSentence(prepared);
}

} // namespace velmo::CodeDetector
