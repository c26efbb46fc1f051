/*
 * Reduces HTML to the text a reader would see, in one forward pass without building a document
 * tree. The scanner decides at each position whether it faces a character reference, a comment, a
 * declaration, a tag or plain text, and moves past it. What is visible goes to a text builder that
 * holds spaces and block ends back until the next visible character, so none are written at the
 * start or doubled. Broken markup never fails: a stray "&" or "<" is kept as text, and an unclosed
 * construct swallows the rest.
 */
#include "capture/HtmlText.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace velmo::HtmlText {

namespace {

    // Sixteen bits are enough, as every code in the table lies below 0x10000.
    struct NamedEntity {
        const char* name;
        char16_t code;
    };
    // The named character references of HTML 4 and &apos;, sorted by name (byte order).
    constexpr NamedEntity kEntities[] = { { "AElig", 0x00C6 }, { "Aacute", 0x00C1 }, { "Acirc", 0x00C2 },
        { "Agrave", 0x00C0 }, { "Alpha", 0x0391 }, { "Aring", 0x00C5 }, { "Atilde", 0x00C3 }, { "Auml", 0x00C4 },
        { "Beta", 0x0392 }, { "Ccedil", 0x00C7 }, { "Chi", 0x03A7 }, { "Dagger", 0x2021 }, { "Delta", 0x0394 },
        { "ETH", 0x00D0 }, { "Eacute", 0x00C9 }, { "Ecirc", 0x00CA }, { "Egrave", 0x00C8 }, { "Epsilon", 0x0395 },
        { "Eta", 0x0397 }, { "Euml", 0x00CB }, { "Gamma", 0x0393 }, { "Iacute", 0x00CD }, { "Icirc", 0x00CE },
        { "Igrave", 0x00CC }, { "Iota", 0x0399 }, { "Iuml", 0x00CF }, { "Kappa", 0x039A }, { "Lambda", 0x039B },
        { "Mu", 0x039C }, { "Ntilde", 0x00D1 }, { "Nu", 0x039D }, { "OElig", 0x0152 }, { "Oacute", 0x00D3 },
        { "Ocirc", 0x00D4 }, { "Ograve", 0x00D2 }, { "Omega", 0x03A9 }, { "Omicron", 0x039F }, { "Oslash", 0x00D8 },
        { "Otilde", 0x00D5 }, { "Ouml", 0x00D6 }, { "Phi", 0x03A6 }, { "Pi", 0x03A0 }, { "Prime", 0x2033 },
        { "Psi", 0x03A8 }, { "Rho", 0x03A1 }, { "Scaron", 0x0160 }, { "Sigma", 0x03A3 }, { "THORN", 0x00DE },
        { "Tau", 0x03A4 }, { "Theta", 0x0398 }, { "Uacute", 0x00DA }, { "Ucirc", 0x00DB }, { "Ugrave", 0x00D9 },
        { "Upsilon", 0x03A5 }, { "Uuml", 0x00DC }, { "Xi", 0x039E }, { "Yacute", 0x00DD }, { "Yuml", 0x0178 },
        { "Zeta", 0x0396 }, { "aacute", 0x00E1 }, { "acirc", 0x00E2 }, { "acute", 0x00B4 }, { "aelig", 0x00E6 },
        { "agrave", 0x00E0 }, { "alefsym", 0x2135 }, { "alpha", 0x03B1 }, { "amp", 0x0026 }, { "and", 0x2227 },
        { "ang", 0x2220 }, { "apos", 0x0027 }, { "aring", 0x00E5 }, { "asymp", 0x2248 }, { "atilde", 0x00E3 },
        { "auml", 0x00E4 }, { "bdquo", 0x201E }, { "beta", 0x03B2 }, { "brvbar", 0x00A6 }, { "bull", 0x2022 },
        { "cap", 0x2229 }, { "ccedil", 0x00E7 }, { "cedil", 0x00B8 }, { "cent", 0x00A2 }, { "chi", 0x03C7 },
        { "circ", 0x02C6 }, { "clubs", 0x2663 }, { "cong", 0x2245 }, { "copy", 0x00A9 }, { "crarr", 0x21B5 },
        { "cup", 0x222A }, { "curren", 0x00A4 }, { "dArr", 0x21D3 }, { "dagger", 0x2020 }, { "darr", 0x2193 },
        { "deg", 0x00B0 }, { "delta", 0x03B4 }, { "diams", 0x2666 }, { "divide", 0x00F7 }, { "eacute", 0x00E9 },
        { "ecirc", 0x00EA }, { "egrave", 0x00E8 }, { "empty", 0x2205 }, { "emsp", 0x2003 }, { "ensp", 0x2002 },
        { "epsilon", 0x03B5 }, { "equiv", 0x2261 }, { "eta", 0x03B7 }, { "eth", 0x00F0 }, { "euml", 0x00EB },
        { "euro", 0x20AC }, { "exist", 0x2203 }, { "fnof", 0x0192 }, { "forall", 0x2200 }, { "frac12", 0x00BD },
        { "frac14", 0x00BC }, { "frac34", 0x00BE }, { "frasl", 0x2044 }, { "gamma", 0x03B3 }, { "ge", 0x2265 },
        { "gt", 0x003E }, { "hArr", 0x21D4 }, { "harr", 0x2194 }, { "hearts", 0x2665 }, { "hellip", 0x2026 },
        { "iacute", 0x00ED }, { "icirc", 0x00EE }, { "iexcl", 0x00A1 }, { "igrave", 0x00EC }, { "image", 0x2111 },
        { "infin", 0x221E }, { "int", 0x222B }, { "iota", 0x03B9 }, { "iquest", 0x00BF }, { "isin", 0x2208 },
        { "iuml", 0x00EF }, { "kappa", 0x03BA }, { "lArr", 0x21D0 }, { "lambda", 0x03BB }, { "lang", 0x2329 },
        { "laquo", 0x00AB }, { "larr", 0x2190 }, { "lceil", 0x2308 }, { "ldquo", 0x201C }, { "le", 0x2264 },
        { "lfloor", 0x230A }, { "lowast", 0x2217 }, { "loz", 0x25CA }, { "lrm", 0x200E }, { "lsaquo", 0x2039 },
        { "lsquo", 0x2018 }, { "lt", 0x003C }, { "macr", 0x00AF }, { "mdash", 0x2014 }, { "micro", 0x00B5 },
        { "middot", 0x00B7 }, { "minus", 0x2212 }, { "mu", 0x03BC }, { "nabla", 0x2207 }, { "nbsp", 0x00A0 },
        { "ndash", 0x2013 }, { "ne", 0x2260 }, { "ni", 0x220B }, { "not", 0x00AC }, { "notin", 0x2209 },
        { "nsub", 0x2284 }, { "ntilde", 0x00F1 }, { "nu", 0x03BD }, { "oacute", 0x00F3 }, { "ocirc", 0x00F4 },
        { "oelig", 0x0153 }, { "ograve", 0x00F2 }, { "oline", 0x203E }, { "omega", 0x03C9 }, { "omicron", 0x03BF },
        { "oplus", 0x2295 }, { "or", 0x2228 }, { "ordf", 0x00AA }, { "ordm", 0x00BA }, { "oslash", 0x00F8 },
        { "otilde", 0x00F5 }, { "otimes", 0x2297 }, { "ouml", 0x00F6 }, { "para", 0x00B6 }, { "part", 0x2202 },
        { "permil", 0x2030 }, { "perp", 0x22A5 }, { "phi", 0x03C6 }, { "pi", 0x03C0 }, { "piv", 0x03D6 },
        { "plusmn", 0x00B1 }, { "pound", 0x00A3 }, { "prime", 0x2032 }, { "prod", 0x220F }, { "prop", 0x221D },
        { "psi", 0x03C8 }, { "quot", 0x0022 }, { "rArr", 0x21D2 }, { "radic", 0x221A }, { "rang", 0x232A },
        { "raquo", 0x00BB }, { "rarr", 0x2192 }, { "rceil", 0x2309 }, { "rdquo", 0x201D }, { "real", 0x211C },
        { "reg", 0x00AE }, { "rfloor", 0x230B }, { "rho", 0x03C1 }, { "rlm", 0x200F }, { "rsaquo", 0x203A },
        { "rsquo", 0x2019 }, { "sbquo", 0x201A }, { "scaron", 0x0161 }, { "sdot", 0x22C5 }, { "sect", 0x00A7 },
        { "shy", 0x00AD }, { "sigma", 0x03C3 }, { "sigmaf", 0x03C2 }, { "sim", 0x223C }, { "spades", 0x2660 },
        { "sub", 0x2282 }, { "sube", 0x2286 }, { "sum", 0x2211 }, { "sup", 0x2283 }, { "sup1", 0x00B9 },
        { "sup2", 0x00B2 }, { "sup3", 0x00B3 }, { "supe", 0x2287 }, { "szlig", 0x00DF }, { "tau", 0x03C4 },
        { "there4", 0x2234 }, { "theta", 0x03B8 }, { "thetasym", 0x03D1 }, { "thinsp", 0x2009 }, { "thorn", 0x00FE },
        { "tilde", 0x02DC }, { "times", 0x00D7 }, { "trade", 0x2122 }, { "uArr", 0x21D1 }, { "uacute", 0x00FA },
        { "uarr", 0x2191 }, { "ucirc", 0x00FB }, { "ugrave", 0x00F9 }, { "uml", 0x00A8 }, { "upsih", 0x03D2 },
        { "upsilon", 0x03C5 }, { "uuml", 0x00FC }, { "weierp", 0x2118 }, { "xi", 0x03BE }, { "yacute", 0x00FD },
        { "yen", 0x00A5 }, { "yuml", 0x00FF }, { "zeta", 0x03B6 }, { "zwj", 0x200D }, { "zwnj", 0x200C } };

    // The no-break space is not among these, which is why it survives collapsing.
    bool isHtmlSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }
    bool isAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
    // Limited to ASCII so that a character that passes can be narrowed to `char` for the entity
    // lookup without loss.
    bool isAsciiAlnum(QChar c) { return isAsciiLetter(c) || (c >= u'0' && c <= u'9'); }

    // Elements that end the line before and after them, as a reader sees them.
    bool isBlock(QStringView name)
    {
        // Table cells are included, so "<td>1</td><td>2</td>" comes out as two lines.
        static const char* const blocks[]
            = { "address", "article", "aside", "blockquote", "caption", "center", "dd", "details", "div", "dl", "dt",
                  "fieldset", "figcaption", "figure", "footer", "form", "h1", "h2", "h3", "h4", "h5", "h6", "header",
                  "hr", "li", "main", "nav", "ol", "p", "pre", "section", "summary", "table", "td", "th", "tr", "ul" };
        return std::any_of(std::begin(blocks), std::end(blocks),
            [&](const char* block) { return name.compare(QLatin1String(block), Qt::CaseInsensitive) == 0; });
    }
    // Elements whose content is no text a reader sees; it runs to their end tag.
    bool isHiddenText(QStringView name)
    {
        for (const char* hidden : { "script", "style", "title", "template", "noscript" })
            if (name.compare(QLatin1String(hidden), Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }

    // The character a reference names (without its "&" and ";"), or none.
    std::optional<char32_t> referenced(QStringView name)
    {
        // "#65" and "#x41" both give "A": the prefix is cut off and the rest read in base 10 or
        // 16. At most eight digits are accepted, which fit 32 bits in either base.
        if (name.startsWith(u'#')) {
            const bool hex = name.size() > 1 && (name.at(1) == u'x' || name.at(1) == u'X');
            const QStringView digits = name.sliced(hex ? 2 : 1);
            if (digits.isEmpty() || digits.size() > 8)
                return std::nullopt;
            bool ok = false;
            const uint code = digits.toUInt(&ok, hex ? 16 : 10);
            if (!ok)
                return std::nullopt;
            // What no text may hold reads as the replacement character, as browsers show it.
            if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                return U'\uFFFD';
            return char32_t(code);
        }
        // Eight is the length of the longest name, "thetasym"; the ninth byte of `key` stays zero
        // and ends the string.
        if (name.size() > 8)
            return std::nullopt;
        char key[9] = {};
        for (qsizetype i = 0; i < name.size(); ++i) {
            if (!isAsciiAlnum(name.at(i)))
                return std::nullopt;
            key[i] = char(name.at(i).unicode());
        }
        // The search relies on the table being in `strcmp` order; an entry out of place could be
        // missed. Case matters, since "Dagger" and "dagger" are different characters.
        const auto found = std::lower_bound(std::begin(kEntities), std::end(kEntities), key,
            [](const NamedEntity& entity, const char* wanted) { return std::strcmp(entity.name, wanted) < 0; });
        // `lower_bound` gives the first entry not below the key, which need not be equal: "ampx"
        // lands on "and" and is turned down here.
        if (found == std::end(kEntities) || std::strcmp(found->name, key) != 0)
            return std::nullopt;
        return char32_t(found->code);
    }

    // Builds the text: spaces collapse outside preformatted text, and blocks are separated by one line break.
    class TextOut {
    public:
        // Outside preformatted text a space is only noted, and the next visible character decides
        // whether it is written. So "a", three spaces and "b" give "a b", and spaces at the very
        // start give nothing.
        void text(QChar c)
        {
            if (m_pre == 0 && isHtmlSpace(c)) {
                m_space = true;
                return;
            }
            flush();
            // Written directly as an ordinary space, so two no-break spaces in a row stay two.
            m_out.append(c == QChar(0xA0) ? QChar(u' ') : c);
        }
        void character(char32_t code)
        {
            // Such a code needs two UTF-16 units, for example D83D DE00 for U+1F600, and `text`
            // takes only one. The pending break or space must therefore be flushed here.
            if (code > 0xFFFF) {
                flush();
                const char32_t units[] = { code };
                m_out.append(QString::fromUcs4(units, 1));
            } else {
                // Going through `text` makes "&#32;" collapse like a typed space.
                text(QChar(char16_t(code)));
            }
        }
        // Written at once, unlike a block end, so two in a row leave an empty line. A pending
        // space is dropped to keep it from trailing the line, and a pending block end is absorbed:
        // "<p>a</p><br>b" has one break between "a" and "b".
        void lineBreak()
        {
            m_space = false;
            m_out.append(u'\n');
            m_blockEnded = false;
        }
        // Only sets a mark, so "</li></ul><p>" with its three boundaries still yields a single
        // break, and none if no text follows.
        void blockBoundary()
        {
            m_space = false;
            m_blockEnded = true;
        }
        void enterPre() { ++m_pre; }
        // Held at zero, since a stray "</pre>" would otherwise make the depth negative and switch
        // collapsing off for the rest.
        void leavePre() { m_pre = std::max(0, m_pre - 1); }
        QString take()
        {
            // Removes what direct writes such as a final line break or no-break space left at the
            // end. The text is moved out, so the builder is spent after this call.
            while (!m_out.isEmpty() && m_out.back().isSpace())
                m_out.chop(1);
            return std::move(m_out);
        }

    private:
        // Writes at most one separator before visible text, with a block end taking precedence
        // over a space. For "<div>a <b>b</b></div><p>c" the space gives "a b", then the block end
        // puts "c" on a new line.
        void flush()
        {
            if (m_blockEnded && !m_out.isEmpty() && !m_out.endsWith(u'\n'))
                m_out.append(u'\n');
            else if (m_space && !m_out.isEmpty() && !m_out.endsWith(u'\n'))
                m_out.append(u' ');
            m_blockEnded = false;
            m_space = false;
        }

        QString m_out;
        // Depth of open "pre" elements; spaces are kept while it is above zero.
        int m_pre = 0;
        // True when collapsible space was seen since the last character was written.
        bool m_space = false;
        bool m_blockEnded = false;
    };

} // namespace

// Every branch moves `at` forward by at least one character, which is what ends the loop; a new
// branch must do the same.
QString plainText(QStringView html)
{
    TextOut out;
    const qsizetype size = html.size();
    qsizetype at = 0;
    while (at < size) {
        const QChar c = html.at(at);
        if (c == u'&') {
            // The longest reference ("&#x10FFFF;", "&thetasym;") ends within ten characters: the search for its
            // end looks no further, so that many "&" cost no more than their length.
            const qsizetype end = html.sliced(at + 1, std::min<qsizetype>(10, size - at - 1)).indexOf(u';');
            // Rules out both no semicolon (-1) and an empty reference "&;" (0), which are then
            // copied as text.
            if (end > 0) {
                if (const auto code = referenced(html.sliced(at + 1, end))) {
                    out.character(*code);
                    // `end` counts from after the "&", so two more cover the "&" and the ";": for
                    // "&amp;" it is 3 and the scan moves on by 5.
                    at += end + 2;
                    continue;
                }
            }
            out.text(c);
            ++at;
            continue;
        }
        // A "<" as the very last character cannot open a tag, and `next` below could not be read.
        if (c != u'<' || at + 1 >= size) {
            out.text(c);
            ++at;
            continue;
        }
        const QChar next = html.at(at + 1);
        // Tested before the general "<!" case, because a comment may contain ">" and ends only at
        // "-->".
        if (html.sliced(at).startsWith(u"<!--")) {
            const qsizetype end = html.indexOf(u"-->", at + 4);
            at = end < 0 ? size : end + 3;
            continue;
        }
        // Doctypes and processing instructions leave no text and end at the first ">".
        if (next == u'!' || next == u'?') {
            const qsizetype end = html.indexOf(u'>', at + 2);
            at = end < 0 ? size : end + 1;
            continue;
        }
        const bool closing = next == u'/';
        qsizetype nameStart = at + (closing ? 2 : 1);
        qsizetype nameEnd = nameStart;
        while (nameEnd < size && isAsciiAlnum(html.at(nameEnd)))
            ++nameEnd;
        // Keeps text such as "a < b" or "<3" intact, since a tag name must begin with a letter.
        if (nameEnd == nameStart || !isAsciiLetter(html.at(nameStart))) {
            out.text(c); // a "<" that opens no tag is text
            ++at;
            continue;
        }
        const QStringView name = html.sliced(nameStart, nameEnd - nameStart);
        // The tag runs to the first ">" outside a quoted attribute value.
        qsizetype end = nameEnd;
        // A null character means outside quotes. In a tag with title="x>y" the inner ">" is passed
        // over, and the other kind of quote inside a value does not close it.
        QChar quote;
        while (end < size) {
            const QChar d = html.at(end);
            if (quote.isNull() && d == u'>')
                break;
            if (quote.isNull() && (d == u'"' || d == u'\''))
                quote = d;
            else if (d == quote)
                quote = QChar();
            ++end;
        }
        // A tag without its ">" runs to the end of the input, and so nothing after it is shown.
        at = end < size ? end + 1 : size;
        if (!closing && isHiddenText(name)) {
            // Its content runs to its end tag; a missing end tag hides the rest.
            qsizetype close = at;
            // Tags and references inside are not interpreted, so a "<p>" within a script string
            // has no effect; the search goes from one "</" to the next until the element's name
            // follows.
            while ((close = html.indexOf(u"</", close)) >= 0
                && !html.sliced(close + 2).startsWith(name, Qt::CaseInsensitive))
                close += 2;
            if (close < 0) {
                at = size;
                continue;
            }
            const qsizetype tagEnd = html.indexOf(u'>', close);
            at = tagEnd < 0 ? size : tagEnd + 1;
            // No boundary is marked, so the text on both sides of a hidden element joins:
            // "a<style>x</style>b" gives "ab".
            continue;
        }
        // Opening and closing forms are not told apart here, so "</br>" breaks the line as well.
        if (name.compare(QLatin1String("br"), Qt::CaseInsensitive) == 0) {
            out.lineBreak();
        } else if (isBlock(name)) {
            // Start and end tags both mark a boundary, which puts a block's text on lines of its
            // own. Names that are neither blocks nor "br", such as "b" or "span", add nothing.
            out.blockBoundary();
            if (name.compare(QLatin1String("pre"), Qt::CaseInsensitive) == 0)
                closing ? out.leavePre() : out.enterPre();
        }
    }
    return out.take();
}

} // namespace velmo::HtmlText
