#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>
#include <gtest/gtest.h>
#include <memory>

namespace velmo::test {

// Real foreign X clients for tests on the test X server: xclip owning the clipboard, xclip reading it,
// and the misbehaving owner built with the tests. Owners are killed when the object goes.
class XClients {
public:
    ~XClients()
    {
        for (auto& p : m_owners) {
            p->kill();
            p->waitForFinished(5000);
        }
    }

    // xclip takes the clipboard with `data` under `target`; returns once it runs (it owns the selection
    // after its first round trips: callers wait for the change count).
    QProcess* copy(const QByteArray& target, const QByteArray& data)
    {
        auto file = std::make_unique<QTemporaryFile>();
        EXPECT_TRUE(file->open());
        file->write(data);
        file->flush();
        auto* p = start(QStringLiteral("xclip"),
            { QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-quiet"), QStringLiteral("-t"),
                QString::fromLatin1(target), QStringLiteral("-i"), file->fileName() });
        m_files.push_back(std::move(file));
        return p;
    }

    // The misbehaving owner in one of its modes; returns after it printed "ready".
    QProcess* misbehavingOwner(const QString& mode)
    {
        auto* p = start(QStringLiteral(VELMO_BINARY_DIR "/tests/platform/x11/clipboard_test_owner"), { mode });
        // An owner of a large picture encodes it before it says it is ready: slow under a sanitizer and a full
        // machine.
        EXPECT_TRUE(p->waitForReadyRead(60000));
        return p;
    }

    // The test owner offering exactly these targets with these bytes, in this order, as an application
    // offers its copy; returns once it owns the selection. Bytes of oneTimeKey stand for a new key at each
    // request, as the desktop portal's transfer targets hand out.
    static inline const QByteArray oneTimeKey = "@one-time-key";
    QProcess* offer(const QList<std::pair<QByteArray, QByteArray>>& targets)
    {
        return offerIn({ QStringLiteral("offer") }, targets);
    }

    // The test owner offering these targets as a browser does, each request costing `msPerMiB` milliseconds per
    // MiB served (more than 256 KiB handed over in pieces), and logging the name of every requested target but
    // TARGETS to the file `log`, one a line.
    QProcess* slowOffer(const QString& log, double msPerMiB, const QList<std::pair<QByteArray, QByteArray>>& targets)
    {
        return offerIn({ QStringLiteral("slow-offer"), log, QString::number(msPerMiB) }, targets);
    }

    // The test owner offering these targets, answering a request of `lateTarget` `lateMs` milliseconds after it
    // came and doing nothing else meanwhile (as a browser encodes a large picture), the others at once.
    QProcess* lateOffer(
        const QByteArray& lateTarget, int lateMs, const QList<std::pair<QByteArray, QByteArray>>& targets)
    {
        return offerIn({ QStringLiteral("late"), QString::fromLatin1(lateTarget), QString::number(lateMs) }, targets);
    }

    // The test owner taking the selection `times` times in quick succession; it prints "done" after the last.
    QProcess* flap(int times)
    {
        auto* p = start(QStringLiteral(VELMO_BINARY_DIR "/tests/platform/x11/clipboard_test_owner"),
            { QStringLiteral("flap"), QString::number(times) });
        // An owner of a large picture encodes it before it says it is ready: slow under a sanitizer and a full
        // machine.
        EXPECT_TRUE(p->waitForReadyRead(60000));
        return p;
    }

    struct Paste {
        QByteArray data;
        qint64 pid = 0;
        int exitCode = -1;
    };
    // xclip -o for one target, as another application pasting.
    static Paste paste(const QByteArray& target)
    {
        QProcess p;
        p.start(QStringLiteral("xclip"),
            { QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o"), QStringLiteral("-t"),
                QString::fromLatin1(target) });
        EXPECT_TRUE(p.waitForStarted(10000));
        Paste result;
        result.pid = p.processId();
        EXPECT_TRUE(p.waitForFinished(30000));
        result.data = p.readAllStandardOutput();
        result.exitCode = p.exitCode();
        return result;
    }

private:
    QProcess* offerIn(QStringList args, const QList<std::pair<QByteArray, QByteArray>>& targets)
    {
        for (const auto& [target, bytes] : targets) {
            if (bytes == oneTimeKey) {
                args << QString::fromLatin1(target) << QString::fromLatin1(oneTimeKey);
                continue;
            }
            auto file = std::make_unique<QTemporaryFile>();
            EXPECT_TRUE(file->open());
            file->write(bytes);
            file->flush();
            args << QString::fromLatin1(target) << file->fileName();
            m_files.push_back(std::move(file));
        }
        auto* p = start(QStringLiteral(VELMO_BINARY_DIR "/tests/platform/x11/clipboard_test_owner"), args);
        // An owner of a large picture encodes it before it says it is ready: slow under a sanitizer and a full
        // machine.
        EXPECT_TRUE(p->waitForReadyRead(60000));
        return p;
    }

    QProcess* start(const QString& program, const QStringList& args)
    {
        m_owners.push_back(std::make_unique<QProcess>());
        QProcess* p = m_owners.back().get();
        p->start(program, args);
        EXPECT_TRUE(p->waitForStarted(10000));
        return p;
    }

    std::vector<std::unique_ptr<QProcess>> m_owners;
    std::vector<std::unique_ptr<QTemporaryFile>> m_files;
};

} // namespace velmo::test
