// Copy back on a real X server: the model writes through the real X11 pasteboard, and foreign clients (xclip,
// a Qt client, a line edit) paste what it wrote.
#include "AppModelX11Fixture.h"
#include "capture/PasteStack.h"
#include "capture/PasteboardMerge.h"
#include "support/PasteImages.h"
#include "support/TestPrograms.h"
#include "support/XClients.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

const QString pasteHelper = QStringLiteral(VELMO_BINARY_DIR "/tests/app/velmo_paste_helper");

// The Qt client that pastes on command.
class QtPaster {
public:
    // Takes the helper's ready line out of the stream before anything is asked. Left there, it
    // would be read as the answer to the first command.
    QtPaster()
    {
        m_process.start(pasteHelper, {});
        EXPECT_TRUE(m_process.waitForStarted(10000));
        EXPECT_EQ(line(), "ready");
    }
    // Closing the write channel gives the helper the end of its input. One that still runs after
    // five seconds is killed.
    ~QtPaster()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }
    qint64 pid() const { return m_process.processId(); }
    // Commands and answers are matched by their order alone: one line out, one line back. A
    // command must therefore hold no line break, and its answer has to be read before the next one
    // is sent.
    QByteArray ask(const QByteArray& command)
    {
        m_process.write(command + '\n');
        return line();
    }
    QStringList formats() { return QString::fromUtf8(ask("formats")).split(u' ', Qt::SkipEmptyParts); }
    // The bytes travel as Base64 because an answer has to fit on one line, and pasted data may
    // hold line breaks: the URI list below has one between its two files.
    QByteArray get(const QByteArray& mime) { return QByteArray::fromBase64(ask("get " + mime)); }

private:
    // Waits up to 20 seconds in slices of 50 ms. Between the slices qWaitFor runs this process's
    // events, so the model can go on working while the helper's answer is awaited. The line break
    // at the end is trimmed off.
    QByteArray line()
    {
        (void)QTest::qWaitFor([this] { return m_process.canReadLine() || m_process.waitForReadyRead(50); }, 20000);
        return m_process.readLine().trimmed();
    }
    QProcess m_process;
};

class AppModelPasteX11Test : public AppModelX11Fixture {
protected:
    void SetUp() override
    {
        // Set before make(), so that the model already finds the fixture's directory in the
        // environment while it is built.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
        make();
        copied = std::make_unique<QSignalSpy>(&model->paste(), &CopyPaste::copied);
    }

    // Fills in nothing but the id, so what a client pastes later has to come from the stored
    // payload and not from the Clip handed to copy().
    Clip item(const ClipboardPayload& payload)
    {
        Clip clip;
        clip.id = storeItem(payload);
        return clip;
    }

    // The copy finishes some time after copy() returns, so this waits until the spy has counted
    // one more signal than before the call. On a timeout the model's message line is printed. A
    // failed ASSERT here leaves this helper, not the test that called it.
    void copyBack(const QList<Clip>& items, bool paste = false)
    {
        const qsizetype before = copied->size();
        model->paste().copy(items, false, paste);
        ASSERT_TRUE(QTest::qWaitFor([&] { return copied->size() > before; }, 10000))
            << model->line().message().toStdString();
    }

    std::unique_ptr<QSignalSpy> copied;
};

TEST_F(AppModelPasteX11Test, EveryKindIsPastedBackByForeignClients)
{
    const QByteArray png = pastePng(32, 24);
    // The space in the second name makes the encoding visible: its URL ends in b%20b.txt, and the
    // clients must receive it in that form.
    const QString fileA = dir.filePath("a.txt"), fileB = dir.filePath("b b.txt");
    for (const QString& path : { fileA, fileB }) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    const QByteArray urlA = QUrl::fromLocalFile(fileA).toString(QUrl::FullyEncoded).toUtf8();
    const QByteArray urlB = QUrl::fromLocalFile(fileB).toString(QUrl::FullyEncoded).toUtf8();
    const ClipboardPayload html({ { Representation { "public.html", "<b>bold</b> words" },
        Representation { "public.utf8-plain-text", "bold words" } } });
    // Two items with one representation each, while the HTML payload above is one item with two
    // representations of the same content.
    const ClipboardPayload files = ClipboardPayload(
        { { Representation { "public.file-url", urlA } }, { Representation { "public.file-url", urlB } } });
    const Clip textItem = item(text("plain words \u00e9")), htmlItem = item(html), picItem = item(picture(png)),
               filesItem = item(files);
    // The expected bytes of the merged case come from the merge itself, so that case checks that
    // its result reaches the clients unchanged, not what the merge puts into it.
    const auto merged = PasteboardMerge::merge({ picture(png), text("plain words \u00e9") }, false);
    ASSERT_TRUE(merged);

    struct Case {
        const char* name;
        QList<Clip> items;
        QList<std::pair<QByteArray, QByteArray>> targets; // X target, expected bytes
        QSize image;
    };
    const QList<Case> cases {
        { "text", { textItem },
            { { "UTF8_STRING", "plain words \xc3\xa9" }, { "text/plain;charset=utf-8", "plain words \xc3\xa9" } }, {} },
        { "html", { htmlItem }, { { "text/html", "<b>bold</b> words" }, { "UTF8_STRING", "bold words" } }, {} },
        { "picture", { picItem }, { { "image/png", png } }, QSize(32, 24) },
        { "files", { filesItem }, { { "text/uri-list", urlA + "\r\n" + urlB } }, {} },
        { "picture and text merged", { picItem, textItem },
            { { "text/html", *merged->first({ "public.html" }) }, { "text/rtf", *merged->first({ "public.rtf" }) },
                { "UTF8_STRING", "plain words \xc3\xa9" } },
            {} },
    };
    // One client lives through all the cases, so it still knows the formats of the previous copy
    // when the next one arrives.
    QtPaster qt;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        copyBack(c.items);
        for (const auto& [target, bytes] : c.targets) {
            SCOPED_TRACE(target.constData());
            const XClients::Paste pasted = XClients::paste(target);
            EXPECT_EQ(pasted.exitCode, 0);
            EXPECT_EQ(pasted.data, bytes);
            // UTF8_STRING is an X target and not a MIME type, so the Qt client is not asked for
            // it.
            if (target != "UTF8_STRING") {
                // The Qt client learns of the new owner from an event of its own: until then it may answer
                // with the formats of the copy before.
                const QString format = QString::fromLatin1(target).section(u';', 0, 0);
                EXPECT_TRUE(QTest::qWaitFor([&] { return qt.formats().contains(format); }, 10000));
                // The plain text target loses its charset parameter here, so
                // text/plain;charset=utf-8 is asked for as text/plain. The other targets go out as
                // they stand.
                EXPECT_EQ(qt.get(target.split(';').first() == "text/plain" ? "text/plain" : target), bytes);
            }
        }
        if (c.image.isValid()) {
            EXPECT_EQ(
                qt.ask("image"), QByteArray::number(c.image.width()) + 'x' + QByteArray::number(c.image.height()));
        }
    }
}

TEST_F(AppModelPasteX11Test, DirectPasteIntoALineEdit)
{
    QProcess edit;
    edit.start(lineEditHelperPath(), {});
    ASSERT_TRUE(edit.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit.canReadLine() || edit.waitForReadyRead(50); }, 20000));
    ASSERT_TRUE(edit.readLine().startsWith("ready"));
    const RunningApplication target { QStringLiteral("velmo_lineedit_helper"), QStringLiteral("Line edit"),
        edit.processId() };
    front.front = target;
    model->paste().setPasteTarget(target);
    // Starting the paste from the copied signal puts it after the copy. The flag is true because
    // copyBack() is called with paste set, and the continuation checks that the paste was really
    // posted.
    QObject::connect(&model->paste(), &CopyPaste::copied, model.get(), [&](bool paste) {
        if (paste) {
            direct->paste(target, 0, std::chrono::milliseconds(50), [] { return true; })
                .then(QtFuture::Launch::Sync, [](bool posted) { EXPECT_TRUE(posted); });
        }
    });
    copyBack({ item(text("one")), item(text("two")) }, true);
    QByteArray output;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // The helper's output may arrive in pieces, so it is collected and searched as a
            // whole. The two copied texts must show up as one, joined by a line break.
            edit.waitForReadyRead(50);
            output += edit.readAll();
            return output.contains("text:one\ntwo");
        },
        10000))
        << output.constData();
    // Waiting after the kill lets the process end before its QProcess object is destroyed.
    edit.kill();
    edit.waitForFinished(5000);
}

TEST_F(AppModelPasteX11Test, HandoffGivesAOneFilePerPasteTargetTheItemsOneByOne)
{
    // The two sizes give the pictures different bytes, so a read shows which step is on the
    // clipboard.
    const QByteArray first = pastePng(10, 10), second = pastePng(20, 20);
    const Clip a = item(text("before")), b = item(picture(first)), c = item(picture(second));
    copyBack({ a, b, c });
    ASSERT_TRUE(model->paste().stack().hasHandoff());

    // A browser-like client comes to the front: without paste automation it gets the first step, and its
    // paste of it moves the sequence on to the next item.
    QtPaster browser;
    // Trust is taken away before the application comes to the front, because that change starts
    // the read-driven sequence. The application carries the helper's real process id.
    trust.trusted = false;
    const RunningApplication app { QStringLiteral("firefox"), QStringLiteral("Firefox"), browser.pid() };
    front.activate(app);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->paste().stack().isReadDriven(); }, 5000));
    EXPECT_EQ(model->paste().stack().stepCount(), 3);
    EXPECT_EQ(browser.get("text/plain"), "before");
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->paste().stack().index() == 1; }, 5000));
    // A client that pastes a picture asks for the image alone, and that read moves the sequence on too. The next
    // step reaches the clipboard through the reader's thread, a moment after the sequence moved on (longer on a
    // busy machine): a read of what was there before is asked again, and moves nothing.
    EXPECT_TRUE(QTest::qWaitFor([&] { return browser.get("image/png") == first; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->paste().stack().index() == 2; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return browser.get("image/png") == second; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return hud.last().content.title == "3 items pasted"; }, 5000))
        << hud.last().content.title.toStdString();
    EXPECT_FALSE(model->paste().stack().isReadDriven());
}

} // namespace
