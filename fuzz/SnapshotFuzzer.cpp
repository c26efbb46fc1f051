// The pasteboard snapshot over a fake pasteboard holding what another client offered: the input is a stored
// payload whose items are put on the pasteboard as they are.
#include "capture/PasteboardSnapshot.h"
#include "model/CapturePolicy.h"
#include "support/FakePasteboard.h"

#include <QCoreApplication>
#include <cstdlib>

using namespace velmo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "SnapshotFuzzer";
    static char* argv[] = { name, nullptr };
    static QCoreApplication app(argc, argv);
    const auto offered = ClipboardPayload::decode(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!offered)
        return 0;
    test::FakePasteboard board;
    board.copy(offered->items());
    auto contents = board.open();
    const auto taken = PasteboardSnapshot::take(*contents, QStringLiteral("org.example.app"), {});
    if (taken && *taken && !CapturePolicy::withinLimit((*taken)->byteCount()))
        std::abort();
    return 0;
}
