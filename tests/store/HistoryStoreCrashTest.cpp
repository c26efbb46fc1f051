/*
 * Runs a writer process on one history file, kills it in each of 25 rounds and then checks what is
 * left. A line the writer prints counts as one confirmed number, whether it was read before the
 * kill or drained from the pipe after it. The file is first examined through a raw connection,
 * then opened as a store and read page by page, so that the stored numbers can be set against the
 * confirmed ones.
 */
#include "HistoryStoreTestSupport.h"

#include <QProcess>
#include <QRandomGenerator>

namespace velmo::test {
namespace {

    // A writer killed with SIGKILL in the middle of its inserts, many times over: the file stays sound, the
    // index agrees with the items, and every insert that had answered success is there.
    TEST(HistoryStoreCrash, KilledWriterLosesNothingItConfirmed)
    {
        TempDir dir;
        const QString path = dir.filePath(QStringLiteral("history.sqlite"));
        QSet<long> confirmed;
        long next = 0;
        QRandomGenerator random(20240601);
        for (int round = 0; round < 25; ++round) {
            QProcess writer;
            writer.start(QStringLiteral(VELMO_BINARY_DIR "/tests/store/store_writer"), { path, QString::number(next) });
            ASSERT_TRUE(writer.waitForStarted(10'000));
            // Between 3 and 42 lines, so the kill lands at a different depth from round to round.
            const int wanted = 3 + int(random.bounded(40));
            int seen = 0;
            QByteArray pending;
            while (seen < wanted && writer.state() == QProcess::Running) {
                writer.waitForReadyRead(5000);
                pending += writer.readAllStandardOutput();
                int newline;
                while ((newline = pending.indexOf('\n')) >= 0) {
                    confirmed.insert(pending.left(newline).toLong());
                    pending.remove(0, newline + 1);
                    ++seen;
                }
            }
            // A writer that stopped by itself would make the kill below prove nothing.
            ASSERT_EQ(writer.state(), QProcess::Running) << "writer ended early with " << writer.exitCode();
            writer.kill(); // SIGKILL
            writer.waitForFinished(10'000);
            pending += writer.readAllStandardOutput();
            for (const QByteArray& line : pending.split('\n'))
                if (!line.isEmpty())
                    confirmed.insert(line.toLong());
            next += 1000;
        }

        {
            RawDb raw(path);
            EXPECT_EQ(raw.text("PRAGMA integrity_check"), QStringLiteral("ok"));
            EXPECT_TRUE(raw.exec("INSERT INTO clip_search(clip_search, rank) VALUES('integrity-check', 1)"));
            EXPECT_EQ(raw.number("SELECT COUNT(*) FROM clips"), raw.number("SELECT COUNT(*) FROM clip_search"));
            // A clip without an index row joins to NULL. IS NOT counts that as a mismatch, where
            // <> would yield NULL and drop the row.
            EXPECT_EQ(raw.number("SELECT COUNT(*) FROM clips LEFT JOIN clip_search ON clip_search.rowid = "
                                 "clips.search_rowid WHERE clip_search.id IS NOT clips.id"),
                0);
        }
        auto store = HistoryStore::open(path, roomyPolicy()).takeResult();
        ASSERT_TRUE(store);
        QSet<long> stored;
        ClipQuery all;
        all.limit = 1000;
        // A page shorter than 1000 ends the loop; exactly 1000 clips cost one more, empty page.
        for (;; all.offset += 1000) {
            const QList<Clip> page = ok((*store)->query(all));
            for (const Clip& clip : page)
                stored.insert(clip.title.section(QLatin1Char(' '), 2, 2).toLong());
            if (page.size() < 1000)
                break;
        }
        EXPECT_GT(confirmed.size(), 25 * 3);
        for (long n : confirmed)
            EXPECT_TRUE(stored.contains(n)) << "confirmed insert " << n << " is missing";
    }

} // namespace
} // namespace velmo::test
