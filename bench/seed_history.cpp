// Fills a history file with text items, for the start-up measurement: seed_history <file> <count>.
#include "store/HistoryStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <cstdio>

using namespace velmo;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <history.sqlite> <count>\n", argv[0]);
        return 2;
    }
    // Text that is not a number gives 0, and the loop then inserts nothing, though the file is
    // still opened.
    const int count = QString::fromLocal8Bit(argv[2]).toInt();
    auto opened = HistoryStore::open(QString::fromLocal8Bit(argv[1]), StorePolicy(2000, 268'435'456, 30)).takeResult();
    if (!opened) {
        std::fprintf(stderr, "cannot open: %s\n", qPrintable(opened.error().errorDescription()));
        return 1;
    }
    HistoryStore& store = **opened;
    // Starting count seconds back keeps the items in the past: with a count of 3 they are dated 3,
    // 2 and 1 seconds before now.
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-count);
    for (int i = 0; i < count; ++i) {
        // The running number makes each text different, so no two items have the same content.
        const QString text = QStringLiteral("Sample item %1: the quick brown fox jumps over the lazy dog %2")
                                 .arg(i)
                                 .arg(QString::number(qHash(i), 16));
        const ClipboardPayload payload(
            { { Representation { QStringLiteral("public.utf8-plain-text"), text.toUtf8() } } });
        // Waiting for each result keeps the inserts in date order and stops at the first failure,
        // with the earlier items already inserted.
        const auto inserted
            = store.insert(payload, QStringLiteral("Editor"), QStringLiteral("org.example.Editor"), start.addSecs(i))
                  .result();
        if (!inserted) {
            std::fprintf(stderr, "insert failed: %s\n", qPrintable(inserted.error().errorDescription()));
            return 1;
        }
    }
    return 0;
}
