// Paint time of one history card per kind, at the shelf's two card scales, drawn afresh as the card draws its
// picture when what it shows has changed (between changes it paints the picture it kept; nothing else is
// cached but fonts and symbol pictures). The goal is at most 2 ms a card. Run offscreen or under an X server.
#include "cards/CardPainter.h"
#include "cards/CodeHighlighter.h"
#include "theme/BoardPalette.h"
#include "theme/VelmoTheme.h"

#include <QApplication>
#include <QIcon>
#include <QLinearGradient>
#include <QPainter>
#include <benchmark/benchmark.h>

using namespace velmo;

namespace {

QImage picture()
{
    QImage img(1280, 840, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, 840);
    g.setColorAt(0, QColor(40, 90, 190));
    g.setColorAt(1, QColor(250, 170, 90));
    p.fillRect(img.rect(), g);
    return img;
}

// The fallback theme is used when the desktop's own theme lacks the name. If neither has it, the
// result is a null image and not an error. Pixmaps need the application object, so this must not
// run before main has made it.
QImage icon(const char* name, int side)
{
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
    return QIcon::fromTheme(QString::fromLatin1(name)).pixmap(side, side).toImage();
}

CardContent content(ClipPresentation kind)
{
    CardContent c;
    c.presentation = kind;
    c.source = QStringLiteral("Text Editor");
    c.sourceIcon = icon("x-office-document", 32);
    c.time = QStringLiteral("5m ago");
    c.title = QStringLiteral("Quarterly report");
    c.detail = QStringLiteral("PDF document · 2.4 MB");
    c.boardColors = { BoardPalette::color(0), BoardPalette::color(4) };
    // Drawn once and shared by the cards that show a picture.
    static const QImage thumb = picture();
    switch (kind) {
    case ClipPresentation::text:
        c.preview = QStringLiteral("Remember to water the plants before the weekend trip, and ask the neighbours to "
                                   "collect the post while we are away. ")
                        .repeated(40);
        break;
    case ClipPresentation::link:
        c.preview = QStringLiteral("https://www.example.org/articles/glass-cards");
        c.linkTitle = QStringLiteral("How glass cards are drawn: light, dark and night looks explained");
        c.linkImage = thumb;
        break;
    case ClipPresentation::color:
        c.preview = QStringLiteral("#3A7BFF");
        break;
    case ClipPresentation::code: {
        QString code;
        for (int i = 0; i < 60; ++i)
            code += QStringLiteral("func greet(_ user: User) -> String { return \"Hello\" } // %1\n").arg(i);
        c.preview = code;
        // Highlighted here, outside the timed loop, so the code card's figure covers painting
        // only; BM_CodeHighlight1500 times the highlighting.
        c.richCode = CodeHighlighter::highlight(code, 1500, 10.5, true);
        break;
    }
    case ClipPresentation::file:
        c.fileIcon = icon("x-office-document", 88);
        break;
    case ClipPresentation::files:
        c.fileIcons = { icon("image-x-generic", 72), icon("x-office-document", 72), icon("text-x-generic", 72) };
        break;
    case ClipPresentation::image:
    case ClipPresentation::video:
        c.thumbnail = thumb;
        break;
    }
    return c;
}

void paintCard(benchmark::State& state, ClipPresentation kind, const char* look)
{
    // The theme must be set first, because the look chosen below is read back from it.
    VelmoTheme::apply(QString::fromLatin1(look));
    // The argument is a percentage: 82 becomes 0.82.
    const qreal scale = state.range(0) / 100.0;
    const CardContent c = content(kind);
    // Night is asked first, so it wins even where the theme also counts as dark.
    const CardLook l = VelmoTheme::night() ? CardLook::Night : VelmoTheme::isDark() ? CardLook::Dark : CardLook::Light;
    // Rounded up so that a fractional edge is not cut off: at 0.82 the card measures 223.04 by
    // 239.44 and gets 224 by 240 pixels.
    QImage target(qCeil(272 * scale), qCeil(292 * scale), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Without clearing, translucent parts would build up from one iteration to the next, and
        // later rounds would paint over an old card.
        target.fill(Qt::transparent);
        QPainter p(&target);
        // The card is laid out in its unscaled 272 by 292 units and the painter shrinks it; the
        // scale is passed to paint() as well.
        p.scale(scale, scale);
        CardPainter::paint(p, c, {}, l, scale);
        // Ended inside the timed part, so drawing is complete before the pixels are handed on.
        p.end();
        benchmark::DoNotOptimize(target.constBits());
    }
}

void BM_CodeHighlight1500(benchmark::State& state)
{
    // Sixty lines make 3,050 characters, about twice the 1500 passed to the highlighter. The
    // string is built before timing starts.
    QString code;
    for (int i = 0; i < 60; ++i)
        code += QStringLiteral("SELECT name FROM users WHERE id = %1; -- fetch \"x\"\n").arg(i);
    for (auto _ : state)
        benchmark::DoNotOptimize(CodeHighlighter::highlight(code, 1500, 10.5, true));
}

} // namespace

// Registers three runs for a kind: the light look at both scales and the night look at full scale.
// The argument is used both as the enumerator and as part of the benchmark's name, so it must be
// spelled exactly like a ClipPresentation value. The eight uses below make 24 runs.
#define CARD_BENCH(kind)                                                                                               \
    BENCHMARK_CAPTURE(paintCard, kind##_light, ClipPresentation::kind, "light")                                        \
        ->Arg(100)                                                                                                     \
        ->Arg(82)                                                                                                      \
        ->Unit(benchmark::kMicrosecond);                                                                               \
    BENCHMARK_CAPTURE(paintCard, kind##_night, ClipPresentation::kind, "night")                                        \
        ->Arg(100)                                                                                                     \
        ->Unit(benchmark::kMicrosecond);
CARD_BENCH(text)
CARD_BENCH(link)
CARD_BENCH(color)
CARD_BENCH(code)
CARD_BENCH(file)
CARD_BENCH(files)
CARD_BENCH(image)
CARD_BENCH(video)
BENCHMARK(BM_CodeHighlight1500)->Unit(benchmark::kMicrosecond);

// A full QApplication and not the core one, because the cards need fonts, icons and pixmaps. It
// has to exist before a benchmark runs.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
