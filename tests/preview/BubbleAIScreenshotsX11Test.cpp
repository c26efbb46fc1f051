#include "PreviewFixture.h"
#include "app/AIAssistant.h"
#include "platform/x11/OllamaLanguageModel.h"
#include "preview/BubbleAI.h"
#include "support/ScriptedModelService.h"
#include "support/ThemeFixture.h"
#include "theme/Colors.h"
#include "theme/ViewAppearance.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTest>

namespace velmo::test {

namespace {
    // A shelf standing in for the real one: the canvas colour along the bottom of the screen.
    class BubbleAIShotsShelf final : public QWidget {
    public:
        BubbleAIShotsShelf()
            : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Tool)
        {
        }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter p(this);
            p.fillRect(rect(), ViewAppearance::resolved(this, Colors::velmoCanvas()));
            p.setPen(ViewAppearance::resolved(this, Colors::velmoCardLine()));
            for (int x = 40; x < width(); x += 260)
                p.drawRoundedRect(QRect(x, 30, 220, 220), 16, 16);
        }
    };
} // namespace

// The bubble's AI menu, a streaming answer and a finished one, in each look, against a scripted model service.
class BubbleAIScreenshots : public PreviewFixture {
protected:
    void SetUp() override
    {
        PreviewFixture::SetUp();
        m_desktop.setCompositing(false);
        m_desktop.setReduceTransparency(true);
        shelf = std::make_unique<BubbleAIShotsShelf>();
        shelf->setGeometry(0, 800 - 280, 1280, 280);
        shelf->show();
        languageModel = std::make_unique<OllamaLanguageModel>(service.port());
        assistant = std::make_unique<AIAssistant>(*languageModel, QStringLiteral("de"));
        ai = new BubbleAI(*assistant);
        PreviewBubble::Services services { *model, scheduler };
        services.makeAIButton = [a = ai](PreviewBubble& preview) { return a->makeButton(preview); };
        bubble = std::make_unique<PreviewBubble>(services);
        ai->setParent(bubble.get());
        ASSERT_TRUE(QTest::qWaitFor([this] { return ai->available(); }, 10'000));
    }

    void TearDown() override
    {
        bubble.reset();
        assistant.reset();
        languageModel.reset();
        PreviewFixture::TearDown();
    }

    void shoot(const QString& name, QWidget* also = nullptr)
    {
        QTest::qWait(300);
        QRect area = bubble->panel()->frameGeometry().adjusted(-20, -20, 20, 20);
        if (also)
            area = area.united(also->frameGeometry().adjusted(-10, -10, 10, 10));
        const QImage shot = QGuiApplication::primaryScreen()
                                ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                                .toImage();
        const QString shots = QStringLiteral(VELMO_BINARY_DIR "/screenshots/preview-ai");
        QDir().mkpath(shots);
        ASSERT_TRUE(shot.save(shots + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

    ScriptedModelService service;
    std::unique_ptr<OllamaLanguageModel> languageModel;
    std::unique_ptr<AIAssistant> assistant;
    BubbleAI* ai = nullptr;
};

TEST_F(BubbleAIScreenshots, MenuStreamingAndAnswerInEveryLook)
{
    const Clip text = stored(QStringLiteral(
        "The meeting moved to Thursday at ten. Bring the printed agenda and the notes from last week, and remember "
        "that the room on the third floor is being painted.\n\nLunch is on the team."));
    const QStringList pieces { QStringLiteral("The meeting is now on Thursday at ten."),
        QStringLiteral(" Bring the agenda and last week's notes;"), QStringLiteral(" the third-floor room is"),
        QStringLiteral(" being painted, and lunch is provided.") };
    for (const char* look : kLooks) {
        const QString name = QString::fromLatin1(look);
        VelmoTheme::apply(name);
        shelf->update();
        bubble->close(false);
        bubble->show(text, QRect(300, shelf->y() + 30, 220, 220), shelf.get());
        settleBubble();

        ai->toggleMenu();
        ASSERT_TRUE(ai->menu().panel().isOpen());
        shoot(QStringLiteral("menu-%1").arg(name), ai->menu().panel().window());
        ai->menu().panel().close();
        QTest::qWait(300);

        // Streaming: half the answer, then the service waits.
        service.script.clear();
        for (const QString& piece : pieces.mid(0, 2))
            service.script.append({ ScriptedModelService::piece(piece), 0 });
        service.hang = true;
        ai->runAI(AIAction::summarize);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ai->result() == pieces[0] + pieces[1]; }, 10'000));
        shoot(QStringLiteral("streaming-%1").arg(name));
        ai->leaveAI();

        service.script = ScriptedModelService::answer(pieces);
        service.hang = false;
        ai->runAI(AIAction::summarize);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ai->showingAI() && !ai->running(); }, 10'000));
        shoot(QStringLiteral("answer-%1").arg(name));

        // A failure: its sentence and Back alone.
        service.script = { { "{\"error\":\"model refused\"}\n", 0 } };
        service.status = 500;
        ai->runAI(AIAction::formal);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ai->showingAI() && !ai->running(); }, 10'000));
        shoot(QStringLiteral("failure-%1").arg(name));
        service.status = 200;
        ai->leaveAI();
    }
}

} // namespace velmo::test
