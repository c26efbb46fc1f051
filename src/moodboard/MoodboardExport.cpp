/*
 * Names and stores an exported board, giving the final name to a file only after its bytes have
 * been written under another one. fileName() builds the name from title, format and day; write()
 * creates a partial file in the target folder and renames it. writeTemporary() runs the same steps
 * in the private temporary folder, and failures along the way come back as an empty optional.
 */
#include "moodboard/MoodboardExport.h"

#include "platform/PrivateTempDir.h"

#include <QDir>
#include <QFile>
#include <QUuid>
#include <cstdio>

namespace velmo::MoodboardExport {

QString fileName(const std::optional<QString>& title, MoodboardFormat format, const QDate& date)
{
    const QString tail = date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('.')
        + (format == MoodboardFormat::pdf ? QStringLiteral("pdf") : QStringLiteral("png"));
    const QString untitled = QStringLiteral("Moodboard ") + tail;
    if (!title)
        return untitled;
    QString clean;
    for (const char32_t c : title->toUcs4()) {
        const QChar::Category category = QChar::category(c);
        // The loop walks whole code points, so the category is also right for characters that take
        // two UTF-16 units.
        if (c < 0x20 || c == 0x7f || category == QChar::Other_Control || category == QChar::Other_Format)
            continue;
        clean += QString::fromUcs4(&c, 1);
    }
    // 60 characters keep the name within 255 bytes in UTF-8 whatever the script.
    if (clean.size() > 60)
        clean = clean.left(60);
    QString name = clean + QStringLiteral(" Moodboard ") + tail;
    // The title "A/B" gives "A-B Moodboard 2024-03-05.pdf"; the check below then judges the final
    // text.
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    return PrivateTempDir::isSafeName(name) ? name : untitled;
}

std::optional<QString> write(const QString& folder, const QString& name, const QByteArray& bytes)
{
    if (!PrivateTempDir::isSafeName(name))
        return std::nullopt;
    // A fresh UUID keeps simultaneous exports from sharing a partial file.
    const QString partial = QStringLiteral("Velmo-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!PrivateTempDir::createFile(folder, partial, bytes))
        return std::nullopt;
    const QDir dir(folder);
    const QByteArray from = QFile::encodeName(dir.filePath(partial));
    const QByteArray to = QFile::encodeName(dir.filePath(name));
    // rename() replaces the entry itself, a link included, and never writes through it.
    if (std::rename(from.constData(), to.constData()) != 0) {
        // Without this the partial file would stay behind in the folder.
        QFile::remove(dir.filePath(partial));
        return std::nullopt;
    }
    return dir.filePath(name);
}

std::optional<QString> writeTemporary(const QString& name, const QByteArray& bytes)
{
    const auto folder = PrivateTempDir::path();
    if (!folder)
        return std::nullopt;
    return write(*folder, name, bytes);
}

} // namespace velmo::MoodboardExport
