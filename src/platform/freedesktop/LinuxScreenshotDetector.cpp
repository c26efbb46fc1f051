/*
 * Decides whether a file is a screenshot, first by its name and then, for PNG files, by the
 * program named in its metadata. isScreenshot() runs the checks from cheap to costly, so contents
 * are read only when the name says nothing. hasScreenshotName() and pngSoftware() work on their
 * arguments alone, without touching the disk.
 */
#include "platform/freedesktop/LinuxScreenshotDetector.h"

#include "platform/RegularFile.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QtEndian>

namespace velmo {

namespace {
    // Bounds the read: a Software entry that does not lie wholly within these first 262144 bytes
    // is not found.
    constexpr qint64 kPngHeadBytes = 256 * 1024;

    const QRegularExpression& namePattern()
    {
        // Anchored at both ends, so a longer name that merely contains such a part does not match.
        // The last group allows a copy number of up to four digits, as in
        // "Screenshot_20240102_030405 (2)". Built once, at the first call.
        static const QRegularExpression pattern(
            QStringLiteral("^(?:"
                           "Screenshot [Ff]rom \\d{4}-\\d{2}-\\d{2} \\d{2}-\\d{2}-\\d{2}"
                           "|Screenshot at \\d{4}-\\d{2}-\\d{2} \\d{2}-\\d{2}-\\d{2}"
                           "|Screenshot_\\d{8}_\\d{6}"
                           "|Screenshot_\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}-\\d{2}"
                           "|\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}(?:-\\d{2})?"
                           "|\\d{4}-\\d{2}-\\d{2}-\\d{6}_\\d+x\\d+_scrot"
                           "|ksnip_\\d{8}-\\d{6}"
                           "|(?:Selection|Window|Desktop|Workspace|Menu|Tooltip|Screenshot)_\\d{3,}"
                           "|Deepin Screenshot_.*\\d{8}.*"
                           "|\\d{8}_\\d{2}h\\d{2}m\\d{2}s_grim"
                           ")(?:[ _-]\\(?\\d{1,4}\\)?)?$"));
        return pattern;
    }

    const QStringList& knownSoftware()
    {
        // Entries must be in lower case, since isScreenshot() lowers the text before it looks for
        // them.
        static const QStringList names { QStringLiteral("gnome-screenshot"), QStringLiteral("gnome-shell"),
            QStringLiteral("mate-screenshot"), QStringLiteral("spectacle"), QStringLiteral("xfce4-screenshooter"),
            QStringLiteral("flameshot"), QStringLiteral("scrot"), QStringLiteral("maim"), QStringLiteral("ksnip"),
            QStringLiteral("shutter"), QStringLiteral("deepin-screenshot"), QStringLiteral("grim"),
            QStringLiteral("screengrab") };
        return names;
    }
} // namespace

bool LinuxScreenshotDetector::hasScreenshotName(const QString& fileName)
{
    // Only the last extension is cut. A dot at position 0 starts a hidden file's name and is kept,
    // so ".png" does not become an empty base.
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? fileName.left(dot) : fileName;
    return namePattern().match(base).hasMatch();
}

std::optional<QString> LinuxScreenshotDetector::pngSoftware(const QByteArray& head)
{
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    if (!head.startsWith(signature))
        return std::nullopt;
    qsizetype at = signature.size();
    // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC. The first starts at
    // 8; with 13 bytes of data, that data starts at 16 and the next chunk at 16 + 13 + 4 = 33.
    while (at + 8 <= head.size()) {
        const quint32 length = qFromBigEndian<quint32>(head.constData() + at);
        const QByteArray type = head.mid(at + 4, 4);
        // Text placed after the image data is not looked for. A length beyond the whole head ends
        // the walk before it is used in the sum below.
        if (type == "IDAT" || type == "IEND" || length > quint32(head.size()))
            break;
        const qsizetype dataStart = at + 8;
        if (dataStart + qsizetype(length) > head.size())
            break;
        const QByteArray data = head.mid(dataStart, length);
        const qsizetype nul = data.indexOf('\0');
        if (nul > 0 && data.left(nul) == "Software") {
            if (type == "tEXt")
                return QString::fromLatin1(data.mid(nul + 1));
            // iTXt: keyword, NUL, compression flag, method, language tag, NUL, translated keyword, NUL, text.
            if (type == "iTXt" && nul + 2 < data.size() && data.at(nul + 1) == 0) {
                // With the keyword "Software" the first NUL is at 8, the flag at 9, the method at
                // 10 and the language tag from 11, hence nul + 3. An empty tag and an empty
                // translated keyword put their NULs at 11 and 12, and the text starts at 13.
                // Compressed text, with a flag other than 0, is passed over.
                const qsizetype language = data.indexOf('\0', nul + 3);
                const qsizetype translated = language < 0 ? -1 : data.indexOf('\0', language + 1);
                if (translated >= 0)
                    return QString::fromUtf8(data.mid(translated + 1));
            }
        }
        at = dataStart + qsizetype(length) + 4; // skip the CRC
    }
    return std::nullopt;
}

bool LinuxScreenshotDetector::isScreenshot(const QString& path)
{
    if (!RegularFile::status(path))
        return false;
    const QString fileName = QFileInfo(path).fileName();
    if (hasScreenshotName(fileName))
        return true;
    if (!fileName.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        return false;
    const auto head = RegularFile::read(path, 0, kPngHeadBytes);
    if (!head)
        return false;
    const auto software = pngSoftware(*head);
    if (!software)
        return false;
    const QString lowered = software->toLower();
    for (const QString& name : knownSoftware()) {
        // A part is enough, because programs may add more to their name: "Spectacle (KDE)" is
        // lowered and then matches "spectacle".
        if (lowered.contains(name))
            return true;
    }
    return false;
}

} // namespace velmo
