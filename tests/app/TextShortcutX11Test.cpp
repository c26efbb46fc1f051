// A text shortcut set through the model reaches the running expander at once: typed into a real foreign
// line edit on the test X server, the abbreviation turns into the item's text.
#include "capture/SnippetExpander.h"
#include "support/ModelFixture.h"
#include "support/TypingX11.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace velmo;
using namespace velmo::test;

namespace {

class TextShortcutX11Test : public ModelFixture<TypingX11> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startTyping());
        buildModel({});
        ASSERT_TRUE(waitForModelReady());
    }
    void TearDown() override
    {
        if (model)
            model->shutdown();
    }
};

TEST_F(TextShortcutX11Test, AShortcutSetThroughTheModelExpandsInAForeignLineEdit)
{
    const ClipboardPayload payload({ { Representation { QStringLiteral("public.utf8-plain-text"), "Kind regards" } } });
    Clip item;
    item.id = storeItem(payload, QStringLiteral("Editor"));
    EXPECT_FALSE(model->shortcuts().expander().isRunning()) << "no shortcut yet";

    const QFuture<std::optional<QString>> answer = model->shortcuts().setShortcut(QStringLiteral(";kr"), { item });
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return answer.isFinished() && model->shortcuts().expander().isRunning(); }, 10000));
    EXPECT_FALSE(answer.result());
    ASSERT_TRUE(waitForKeyStreamRecording(*x11.keys));

    type(QStringLiteral("Hi ;kr"));
    ASSERT_TRUE(edit->waitForText(QStringLiteral("Hi Kind regards"))) << edit->text.toStdString();
}

} // namespace
