// Test helper: inserts numbered texts into a history file, printing each number once its insert has answered
// success. Without a third argument it writes forever (the crash test kills it with SIGKILL at arbitrary
// moments); with "--lines" it stores one item per line read from its standard input, the line's text, and
// prints "stored <line>" or "failed <sentence>". A line "files <path>[<tab><path>...]" is a copy of those files:
// each is looked at by the in-process readers of copied files first, as the program does, then the copy stored.
#include "images/ImageDecoding.h"
#include "platform/RegularFile.h"
#include "store/HistoryStore.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {
velmo::ClipboardPayload writerText(const QString& text)
{
    return velmo::ClipboardPayload(
        { { velmo::Representation { QStringLiteral("public.utf8-plain-text"), text.toUtf8() } } });
}

velmo::ClipboardPayload writerFiles(const QStringList& paths)
{
    QList<velmo::ClipboardPayload::Item> items;
    for (const QString& path : paths) {
        (void)velmo::RegularFile::readAll(path, qint64(1) << 30);
        (void)velmo::RegularFile::read(path, 0, 16);
        (void)velmo::RegularFile::open(path, velmo::RegularFile::Links::follow);
        (void)velmo::ImageDecoding::decodeFile(path, 64);
        items.append(
            { velmo::Representation { QStringLiteral("public.file-url"), QUrl::fromLocalFile(path).toEncoded() } });
    }
    return velmo::ClipboardPayload(items);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    auto store = velmo::HistoryStore::open(
        QString::fromLocal8Bit(argv[1]), velmo::StorePolicy(1'000'000, qint64(1) << 40, 36'500))
                     .takeResult();
    if (!store)
        return 1;
    if (std::strcmp(argv[2], "--lines") == 0) {
        std::printf("open\n");
        std::fflush(stdout);
        std::string line;
        while (std::getline(std::cin, line)) {
            const QString text = QString::fromStdString(line);
            const auto payload = text.startsWith(QLatin1String("files "))
                ? writerFiles(text.mid(6).split(QLatin1Char('\t')))
                : writerText(text);
            const auto stored = (*store)
                                    ->insert(payload, QStringLiteral("Writer"), QStringLiteral("org.example.writer"),
                                        QDateTime::currentDateTimeUtc())
                                    .result();
            if (stored)
                std::printf("stored %s\n", line.c_str());
            else
                std::printf("failed %s\n", stored.error().errorDescription().toUtf8().constData());
            std::fflush(stdout);
        }
        return 0;
    }
    for (long n = std::atol(argv[2]);; ++n) {
        const QString text = QStringLiteral("crash item %1 ").arg(n) + QString(n % 7 * 300, QLatin1Char('x'));
        if (!(*store)
                 ->insert(writerText(text), QStringLiteral("Writer"), QStringLiteral("org.example.writer"),
                     QDateTime::currentDateTimeUtc())
                 .result())
            return 3;
        std::printf("%ld\n", n);
        std::fflush(stdout);
    }
}
