// The bubble's bodies with a compositing manager (picom) over a busy background, in light, dark and night, into
// the build tree (screenshots/preview-composited): an AI answer, a video, a picture with the eyedropper, a link
// and a link's live page while it loads over the stored picture. Each picture is checked where it matters: the
// background shows through outside the body's rounded corners, the body shows its own surface, and text stands
// apart from that surface.
#include "BubbleShotsFixture.h"
#include "app/model/CopyPaste.h"
#include "app/services/AIAssistant.h"
#include "platform/ai/OllamaLanguageModel.h"
#include "preview/BubbleAI.h"
#include "preview/BubbleEyedropper.h"
#include "preview/BubbleShape.h"
#include "preview/BubbleVideo.h"
#include "preview/LivePageView.h"
#include "preview/PixelPicker.h"
#include "preview/VideoPlaybackView.h"
#include "support/LoopbackTestPolicy.h"
#include "support/RequiredTool.h"
#include "support/ScopedRuntimeDir.h"
#include "support/ScriptedModelService.h"
#include "support/TestImages.h"
#include "support/TestVideo.h"
#include "web/WebHelperClient.h"

#include <QFile>
#include <QScopeGuard>

namespace velmo::test {

class BubbleBodiesComposited : public BubbleShotsFixture {
protected:
    void SetUp() override
    {
        // The video body copies its movie into the private runtime folder: one of the test's own.
        m_runtime.emplace(dir.filePath(QStringLiteral("run")));
        BubbleShotsFixture::SetUp();
        VELMO_REQUIRE_TOOL(startCompositor(), "picom");
        if (HasFailure())
            return;
        m_services.emplace(PreviewBubble::Services { *model, scheduler });
        m_services->opener = &opener;
    }

    void TearDown() override
    {
        BubbleShotsFixture::TearDown();
        m_runtime.reset();
    }

    // The bubble, dropped when the returned guard goes: before the services the test made for it.
    [[nodiscard]] auto makeBubble()
    {
        bubble = std::make_unique<PreviewBubble>(*m_services);
        return qScopeGuard([this] { bubble.reset(); });
    }

    // Shows `clip` at the shelf's card in `look`.
    void showIn(const char* look, const Clip& clip)
    {
        VelmoTheme::apply(QString::fromLatin1(look));
        shelf->update();
        bubble->close(false);
        bubble->show(clip, shotsCard(), shelf.get());
        settleBubble();
    }

    std::optional<PreviewBubble::Services> m_services;
    std::optional<ScopedRuntimeDir> m_runtime;
};

TEST_F(BubbleBodiesComposited, AnAIAnswer)
{
    ScriptedModelService service;
    OllamaLanguageModel languageModel(service.port());
    AIAssistant assistant(languageModel, QStringLiteral("en"));
    auto* ai = new BubbleAI(assistant);
    m_services->makeAIButton = [ai](PreviewBubble& preview) { return ai->makeButton(preview); };
    const auto dropBubble = makeBubble();
    ai->setParent(bubble.get());
    ASSERT_TRUE(QTest::qWaitFor([&] { return ai->available(); }, 10'000));
    const Clip text = stored(QStringLiteral(
        "The meeting moved to Thursday at ten. Bring the printed agenda and the notes from last week, and remember "
        "that the room on the third floor is being painted.\n\nLunch is on the team."));
    service.script = ScriptedModelService::answer({ QStringLiteral("The meeting is now on Thursday at ten."),
        QStringLiteral(" Bring the agenda and last week's notes; the third-floor room is being painted.") });
    for (const char* look : kLooks) {
        showIn(look, text);
        ai->runAI(AIAction::summarize);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ai->showingAI() && !ai->running(); }, 10'000));
        ASSERT_TRUE(bubble->textView()->toPlainText().startsWith(QStringLiteral("The meeting is now")));
        const QString name = QStringLiteral("ai-answer-%1").arg(QString::fromLatin1(look));
        shoot(QStringLiteral("preview-composited"), name);
        expectBodyDrawn(name, bubble->textView()->viewport());
        ai->leaveAI();
    }
}

TEST_F(BubbleBodiesComposited, AVideo)
{
    const QString path = dir.filePath(QStringLiteral("bars.webm"));
    VELMO_REQUIRE_TOOL(makeTestVideo(path, 480, 270, 40), "GStreamer's command-line tools");
    BubbleShotsVideoPlayers players;
    m_services->videoPlayers = &players;
    const auto dropBubble = makeBubble();
    const Clip clip = storedVideo(path);
    ASSERT_EQ(clip.kind, ClipKind::video);
    for (const char* look : kLooks) {
        showIn(look, clip);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                settle();
                return bubble->video() && bubble->video()->playbackView();
            },
            30'000));
        VideoPlaybackView* view = bubble->video()->playbackView();
        QWidget* picture = view->findChild<QWidget*>(QStringLiteral("videoPicture"));
        ASSERT_TRUE(picture);
        const QString name = QStringLiteral("video-%1").arg(QString::fromLatin1(look));
        // The movie's first frame: the bars, lit.
        const QRect frame(picture->mapToGlobal(QPoint(0, 0)), picture->size());
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const QImage shown = screenArea(frame);
                return qGray(shown.pixel(shown.width() / 2, shown.height() / 2)) > 40;
            },
            10'000))
            << "the first frame shows";
        shoot(QStringLiteral("preview-composited"), name, nullptr, picture);
        expectBodyDrawn(name, view->playButton());
    }
}

TEST_F(BubbleBodiesComposited, APictureWithTheEyedropper)
{
    const QImage source = bubbleShotsPicture(1600, 1000);
    m_services->previewImage
        = [source](const Clip&) { return QtFuture::makeReadyFuture(std::optional<QImage>(source)); };
    const auto dropBubble = makeBubble();
    const Clip image
        = storedPayload(ClipboardPayload({ { Representation { QStringLiteral("public.png"), pngBytes(source) } } }));
    ASSERT_EQ(image.kind, ClipKind::image);
    for (const char* look : kLooks) {
        showIn(look, image);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return bubble->previewImageView() && !bubble->previewImageView()->image().isNull(); }, 10'000));
        bubble->setPicking(true);
        settleBubble();
        PixelPicker* picker = bubble->eyedropper().picker();
        ASSERT_TRUE(picker && picker->isVisible());
        // On the sun, whose colour is flat.
        const QRectF shown = picker->imageRect();
        picker->pointAt(shown.topLeft() + QPointF(shown.width() * 0.7, shown.height() * 0.35));
        const QString name = QStringLiteral("picture-eyedropper-%1").arg(QString::fromLatin1(look));
        shoot(QStringLiteral("preview-composited"), name);
        expectBodyDrawn(name, nullptr);
        // The picture shows as it is, where the loupe is not: the sky near its top, the hill at its bottom left.
        for (const QPointF at : { QPointF(0.1, 0.1), QPointF(0.2, 0.95) }) {
            const QPointF inView = shown.topLeft() + QPointF(shown.width() * at.x(), shown.height() * at.y());
            const QColor seen = shotColour(picker, inView.toPoint());
            const QColor drawn = source.pixelColor(int(source.width() * at.x()), int(source.height() * at.y()));
            EXPECT_TRUE(shotsNear(seen, drawn, 8))
                << seen.name().toStdString() << " for " << drawn.name().toStdString();
        }
        bubble->setPicking(false);
    }
}

TEST_F(BubbleBodiesComposited, ALinkAndItsLivePageLoadingOverTheStoredPicture)
{
    // A helper that starts and never answers: the live page stays at its placeholder.
    const QString helperPath = dir.filePath(QStringLiteral("silent-web-helper"));
    {
        QFile helperFile(helperPath);
        ASSERT_TRUE(helperFile.open(QIODevice::WriteOnly));
        helperFile.write("#!/bin/sh\nexec sleep 600\n");
    }
    QFile::setPermissions(helperPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    WebHelperClient helper({ helperPath }, std::make_shared<LoopbackTestPolicy>(std::nullopt));
    m_services->webHelper = &helper;
    const auto dropBubble = makeBubble();
    const Clip link = stored(QStringLiteral("http://127.0.0.1:9/winter-gardens"));
    LinkMeta meta;
    meta.ok = true;
    meta.title = QStringLiteral("Winter gardens");
    meta.summary = QStringLiteral("Hellebores, snowdrops and witch hazel flower while the rest of the garden sleeps.");
    meta.image = pngBytes(bubbleShotsPicture(800, 500));
    model->paste().linkMetaCache().insert(link.id, meta, CopyPaste::cost(meta));
    for (const char* look : kLooks) {
        showIn(look, link);
        ASSERT_FALSE(bubble->livePage());
        const QString linkName = QStringLiteral("link-%1").arg(QString::fromLatin1(look));
        shoot(QStringLiteral("preview-composited"), linkName);
        expectBodyDrawn(linkName, bubble->body()->findChild<QWidget*>(QStringLiteral("bubbleLinkHost")));

        bubble->requestLivePage(link);
        settleBubble();
        ASSERT_TRUE(bubble->livePage());
        LivePageView* page = bubble->livePage();
        EXPECT_FALSE(page->revealed());
        const QString pageName = QStringLiteral("live-page-loading-%1").arg(QString::fromLatin1(look));
        shoot(QStringLiteral("preview-composited"), pageName);
        expectBodyDrawn(pageName, nullptr);
        // The stored picture, dimmed: its sky is there, paler or darker than the picture itself but not the surface.
        const QColor sky = shotColour(page, QPoint(page->width() / 2, page->height() / 8));
        EXPECT_FALSE(shotsNear(sky, bubble->shape()->fillColor(), 6)) << sky.name().toStdString();
        EXPECT_GT(sky.blue(), sky.red()) << "the sky of the stored picture: " << sky.name().toStdString();
    }
}

} // namespace velmo::test
