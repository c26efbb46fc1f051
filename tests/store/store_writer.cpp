// Test helper: inserts numbered texts into a history file forever, printing each number once its insert
// has answered success. The crash test kills it with SIGKILL at arbitrary moments.
#include "store/HistoryStore.h"

#include <QCoreApplication>
#include <cstdio>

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
    for (long n = std::atol(argv[2]);; ++n) {
        const QString text = QStringLiteral("crash item %1 ").arg(n) + QString(n % 7 * 300, QLatin1Char('x'));
        const velmo::ClipboardPayload payload(
            { { velmo::Representation { QStringLiteral("public.utf8-plain-text"), text.toUtf8() } } });
        if (!(*store)
                 ->insert(payload, QStringLiteral("Writer"), QStringLiteral("org.example.writer"),
                     QDateTime::currentDateTimeUtc())
                 .result())
            return 3;
        std::printf("%ld\n", n);
        std::fflush(stdout);
    }
}
