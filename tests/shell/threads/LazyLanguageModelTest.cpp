// The language model comes from its module when the AI actions first ask for it; without the module it is
// unsupported and a run fails instead of never ending.
#include "shell/LazyLanguageModel.h"
#include "shell/MediaModule.h"

#include "support/FutureWaits.h"
#include "support/TempDir.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace velmo;
using velmo::test::TempDir;

namespace {

TEST(LazyLanguageModelTest, LoadsItsModuleOnFirstUseAndWithoutItEveryRunFails)
{
    TempDir empty;
    LazyLanguageModel missing({ empty.filePath(QStringLiteral("libvelmo_ai.so")) });
    EXPECT_EQ(test::waitForResult(missing.availability()).state, LanguageModel::State::unsupported);
    std::unique_ptr<LanguageModelRun> run(missing.generate(QStringLiteral("Shorten."), QStringLiteral("text")));
    ASSERT_NE(run, nullptr);
    QSignalSpy failed(run.get(), &LanguageModelRun::failed);
    ASSERT_TRUE(failed.wait(5000)) << "the run ends, after the caller connected to it";
    EXPECT_EQ(failed.count(), 1);
    EXPECT_FALSE(missing.isLoaded());

    // An address off this computer: the real model refuses it without any connection being made.
    const QByteArray saved = qgetenv("VELMO_AI_ADDRESS");
    qputenv("VELMO_AI_ADDRESS", "192.0.2.1:11434");
    LazyLanguageModel model(
        MediaModule::defaultPaths(QStringLiteral(VELMO_BINARY_DIR "/bin"), MediaModule::aiFileName));
    EXPECT_FALSE(model.isLoaded()); // nothing loaded until the model is wanted
    const LanguageModel::Availability availability = test::waitForResult(model.availability());
    EXPECT_TRUE(model.isLoaded());
    EXPECT_EQ(availability.state, LanguageModel::State::unavailable);
    EXPECT_EQ(availability.reason, LanguageModel::Reason::notLoopback);
    if (saved.isNull())
        qunsetenv("VELMO_AI_ADDRESS");
    else
        qputenv("VELMO_AI_ADDRESS", saved);
}

} // namespace
