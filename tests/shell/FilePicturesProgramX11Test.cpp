// The built program given files copied as a file manager copies them (a URI list from xclip): a single
// picture file gets a JPEG picture, several files a fanned stack, and files that are gone, undecodable,
// unreadable, a FIFO or a hundred files get none, and ten thousand are refused, without holding up the next copy.
#include "support/ProgramTest.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmo;
using namespace velmo::test;

namespace {
const QString ownerPath = QStringLiteral(VELMO_BINARY_DIR "/tests/platform/x11/clipboard_test_owner");

class FilePicturesProgramX11Test : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(QDir().mkpath(files.path()));
        program.usualSettings();
        ASSERT_TRUE(program.launch({ QStringLiteral("--login") }));
    }

    // The newest item: its kind and the first bytes of its picture ("none" without one).
    QString newest()
    {
        return program
            .history("SELECT kind || ' ' || CASE WHEN thumbnail IS NULL OR length(thumbnail) = 0 THEN 'none' "
                     "ELSE hex(substr(thumbnail, 1, 4)) END FROM clips ORDER BY copied DESC")
            .value(0);
    }
    int pictureWorks() { return program.logCount(QStringLiteral("file picture work ended")); }

    // Copies the files as a file manager does and waits for the picture work of the item to end.
    void copyFiles(const QStringList& paths)
    {
        const int before = pictureWorks();
        ASSERT_TRUE(program.copyFiles(paths));
        ASSERT_TRUE(QTest::qWaitFor([&] { return pictureWorks() > before; }, 60000)) << newest().toStdString() << "\n"
                                                                                     << program.logText();
    }
    QString picture(const QString& name, const QColor& colour, QSize size = QSize(900, 600))
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = files.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }

    TempDir files;
};

TEST_F(FilePicturesProgramX11Test, APictureFileGetsAJpegAndSeveralFilesAFannedStack)
{
    copyFiles({ picture(QStringLiteral("beach.png"), QColor(30, 140, 220)) });
    EXPECT_EQ(newest(), QStringLiteral("file FFD8FFE0")) << "a JPEG of the picture";

    QFile notes(files.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("a few words");
    notes.close();
    copyFiles({ picture(QStringLiteral("forest.png"), QColor(40, 160, 80)),
        picture(QStringLiteral("sunset.jpg"), QColor(230, 120, 40)), notes.fileName(),
        picture(QStringLiteral("fourth.png"), QColor(200, 40, 40)) });
    EXPECT_EQ(newest(), QStringLiteral("file 89504E47")) << "a PNG of the fanned stack";
    const auto stored = program.history("SELECT hex(thumbnail) FROM clips ORDER BY copied DESC").value(0);
    const QImage stack = QImage::fromData(QByteArray::fromHex(stored.toLatin1()));
    EXPECT_EQ(stack.size(), QSize(720, 420));

    // The same files copied again from a file manager that adds the desktop portal's one-time transfer keys:
    // the keys differ at every request, yet both copies are the item already there.
    QByteArray list;
    for (const char* name : { "forest.png", "sunset.jpg", "notes.txt", "fourth.png" })
        list += QUrl::fromLocalFile(files.filePath(QString::fromLatin1(name))).toEncoded() + "\r\n";
    TempDir offered;
    QFile listFile(offered.filePath(QStringLiteral("list")));
    ASSERT_TRUE(listFile.open(QIODevice::WriteOnly));
    listFile.write(list);
    listFile.close();
    for (int round = 0; round < 2; ++round) {
        const int before = pictureWorks();
        QProcess owner;
        owner.setProcessEnvironment(program.x().environment());
        owner.start(ownerPath,
            { QStringLiteral("offer"), QStringLiteral("text/uri-list"), listFile.fileName(),
                QStringLiteral("application/vnd.portal.filetransfer"), QStringLiteral("@one-time-key"),
                QStringLiteral("application/vnd.portal.files"), QStringLiteral("@one-time-key") });
        ASSERT_TRUE(owner.waitForReadyRead(10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return pictureWorks() > before; }, 30000)) << program.logText();
        owner.kill();
        owner.waitForFinished(5000);
    }
    EXPECT_EQ(program.history("SELECT count(*) FROM clips").value(0), QStringLiteral("2"));
    EXPECT_EQ(
        program.history("SELECT count(*) FROM clips WHERE instr(payload, 'key-') > 0").value(0), QStringLiteral("0"));
    EXPECT_EQ(newest(), QStringLiteral("file 89504E47"));

    // The shelf shows both cards with their pictures: the beach's blue, and the stack's pictures.
    ASSERT_TRUE(program.showShelf(QStringLiteral("alt+shift+space"), false));
    EXPECT_TRUE(program.waitForColour(QColor(30, 140, 220), 400)) << "the single picture's card";
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QImage screen = program.screen();
            return ProgramUnderTest::pixelsNear(screen, QColor(40, 160, 80), 12) >= 100
                && ProgramUnderTest::pixelsNear(screen, QColor(230, 120, 40), 12) >= 100;
        },
        15000))
        << "the stack's card shows the forest and the sunset";
    // The pictures have faded in: the places where they show stand still.
    const QImage shown = program.screen();
    ASSERT_TRUE(program.waitForStillScreen(ProgramUnderTest::colourBox(shown, QColor(30, 140, 220))));
    ASSERT_TRUE(program.waitForStillScreen(ProgramUnderTest::colourBox(shown, QColor(40, 160, 80))
        | ProgramUnderTest::colourBox(shown, QColor(230, 120, 40))));
    program.grabScreen(QStringLiteral("file-pictures-shelf.png"));
}

TEST_F(FilePicturesProgramX11Test, FilesWithoutPicturesGetNoneAndHoldUpNothing)
{
    const QString gone = picture(QStringLiteral("gone.png"), Qt::red);
    QFile::remove(gone);
    const QString garbage = files.filePath(QStringLiteral("garbage.png"));
    {
        QFile file(garbage);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    }
    const QString fifo = files.filePath(QStringLiteral("pipe.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString locked = picture(QStringLiteral("locked.png"), Qt::blue);
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);

    struct Case {
        const char* name;
        QStringList paths;
    };
    std::vector<Case> cases { { "a file that is gone", { gone } }, { "a picture name on other bytes", { garbage } },
        { "a FIFO named as a picture", { fifo } },
        { "several files of which none has a picture", { gone, fifo, garbage } } };
    if (::geteuid() != 0) // the superuser reads any file
        cases.push_back({ "a picture nobody may read", { locked } });
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        copyFiles(c.paths);
        EXPECT_EQ(newest(), QStringLiteral("file none"));
        EXPECT_TRUE(program.copyAndWait(QStringLiteral("after %1").arg(++n)));
    }

    // A hundred files, the most one copy may hold: only the first three are looked at, none has a picture.
    QStringList many;
    for (int i = 0; i < 10'000; ++i) {
        const QString path = files.filePath(QStringLiteral("many-%1.dat").arg(i));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        many.append(path);
    }
    copyFiles(many.mid(0, 100));
    EXPECT_EQ(newest(), QStringLiteral("file none"));
    EXPECT_TRUE(program.copyAndWait(QStringLiteral("after a hundred")));

    // Ten thousand files are more than a copy may hold: nothing is stored, and the next copy is taken at once.
    // xclip ends once one reader has taken the whole list (its request of the list's targets does not count):
    // the program has read the copy it refuses.
    TempDir offered;
    QFile listFile(offered.filePath(QStringLiteral("list")));
    ASSERT_TRUE(listFile.open(QIODevice::WriteOnly));
    listFile.write(ProgramUnderTest::uriList(many));
    listFile.close();
    QProcess owner;
    owner.setProcessEnvironment(program.x().environment());
    owner.start(QStringLiteral("xclip"),
        { QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-quiet"), QStringLiteral("-loops"),
            QStringLiteral("1"), QStringLiteral("-t"), QStringLiteral("text/uri-list"), QStringLiteral("-i"),
            listFile.fileName() });
    ASSERT_TRUE(owner.waitForStarted(10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return owner.state() == QProcess::NotRunning; }, 30000))
        << "the program never read the whole list\n"
        << program.logText();
    endProcesses({ &owner });
    EXPECT_TRUE(program.copyAndWait(QStringLiteral("after ten thousand")));
    EXPECT_EQ(program.history("SELECT count(*) FROM clips WHERE kind = 'file'").value(0),
        QString::number(int(cases.size()) + 1));
    EXPECT_EQ(program.current()->state(), QProcess::Running);
}

} // namespace
