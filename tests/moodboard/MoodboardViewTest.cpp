/*
 * Drives the moodboard sheet without a window, a real clock or a worker thread, and checks its
 * previews, format notes, keys, exports, dragging and accessibility. The fixture gives a view fake
 * settings, a fake scheduler and a runner that only stores jobs. A test then acts on the view,
 * moves the clock to let a delayed render start, and runs stored jobs by index, in an order it
 * picks. Jobs stay in the list after they ran, so indexes remain valid and a job can be run after
 * newer ones or after its view is gone.
 */
#include "moodboard/MoodboardView.h"
#include "moodboard/MoodboardEntry.h"
#include "moodboard/MoodboardExport.h"
#include "moodboard/MoodboardPreview.h"
#include "moodboard/SwatchButton.h"
#include "support/FakeScheduler.h"
#include "support/FakeSettingsStore.h"
#include "support/ThemeFixture.h"
#include "theme/ThemeFonts.h"
#include "theme/ThemeLabel.h"
#include "theme/VelmoButton.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace velmo {
namespace {

    // The caption gives the captions option something to show, and the single colour gives the
    // board a palette of its own.
    MoodboardItem viewPicture()
    {
        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(QColor(30, 140, 90));
        return { MoodboardItem::Image { image }, QStringLiteral("site.org") };
    }

    // A sheet on a fake clock whose renders wait until the test runs them.
    class MoodboardViewTest : public test::ThemeFixture {
    protected:
        // Builds a view on the fixture's fakes. Without a recommended format the starting format
        // is read from the settings here, so a test that wants a remembered format must store it
        // before this call.
        std::unique_ptr<MoodboardView> makeView(Moodboard board, std::optional<MoodboardFormat> recommended,
            std::optional<QString> target, bool pastes = true, QSize size = QSize(760, 520))
        {
            MoodboardView::Setup setup { std::move(board), recommended,
                recommended.value_or(MoodboardFormats::webFormat(defaults)), std::move(target), pastes, size };
            // The last argument replaces the worker: a job is appended to the list and does not
            // run until runJob is called with its index.
            auto view = std::make_unique<MoodboardView>(std::move(setup), defaults, scheduler, nullptr,
                [this](std::function<void()> job) { jobs.append(job); });
            // A fixed day keeps the exported file name the same on every run.
            view->today = [] { return QDate(2026, 12, 17); };
            return view;
        }
        static Moodboard board(int pictures = 2, std::optional<QString> title = std::nullopt)
        {
            return Moodboard(QList<MoodboardItem>(pictures, viewPicture()), {}, std::move(title));
        }
        // Runs one stored job on the test's own thread. Events are processed afterwards, so what
        // the job posted to the event loop has arrived before the test looks at the view.
        void runJob(int index)
        {
            jobs[index]();
            QCoreApplication::processEvents();
        }

        // The views refer to these members. They are locals of the test bodies, so they are gone
        // before the fixture destroys its members.
        test::FakeSettingsStore defaults;
        test::FakeScheduler scheduler;
        QList<std::function<void()>> jobs;
    };

    TEST_F(MoodboardViewTest, BurstsOfChangesRenderOnceAndStaleRendersNeverShow)
    {
        auto view = makeView(board(), MoodboardFormat::image, QStringLiteral("Editor"));
        // A preview is rendered 30 ms after it was asked for, and the fake clock moves only when
        // told to.
        scheduler.advance(std::chrono::milliseconds(30));
        ASSERT_EQ(jobs.size(), 1); // the first preview, asked for when the sheet is made
        runJob(0);
        EXPECT_EQ(view->shownGeneration(), 1);
        EXPECT_FALSE(view->preview()->image().isNull());
        // Without a window the render is twice the preview's width in points.
        EXPECT_EQ(view->lastRenderWidth(), view->preview()->width() * 2);

        // Three clicks within 30 ms: one render.
        QTest::mouseClick(view->layoutButton(MoodboardOptions::Layout::grid), Qt::LeftButton);
        scheduler.advance(std::chrono::milliseconds(10));
        QTest::mouseClick(view->layoutButton(MoodboardOptions::Layout::masonry), Qt::LeftButton);
        scheduler.advance(std::chrono::milliseconds(10));
        QTest::mouseClick(view->layoutButton(MoodboardOptions::Layout::grid), Qt::LeftButton);
        // The clicks came at 0, 10 and 20 ms, so this reaches 49 ms. Counted from the first click
        // the render would have started at 30 ms; each click starts the wait anew, and it is due
        // at 50 ms.
        scheduler.advance(std::chrono::milliseconds(29));
        EXPECT_EQ(jobs.size(), 1);
        scheduler.advance(std::chrono::milliseconds(1));
        ASSERT_EQ(jobs.size(), 2);
        EXPECT_EQ(view->board().options.layout, MoodboardOptions::Layout::grid);
        // The choice is also in the settings, where the next sheet will find it.
        EXPECT_EQ(MoodboardOptions::load(defaults).layout, MoodboardOptions::Layout::grid);

        // A newer render starts before the older one ends: the older picture never shows.
        QTest::mouseClick(view->backgroundButton(MoodboardOptions::Background::dark), Qt::LeftButton);
        scheduler.advance(std::chrono::milliseconds(30));
        // Job 1, for the grid, has not run yet, so two renders are now under way at once.
        ASSERT_EQ(jobs.size(), 3);
        QList<int> shown;
        // Connected after the first preview was shown, so the list holds only what the two renders
        // below bring.
        QObject::connect(view.get(), &MoodboardView::previewShown, [&](int generation) { shown.append(generation); });
        // The newer render finishes first and is shown as generation 3.
        runJob(2);
        EXPECT_EQ(view->shownGeneration(), 3);
        const QImage dark = view->preview()->image();
        // The pixel lies in the board's margin, so it shows the dark background and tells this
        // picture from the light one.
        EXPECT_EQ(dark.pixelColor(2, 2), QColor(0x14, 0x15, 0x18));
        // The late render carries generation 2, which is older than the one shown. The view drops
        // it: the number, the picture and the signal list stay as they were.
        runJob(1);
        EXPECT_EQ(view->shownGeneration(), 3);
        EXPECT_EQ(view->preview()->image().pixelColor(2, 2), QColor(0x14, 0x15, 0x18));
        EXPECT_EQ(shown, QList<int> { 3 });

        // A closed sheet's render is dropped quietly.
        QTest::mouseClick(view->captionsButton(), Qt::LeftButton);
        scheduler.advance(std::chrono::milliseconds(30));
        // The job is still stored when the view is destroyed. Running it afterwards must not touch
        // the view, so this step passes by finishing without a crash.
        view.reset();
        runJob(3);
    }

    TEST_F(MoodboardViewTest, FormatChoicesAndTheirNote)
    {
        {
            auto view = makeView(board(), MoodboardFormat::pdf, QStringLiteral("Draw"));
            // A sheet lower than any the shelf opens: two lines, the longest note cut with an ellipsis.
            const QString note = view->formatNote()->text();
            // The view wraps the text with line feeds of its own, so they are turned back into
            // spaces before comparing. Only the start is compared, because the end may be cut.
            EXPECT_TRUE(QString(note).replace(u'\n', u' ').startsWith("Best for Draw. Separate objects in Inkscape"))
                << note.toStdString();
            EXPECT_FALSE(note.contains("Illustrator")) << "an editor that does not run here";
            EXPECT_LE(note.count(u'\n'), 1);
            EXPECT_TRUE(view->formatButton(MoodboardFormat::pdf)->isSelected());
            // Another format than the recommended one loses the "Best for Draw." part and shows
            // its plain description.
            QTest::mouseClick(view->formatButton(MoodboardFormat::layers), Qt::LeftButton);
            EXPECT_EQ(view->format(), MoodboardFormat::layers);
            EXPECT_EQ(view->formatNote()->text(), "Each item its own layer in Inkscape, Krita or GIMP");
            // With a recommendation the choice counts for this sheet alone and does not touch the
            // format remembered for browsers.
            EXPECT_FALSE(defaults.contains(QStringLiteral("moodboardWebFormat")));
        }
        {
            // A browser: no recommendation, the remembered format, and every choice remembered.
            defaults.setValue(QStringLiteral("moodboardWebFormat"), QStringLiteral("layers"));
            // The remembered format must already be stored at this point, because makeView reads
            // it while it builds the setup.
            auto view = makeView(board(), std::nullopt, QStringLiteral("Firefox"));
            EXPECT_EQ(view->format(), MoodboardFormat::layers);
            // The target has a name here, but without a recommended format there is nothing to
            // call best for it.
            EXPECT_EQ(view->formatNote()->text(), "Each item its own layer in Inkscape, Krita or GIMP");
            QTest::mouseClick(view->formatButton(MoodboardFormat::image), Qt::LeftButton);
            EXPECT_EQ(defaults.stringValue(QStringLiteral("moodboardWebFormat")), QStringLiteral("image"));
            EXPECT_EQ(view->formatNote()->text(), "One sharp image, for any app");
        }
        {
            // No target name: no "Best for ".
            auto view = makeView(board(), MoodboardFormat::image, std::nullopt);
            EXPECT_EQ(view->formatNote()->text(), "One sharp image, for any app");
        }
    }

    // The format note wraps within the sheet's column down to the drag hint: on the sheets of laptop screens and
    // at the least height the longest note with a short name shows whole; a longer one is cut with an ellipsis
    // only at the end of the room.
    TEST_F(MoodboardViewTest, TheFormatNoteWrapsWithinTheSheet)
    {
        // One sheet to try: its height before scaling, whether it can paste, the name in the note,
        // and whether the note is expected to fit uncut. Pasting matters because a sheet that only
        // copies has a hint in place of the copy button.
        struct Case {
            int height; // points
            bool pastes;
            QString target;
            bool whole;
        };
        const QString pdf
            = QStringLiteral("Separate objects in Inkscape, Scribus and Krita, sharp at any size elsewhere");
        const QString longName = QStringLiteral("Presentation Studio Professional Edition for Teams");
        // The two least heights with a short name cover both kinds of sheet. The last case joins
        // two long names, which makes a note too long for the least height.
        const Case cases[] = {
            { MoodboardEntry::minSheetHeight, true, QStringLiteral("Draw"), true },
            { MoodboardEntry::minSheetHeight, false, QStringLiteral("Draw"), true },
            { 520, true, QStringLiteral("LibreOffice Impress"), true },
            { 600, true, longName, true },
            { MoodboardEntry::minSheetHeight, true, longName + QStringLiteral(" and ") + longName, false },
        };
        // The sheet grows by the same factor as the fonts, so the cases mean the same at any font
        // size.
        const double s = ThemeFonts::pointScale();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.height) + " " + c.target.toStdString());
            auto view = makeView(board(), MoodboardFormat::pdf, c.target, c.pastes,
                QSize(int(std::round(760 * s)), int(std::round(c.height * s))));
            const ThemeLabel* note = view->formatNote();
            const QString text = note->text();
            // A note that fits is set without line feeds and the label wraps it, so the text can
            // be compared as it is.
            const QString wanted = QStringLiteral("Best for ") + c.target + QStringLiteral(". ") + pdf;
            if (c.whole)
                EXPECT_EQ(text, wanted);
            else
                EXPECT_TRUE(text.endsWith(QChar(0x2026))) << text.toStdString();
            // A cut note's lines each within the column; the label's wrapped text, cut or whole, within its
            // height; the label above the drag hint.
            const QFontMetrics metrics(note->font());
            if (!c.whole) {
                // A cut note has its own line feeds, so each piece is measured as one line. A
                // piece wider than the label would be wrapped again and take more height than was
                // planned for.
                for (const QString& line : text.split(u'\n'))
                    EXPECT_LE(metrics.horizontalAdvance(line), note->width()) << line.toStdString();
            }
            // Asks the label how much height its text needs at its present width. This holds for
            // whole and cut notes alike, and would fail if the last line were clipped.
            EXPECT_LE(note->heightForWidth(note->width()), note->height()) << text.toStdString();
            const auto* hint = view->findChild<ThemeLabel*>(QStringLiteral("moodboardDragHint"));
            // The hint is found by its object name, which must stay in step with the view. A null
            // result has to stop the test before it is used.
            ASSERT_NE(hint, nullptr);
            EXPECT_LT(note->geometry().bottom(), hint->geometry().top());
            EXPECT_TRUE(view->rect().contains(note->geometry()));
        }
    }

    TEST_F(MoodboardViewTest, SubtitleButtonsAndPaletteToggle)
    {
        // A picture of one colour gives a palette of exactly one entry, so the subtitle shows the
        // singular forms.
        QImage single(10, 10, QImage::Format_RGB32);
        single.fill(QColor(200, 30, 30));
        auto one = makeView(Moodboard({ { MoodboardItem::Image { single }, std::nullopt } }, {}, std::nullopt),
            MoodboardFormat::image, QStringLiteral("Editor"));
        EXPECT_EQ(one->subtitle()->text(), "1 item · 1 colour");
        EXPECT_TRUE(one->paletteButton()->isEnabled());
        EXPECT_EQ(one->primaryButton()->text(), "Paste into Editor");
        // A sheet that can paste has a copy button and no hint; a sheet that cannot has the hint
        // and no button. The accessor of the absent one returns null.
        EXPECT_TRUE(one->copyButton());
        EXPECT_FALSE(one->copyHint());

        // Notes carry no colours, so the palette is empty: the subtitle leaves the colour count
        // out, and the palette toggle is disabled.
        auto none = makeView(Moodboard({ { MoodboardItem::Note { QStringLiteral("n"), false }, std::nullopt },
                                           { MoodboardItem::Note { QStringLiteral("m"), false }, std::nullopt } },
                                 {}, std::nullopt),
            MoodboardFormat::image, std::nullopt, false);
        EXPECT_EQ(none->subtitle()->text(), "2 items");
        EXPECT_FALSE(none->paletteButton()->isEnabled());
        EXPECT_EQ(none->primaryButton()->text(), "Copy");
        EXPECT_FALSE(none->copyButton());
        // Must hold before the next line uses the pointer.
        ASSERT_TRUE(none->copyHint());
        EXPECT_EQ(none->copyHint()->text(), "Copy, then press Ctrl+V in your app");

        // Pasting is possible, but with no target name the button says just "Paste".
        auto unnamed = makeView(board(), MoodboardFormat::image, std::nullopt, true);
        EXPECT_EQ(unnamed->primaryButton()->text(), "Paste");
    }

    TEST_F(MoodboardViewTest, KeysPasteCopyAndClose)
    {
        auto view = makeView(board(), MoodboardFormat::image, QStringLiteral("Editor"));
        // Signals are recorded in the order they arrive, each with the first type of the payload's
        // first item. One comparison then covers which signal came, how often, and in what format.
        QStringList calls;
        QObject::connect(view.get(), &MoodboardView::pasteReady, view.get(),
            [&](const ClipboardPayload& p) { calls.append(QStringLiteral("paste ") + p.items()[0][0].type); });
        QObject::connect(view.get(), &MoodboardView::copyReady, view.get(),
            [&](const ClipboardPayload& p) { calls.append(QStringLiteral("copy ") + p.items()[0][0].type); });
        QObject::connect(
            view.get(), &MoodboardView::closeRequested, view.get(), [&] { calls.append(QStringLiteral("close")); });
        // Runs the jobs handed to the worker since `from` (renders and payloads alike).
        const auto runJobs = [&](qsizetype from) {
            // The size is read again in each round, so a job added while another one runs is run
            // too.
            for (qsizetype i = from; i < jobs.size(); ++i)
                runJob(int(i));
        };
        struct Case {
            int key;
            Qt::KeyboardModifiers modifiers;
            bool used;
            const char* call;
        };
        // The expected results, one key a row. Return pastes with Ctrl as well, and the keypad's
        // Enter arrives with its own modifier. Ctrl+Shift+C and a plain C are not used, so
        // handleKey returns false and emits nothing.
        for (const Case c : { Case { Qt::Key_Return, Qt::ControlModifier, true, "paste public.png" },
                 Case { Qt::Key_Enter, Qt::KeypadModifier, true, "paste public.png" },
                 Case { Qt::Key_C, Qt::ControlModifier, true, "copy public.png" },
                 Case { Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, false, nullptr },
                 Case { Qt::Key_C, Qt::NoModifier, false, nullptr },
                 Case { Qt::Key_Escape, Qt::NoModifier, true, "close" } }) {
            calls.clear();
            // Remembers where the new jobs begin, so that runJobs does not repeat those of the
            // keys before.
            const qsizetype before = jobs.size();
            QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers);
            EXPECT_EQ(view->handleKey(&event), c.used) << c.key;
            runJobs(before);
            EXPECT_EQ(calls, c.call ? QStringList { QString::fromLatin1(c.call) } : QStringList()) << c.key;
        }

        // A second request while the payload is being made is dropped.
        calls.clear();
        // The first key queues one payload job and marks the view as sending until that job has
        // run. The second key finds the mark and queues nothing, which is why the list grows by
        // one and a single paste arrives.
        qsizetype before = jobs.size();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        view->handleKey(&enter);
        view->handleKey(&enter);
        EXPECT_TRUE(view->sending());
        EXPECT_EQ(jobs.size(), before + 1);
        runJobs(before);
        EXPECT_FALSE(view->sending());
        EXPECT_EQ(calls, QStringList { "paste public.png" });

        calls.clear();
        QTest::mouseClick(view->formatButton(MoodboardFormat::layers), Qt::LeftButton);
        // Taken after the format was changed, so only jobs from the click on the copy button are
        // run.
        before = jobs.size();
        QTest::mouseClick(view->copyButton(), Qt::LeftButton);
        // The copy has to be finished before the paste button is clicked, since a request made
        // while a payload is under way is dropped.
        runJobs(before);
        before = jobs.size();
        QTest::mouseClick(view->primaryButton(), Qt::LeftButton);
        runJobs(before);
        // The layers format puts plain text first, where the image format had a PNG first. Both
        // buttons send the format chosen last.
        EXPECT_EQ(calls, (QStringList { "copy public.utf8-plain-text", "paste public.utf8-plain-text" }));

        // A sheet closed while its payload is made sends nothing.
        calls.clear();
        before = jobs.size();
        // Queues a payload and destroys the view before the job runs. The job must then end
        // without a signal and without touching the view.
        view->handleKey(&enter);
        view.reset();
        runJobs(before);
        EXPECT_TRUE(calls.isEmpty());
    }

    TEST_F(MoodboardViewTest, ExportNamesAndFiles)
    {
        const QDate day(2026, 12, 17);
        struct Case {
            std::optional<QString> title;
            MoodboardFormat format;
            const char* name;
        };
        // A slash inside the title becomes a hyphen. No title gives no prefix, while an empty one
        // still leaves the space before the word. The line feed, the direction override and the
        // control character are removed, but < and > stay. A title that begins with a slash is
        // left out altogether. The last title has no expected name, so only its length is checked.
        for (const Case& c : QList<Case> {
                 { QStringLiteral("a/b"), MoodboardFormat::image, "a-b Moodboard 2026-12-17.png" },
                 { std::nullopt, MoodboardFormat::pdf, "Moodboard 2026-12-17.pdf" },
                 { QString(), MoodboardFormat::layers, " Moodboard 2026-12-17.png" },
                 { QStringLiteral("Trip\n<b>\u202Egnp\u0007"), MoodboardFormat::image,
                     "Trip<b>gnp Moodboard 2026-12-17.png" },
                 { QStringLiteral("/x"), MoodboardFormat::image, "Moodboard 2026-12-17.png" },
                 { QString(300, u'é'), MoodboardFormat::image, nullptr },
             }) {
            const QString name = MoodboardExport::fileName(c.title, c.format, day);
            if (c.name) {
                EXPECT_EQ(name, QString::fromUtf8(c.name));
            }
            // Counts bytes, not characters, because common Linux file systems limit a name to 255
            // bytes. In the last case 300 letters of two bytes each make 600 bytes, so the title
            // must be shortened.
            EXPECT_LE(name.toUtf8().size(), 255);
        }

        QTemporaryDir runtime;
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        // Exports go below the runtime folder, so the variable has to point to the temporary
        // folder before the first export. The saved value is put back at the end for the tests
        // that follow.
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        auto view = makeView(board(2, QStringLiteral("a/b")), MoodboardFormat::layers, std::nullopt);
        const auto first = view->exportFile();
        ASSERT_TRUE(first);
        EXPECT_EQ(first->toLocalFile(), runtime.path() + QStringLiteral("/velmo/a-b Moodboard 2026-12-17.png"));
        struct stat info { };
        ASSERT_EQ(::stat(QFile::encodeName(first->toLocalFile()).constData(), &info), 0);
        // The mask removes the file type bits and leaves the permissions: read and write for the
        // owner, nothing for anyone else.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        // The exported picture has two pixels for each point of the board's layout.
        EXPECT_EQ(QImage(first->toLocalFile()).width(), int(view->board().layout().size.width() * 2));
        // A link planted under the name is replaced, never written through.
        QFile::remove(first->toLocalFile());
        const QString victim = runtime.filePath(QStringLiteral("victim"));
        // Creates an empty file for the link to point to. If an export wrote through the link, its
        // size would no longer be 0.
        QFile(victim).open(QIODevice::WriteOnly);
        ASSERT_TRUE(QFile::link(victim, first->toLocalFile()));
        const auto second = view->exportFile();
        ASSERT_TRUE(second);
        // The second export has the same name, because the day and the title are unchanged, so it
        // meets the planted link.
        EXPECT_FALSE(QFileInfo(second->toLocalFile()).isSymLink());
        EXPECT_EQ(QFileInfo(victim).size(), 0);
        // One regular file is left after two exports, so no temporary file remains beside it.
        EXPECT_EQ(QDir(runtime.path() + QStringLiteral("/velmo")).entryList(QDir::Files).size(), 1);
        qputenv("XDG_RUNTIME_DIR", saved);
    }

    TEST_F(MoodboardViewTest, PreviewDragThresholdAndDragImage)
    {
        // The preview is tested alone, with its two hooks replaced: one supplies the file to drag,
        // the other would start the drag. Recording the call instead keeps a real drag and its own
        // event loop out of the test.
        MoodboardPreview preview;
        preview.resize(628, 628);
        QStringList started;
        QSize dragImageSize;
        preview.startDrag = [&](const QUrl& url, const QImage& image) {
            started.append(url.toLocalFile());
            dragImageSize = image.size();
        };
        int exports = 0;
        // What the export hook returns. Empty stands for an export that failed, and the test fills
        // it in later.
        std::optional<QUrl> answer;
        preview.files = [&] {
            ++exports;
            return answer;
        };
        // No picture: a press cannot start a drag.
        QTest::mousePress(&preview, Qt::LeftButton, {}, QPoint(300, 300));
        QTest::mouseMove(&preview, QPoint(320, 300));
        // The move was far enough, so it is the missing picture that keeps the export from being
        // asked for.
        EXPECT_EQ(exports, 0);
        QTest::mouseRelease(&preview, Qt::LeftButton, {}, QPoint(320, 300));

        QImage board(1200, 600, QImage::Format_ARGB32_Premultiplied);
        board.fill(Qt::gray);
        // Must be set before the picture is handed over, since the frame is worked out in points,
        // not pixels.
        board.setDevicePixelRatio(2); // 600 × 300 points
        preview.setImage(board);
        // The width is 628 minus 14 on either side, which is 600, exactly the picture's width in
        // points. The top is (628 − 300) / 2 = 164.
        EXPECT_EQ(preview.imageFrame(), QRectF(14, 164, 600, 300)); // fitted by width, centred vertically
        const auto move = [&](QPointF to) {
            // Built by hand because QTest::mouseMove takes whole points, and the threshold is
            // tested at half a point. The left button is passed as held, and sendEvent returns
            // only after the preview has handled the move.
            QMouseEvent event(QEvent::MouseMove, to, preview.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
            QCoreApplication::sendEvent(&preview, &event);
        };
        QTest::mousePress(&preview, Qt::LeftButton, {}, QPoint(300, 300));
        // Exactly 4 points from the press is not yet a drag; 4.5 points, just below, is.
        move(QPointF(304, 300));
        EXPECT_EQ(exports, 0);
        // The export fails: no drag, the press stays armed and the next move asks again.
        move(QPointF(304.5, 300));
        EXPECT_EQ(exports, 1);
        EXPECT_TRUE(started.isEmpty());
        // A failed export leaves the press as it was, so the user can go on moving without
        // pressing again.
        EXPECT_TRUE(preview.armed());
        answer = QUrl::fromLocalFile(QStringLiteral("/tmp/x.png"));
        // The hook now answers, so this move gets the file and starts the drag.
        move(QPointF(306, 300));
        EXPECT_EQ(started, QStringList { QStringLiteral("/tmp/x.png") });
        // The picture is 600 points wide in the preview, but the drag image is held to 220 points.
        // The height follows the 2 : 1 shape and becomes 110.
        EXPECT_EQ(dragImageSize, QSize(220, 110));
        // A started drag disarms the press, so the further move below starts no second one.
        EXPECT_FALSE(preview.armed());
        move(QPointF(330, 300));
        EXPECT_EQ(started.size(), 1); // one press, one drag
        QTest::mouseRelease(&preview, Qt::LeftButton, {}, QPoint(330, 300));

        // A small picture in a small preview keeps its width.
        preview.resize(178, 400);
        // A width of 178 minus twice 14 leaves 150, which is under the limit of 220, so the drag
        // image is as wide as the picture shown and 75 high.
        EXPECT_EQ(preview.dragSize(), QSizeF(150, 75));
        // A zero-size picture is no picture.
        preview.setImage(QImage(0, 10, QImage::Format_RGB32));
        EXPECT_TRUE(preview.imageFrame().isEmpty());
    }

    TEST_F(MoodboardViewTest, SwatchesMarkTheChosenBackground)
    {
        auto view = makeView(board(), MoodboardFormat::image, std::nullopt);
        // The settings are empty at the start, so light is the default.
        EXPECT_TRUE(view->backgroundButton(MoodboardOptions::Background::light)->selected());
        QTest::mouseClick(view->backgroundButton(MoodboardOptions::Background::paper), Qt::LeftButton);
        EXPECT_TRUE(view->backgroundButton(MoodboardOptions::Background::paper)->selected());
        // Choosing one swatch must clear the other, since the row allows a single choice.
        EXPECT_FALSE(view->backgroundButton(MoodboardOptions::Background::light)->selected());
        EXPECT_EQ(view->backgroundButton(MoodboardOptions::Background::paper)->accessibleName(), "Paper background");
        // Loaded anew from the settings, which shows that the click stored the choice and did not
        // just change the view.
        EXPECT_EQ(MoodboardOptions::load(defaults).background, MoodboardOptions::Background::paper);
    }

    // Each row of options is a radio group: its buttons read as radio buttons, the chosen one checked; Tab stops
    // on the chosen one only, and Space or Return chooses. Captions and the palette read as check boxes.
    TEST_F(MoodboardViewTest, OptionsAreRadioGroupsWithTheirTabStopOnTheChoice)
    {
        auto view = makeView(board(), MoodboardFormat::pdf, std::nullopt);
        // Asks the accessibility interface, which is what a screen reader sees, not the widget's
        // own state. A widget without an interface counts as unchecked here and has no role in the
        // next helper, so it fails the checks instead of crashing.
        const auto checked = [](QWidget* button) {
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
            return face && face->state().checked;
        };
        const auto role = [](QWidget* button) {
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
            return face ? face->role() : QAccessible::NoRole;
        };
        // One entry a row, with the index of the option that is chosen at the start. The format
        // row starts at 1 because the view was made with PDF recommended; the others start at
        // their defaults.
        const struct {
            const char* name;
            QList<QWidget*> options;
            int chosen;
        } rows[] = {
            { "layout",
                { view->layoutButton(MoodboardOptions::Layout::masonry),
                    view->layoutButton(MoodboardOptions::Layout::grid) },
                0 },
            { "spacing",
                { view->spacingButton(MoodboardOptions::Spacing::tight),
                    view->spacingButton(MoodboardOptions::Spacing::regular),
                    view->spacingButton(MoodboardOptions::Spacing::airy) },
                1 },
            { "background",
                { view->backgroundButton(MoodboardOptions::Background::light),
                    view->backgroundButton(MoodboardOptions::Background::paper),
                    view->backgroundButton(MoodboardOptions::Background::dark) },
                0 },
            { "format",
                { view->formatButton(MoodboardFormat::image), view->formatButton(MoodboardFormat::pdf),
                    view->formatButton(MoodboardFormat::layers) },
                1 },
        };
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            for (int i = 0; i < row.options.size(); ++i) {
                QWidget* option = row.options[i];
                EXPECT_EQ(role(option), QAccessible::RadioButton) << i;
                EXPECT_EQ(checked(option), i == row.chosen) << i;
                EXPECT_TRUE(option->accessibleDescription().isEmpty()) << i;
                // Tests the Tab bit alone, so an option that is not chosen may still take focus in
                // another way, such as by a click.
                EXPECT_EQ(bool(option->focusPolicy() & Qt::TabFocus), i == row.chosen) << i;
            }
            // Return on an option chooses it; the Tab stop and the check follow.
            const int next = (row.chosen + 1) % int(row.options.size());
            // The next option wraps around at the end of the row, so the index stays valid. In the
            // spacing row 1 moves on to 2, in the layout row 0 moves on to 1.
            QTest::keyClick(row.options[next], Qt::Key_Return);
            EXPECT_TRUE(checked(row.options[next]));
            EXPECT_FALSE(checked(row.options[row.chosen]));
            EXPECT_TRUE(row.options[next]->focusPolicy() & Qt::TabFocus);
            EXPECT_FALSE(row.options[row.chosen]->focusPolicy() & Qt::TabFocus);
            // Space goes back to the first choice, which tests the second key and leaves the row
            // as it was found.
            QTest::keyClick(row.options[row.chosen], Qt::Key_Space);
            EXPECT_TRUE(checked(row.options[row.chosen]));
        }
        // These two switch on and off independently of each other, so they are check boxes and not
        // part of a radio group.
        EXPECT_EQ(role(view->captionsButton()), QAccessible::CheckBox);
        EXPECT_EQ(role(view->paletteButton()), QAccessible::CheckBox);
        EXPECT_EQ(view->focusPolicy() & Qt::TabFocus, 0) << "the sheet itself is no Tab stop";
    }

} // namespace
} // namespace velmo
