// The shelf's asynchronous answers (a colour pick, the first page of a show, a payload a save loads) are
// continued with their owner as context: an answer that arrives once its owner is gone runs nothing.
#include "FakeVisibilityHost.h"
#include "shelf/ShelfEyedropper.h"
#include "shelf/drag/SaveToDisk.h"
#include "shelf/window/ShelfVisibility.h"
#include "support/AppModelFixture.h"
#include "support/FakeFileChoosers.h"
#include "support/FakeItemPreview.h"
#include "support/PasteImages.h"
#include "theme/VelmoButton.h"

#include <QPromise>
#include <memory>

namespace velmo::test {
namespace {

    class ShelfAnswersTest : public AppModelFixture {
    protected:
        void SetUp() override { make(); }

        // Looks through every representation of every item on the fake clipboard for an exact
        // match, reading the bytes as UTF-8.
        bool clipboardHolds(const QString& text)
        {
            for (const PasteboardItem& item : board.currentItems())
                for (const Representation& r : item.representations)
                    if (QString::fromUtf8(r.data) == text)
                        return true;
            return false;
        }
    };

    // Every case follows the same order: start the request, check that it is pending, destroy the
    // owner, answer, let events settle, then look for a trace. Destroying the owner after the
    // answer would test nothing.
    TEST_F(ShelfAnswersTest, AnAnswerAfterItsOwnerIsGoneRunsNothing)
    {
        struct Case {
            const char* name;
            // Starts a request, lets its owner go, then answers it; true when the answer reached anything.
            std::function<bool()> run;
        };
        const Case cases[] = {
            { "a colour pick",
                [this] {
                    // The picker and the button are declared before the eyedropper that points to
                    // them, and they outlive it so they can be inspected afterwards.
                    FakeScreenPicker picker;
                    VelmoButton button { QString(), QStringLiteral("eyedropper"), VelmoButton::Style::Quiet };
                    auto eyedropper = std::make_unique<ShelfEyedropper>(
                        model->paste(), model->capture(), model->line(), &picker, &button);
                    eyedropper->pick();
                    EXPECT_TRUE(button.isSelected());
                    eyedropper.reset();
                    picker.end(0x336699);
                    settle();
                    // The button was selected when the pick began. Its staying selected is the
                    // expected result here, since a change would mean the answer still reached the
                    // destroyed eyedropper's code.
                    return !button.isSelected() || clipboardHolds(QStringLiteral("#336699"));
                } },
            { "the first page of a show",
                [this] {
                    FakeVisibilityHost host;
                    auto cycle = std::make_unique<ShelfVisibility>(ShelfVisibility::Services { host, front, defaults,
                        scheduler, [] { return QDateTime::currentDateTimeUtc(); }, [] { return false; },
                        [] { return true; }, 77 });
                    cycle->show(true);
                    // Proves that a first page is really outstanding; without it, completing the
                    // load later would show nothing.
                    EXPECT_EQ(host.loads.size(), 1);
                    cycle.reset();
                    host.completeLoad();
                    settle();
                    return host.visible || host.log.contains(QStringLiteral("orderFront"));
                } },
            { "a payload a save loads",
                [this] {
                    FakeFileChoosers choosers;
                    // Shared because a QPromise can only be moved, while the function stored in
                    // the services must be copyable. It also lets the test finish the load after
                    // the saver is gone.
                    auto load = std::make_shared<QPromise<std::optional<ClipboardPayload>>>();
                    load->start();
                    SaveToDisk::Services services;
                    services.loadPayload = [load](const QString&) { return load->future(); };
                    auto saver = std::make_unique<SaveToDisk>(services, choosers, choosers);
                    Clip clip;
                    clip.id = QStringLiteral("pic");
                    saver->save({ clip });
                    saver.reset();
                    load->addResult(picture(pastePng(4, 4)));
                    load->finish();
                    settle();
                    // A save whose payload arrives goes on to ask for a destination, so any
                    // chooser request means the continuation ran without its saver.
                    return !choosers.requests.isEmpty();
                } },
        };
        for (const Case& c : cases)
            EXPECT_FALSE(c.run()) << c.name;
    }

} // namespace
} // namespace velmo::test
