/*
 * Measures a stored property list before it is parsed and returns a message when it is damaged,
 * too large or too deep. problem() chooses the path by the leading "bplist00": BinaryCheck follows
 * references from the top value, while xmlProblem() scans the tags of everything else. In
 * BinaryCheck, run() must read the trailer and size the vectors before visit() can use them.
 * visit() then walks a shared value once but adds its size for each reference.
 */
#include "model/PropertyListCheck.h"

#include <algorithm>
#include <vector>

namespace velmo::PropertyListCheck {

namespace {
    const QString kTooLarge = QStringLiteral("The stored payload is larger than a capture may be.");
    const QString kTooDeep = QStringLiteral("The stored payload is nested too deeply.");
    const QString kDamaged = QStringLiteral("The stored payload's property list is damaged.");

    // Sizes of one value once every reference in it is expanded; saturated far below overflow.
    struct Expanded {
        qint64 values = 0;
        qint64 dataBytes = 0;
        qint64 stringBytes = 0;
    };

    // With both operands at or below 2^50 the sum fits a qint64 easily, and the cap keeps that
    // true for the next addition.
    qint64 saturated(qint64 a, qint64 b) { return std::min<qint64>(a + b, qint64(1) << 50); }

    // The binary form: "bplist00", the values, a table of their offsets, and a 32-byte trailer.
    class BinaryCheck {
    public:
        BinaryCheck(const QByteArray& bytes, qint64 maxBytes)
            : m_bytes(reinterpret_cast<const unsigned char*>(bytes.constData()))
            , m_size(quint64(bytes.size()))
            , m_maxBytes(maxBytes)
        {
        }

        std::optional<QString> run()
        {
            // The signature takes 8 bytes and the trailer 32. With fewer than 32 bytes the
            // unsigned subtraction below would wrap.
            if (m_size < 8 + 32)
                return kDamaged;
            const quint64 trailer = m_size - 32;
            m_offsetSize = m_bytes[trailer + 6];
            m_refSize = m_bytes[trailer + 7];
            m_count = number(trailer + 8, 8);
            const quint64 top = number(trailer + 16, 8);
            m_table = number(trailer + 24, 8);
            // The widths and the table position are tested first because the last test divides and
            // subtracts with them. Dividing avoids a product that could overflow: a trailer at
            // 100, a table at 90 and 2-byte offsets allow at most 5 values. This also bounds the
            // two vectors by the input's size.
            if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8 || m_count == 0 || top >= m_count
                || m_table < 8 || m_table > trailer || m_count > (trailer - m_table) / m_offsetSize)
                return kDamaged;
            m_state.assign(m_count, State::unseen);
            m_expanded.assign(m_count, {});
            if (!visit(top, 1))
                return m_problem;
            const Expanded& all = m_expanded[top];
            if (all.values > maxValues || all.dataBytes > m_maxBytes || all.stringBytes > m_maxBytes)
                return kTooLarge;
            return std::nullopt;
        }

    private:
        // An open value is on the path now being walked; a done one has its final sizes in
        // m_expanded.
        enum class State : unsigned char { unseen, open, done };

        quint64 number(quint64 at, unsigned width) const
        {
            // The highest byte comes first: 01 02 reads as 258. Callers check beforehand that all
            // the bytes lie inside the buffer.
            quint64 value = 0;
            for (unsigned i = 0; i < width; ++i)
                value = (value << 8) | m_bytes[at + i];
            return value;
        }

        bool fail(const QString& problem)
        {
            m_problem = problem;
            return false;
        }

        // The element count of a value whose marker is at `at`, and where its contents begin.
        bool lengthOf(quint64 at, quint64 end, quint64& length, quint64& contents) const
        {
            // Lengths up to 14 sit in the marker's low four bits; 15 means that an integer with
            // the length follows. The bytes 5F 10 14 start a string of 20 characters whose
            // contents begin 3 bytes after the marker.
            length = m_bytes[at] & 0x0F;
            contents = at + 1;
            if (length != 0x0F)
                return true;
            if (contents >= end || (m_bytes[contents] & 0xF0) != 0x10 || (m_bytes[contents] & 0x0F) > 3)
                return false;
            const unsigned width = 1u << (m_bytes[contents] & 0x0F);
            if (contents + 1 + width > end)
                return false;
            length = number(contents + 1, width);
            contents += 1 + width;
            return true;
        }

        bool visit(quint64 index, int depth)
        {
            // The sizes from the first walk are reused, so layers of lists that share their
            // children do not multiply the work.
            if (m_state[index] == State::done)
                return true;
            // Meeting an open value again means that a container holds itself, which would
            // otherwise recurse until the depth limit.
            if (m_state[index] == State::open)
                return fail(kDamaged);
            if (depth > maxDepth)
                return fail(kTooDeep);
            m_state[index] = State::open;

            const quint64 at = number(m_table + index * m_offsetSize, m_offsetSize);
            const quint64 end = m_table;
            if (at < 8 || at >= end)
                return fail(kDamaged);
            Expanded self { 1, 0, 0 };
            const unsigned kind = m_bytes[at] >> 4;
            quint64 length = 0;
            quint64 contents = 0;
            switch (kind) {
            case 0x4: // data
            case 0x5: // ASCII string
            case 0x6: // UTF-16 string
            {
                if (!lengthOf(at, end, length, contents))
                    return fail(kDamaged);
                const quint64 bytes = kind == 0x6 ? length * 2 : length;
                // The doubled length can wrap, so `length` is compared as well: 2^63 doubles to 0
                // and would pass the second test alone.
                if (length > end || bytes > end - contents)
                    return fail(kDamaged);
                // A UTF-16 unit needs at most three bytes in UTF-8, so ten units count as 30, an
                // upper bound.
                if (kind == 0x4)
                    self.dataBytes = qint64(bytes);
                else
                    self.stringBytes = qint64(kind == 0x6 ? length * 3 : length); // as UTF-8
                break;
            }
            case 0xA: // array
            case 0xC: // set
            case 0xD: // dictionary: keys, then values
            {
                if (!lengthOf(at, end, length, contents))
                    return fail(kDamaged);
                const quint64 refs = kind == 0xD ? length * 2 : length;
                if (length > end || refs > (end - contents) / m_refSize)
                    return fail(kDamaged);
                for (quint64 i = 0; i < refs; ++i) {
                    const quint64 child = number(contents + i * m_refSize, m_refSize);
                    // The child number indexes m_state and m_expanded, so it has to be checked
                    // before the recursion.
                    if (child >= m_count)
                        return fail(kDamaged);
                    if (!visit(child, depth + 1))
                        return false;
                    const Expanded& sub = m_expanded[child];
                    // Sizes are added per reference: an array naming one 1 MB data value three
                    // times counts as 4 values and 3 MB.
                    self.values = saturated(self.values, sub.values);
                    self.dataBytes = saturated(self.dataBytes, sub.dataBytes);
                    self.stringBytes = saturated(self.stringBytes, sub.stringBytes);
                }
                break;
            }
            // Other kinds add one value and no bytes; their contents are not read here.
            default:
                break;
            }
            // Checking at each value ends the walk early and keeps the sizes stored for reuse
            // within the limits.
            if (self.values > maxValues || self.dataBytes > m_maxBytes || self.stringBytes > m_maxBytes)
                return fail(kTooLarge);
            m_expanded[index] = self;
            m_state[index] = State::done;
            return true;
        }

        const unsigned char* m_bytes;
        quint64 m_size;
        qint64 m_maxBytes;
        unsigned m_offsetSize = 0;
        unsigned m_refSize = 0;
        quint64 m_count = 0;
        quint64 m_table = 0;
        std::vector<State> m_state;
        std::vector<Expanded> m_expanded;
        QString m_problem;
    };

    QByteArrayView window(const QByteArray& text, qsizetype at, qsizetype length)
    {
        return QByteArrayView(text).sliced(at, std::min(length, text.size() - at));
    }

    // The XML form has no references: its size is bounded by the text's, once the text itself is bounded. Only
    // arrays and dictionaries nest.
    std::optional<QString> xmlProblem(const QByteArray& text, qint64 maxBytes)
    {
        // Base64 takes four characters for three bytes, and lines and indentation add a little.
        if (text.size() > 2 * maxBytes + (1 << 20))
            return kTooLarge;
        int depth = 0;
        qint64 values = 0;
        for (qsizetype at = text.indexOf('<'); at >= 0; at = text.indexOf('<', at + 1)) {
            // Six bytes just hold "/array", the longest name compared. A shorter window would miss
            // that closing tag and let the depth only grow.
            const QByteArrayView tag = window(text, at + 1, 6);
            if (tag.startsWith('/')) {
                // The floor of zero stops stray closing tags from building up credit for deeper
                // nesting later.
                if (tag.startsWith("/array") || tag.startsWith("/dict"))
                    depth = std::max(0, depth - 1);
                continue;
            }
            if (tag.startsWith('?') || tag.startsWith('!'))
                continue;
            // Every opening tag counts, keys and the outer plist tag included.
            if (++values > maxValues)
                return kTooLarge;
            if (tag.startsWith("array") || tag.startsWith("dict")) {
                // A tag that closes itself ("<array/>") holds nothing; the look for its end is kept short.
                const QByteArrayView rest = window(text, at, 64);
                const qsizetype close = rest.indexOf('>');
                if (close > 0 && rest[close - 1] == '/')
                    continue;
                if (++depth > maxDepth)
                    return kTooDeep;
            }
        }
        return std::nullopt;
    }
} // namespace

std::optional<QString> problem(const QByteArray& stored, qint64 maxBytes)
{
    if (stored.startsWith("bplist00"))
        return BinaryCheck(stored, maxBytes).run();
    return xmlProblem(stored, maxBytes);
}

} // namespace velmo::PropertyListCheck
