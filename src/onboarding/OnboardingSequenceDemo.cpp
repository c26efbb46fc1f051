/*
 * Plays an endless loop in which three queued items are pasted into a drawn message window, one
 * for each key press. The loop is a chain of single scheduled tasks: press() pushes the keys down,
 * releases them, moves the count of pasted items on and schedules the next press or the return to
 * the start. m_pasted holds the step reached, while m_shownPasted travels towards it under
 * animation. paintEvent() draws queue, caret, lines and picture from that one moving number, so
 * they stay in step. Showing starts the loop from the beginning, and hiding stops its timer.
 */
#include "onboarding/OnboardingSequenceDemo.h"

#include "platform/PlatformTexts.h"
#include "theme/Colors.h"
#include "theme/Motion.h"
#include "theme/SettingsPalette.h"
#include "theme/ThemeFonts.h"
#include "theme/VelmoTheme.h"
#include "theme/ViewAppearance.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>

namespace velmo {

namespace {
    // The gradient runs from corner to corner of the rectangle it is given, so the small thumbnail
    // in the queue and the larger picture in the message show the same colours.
    QBrush onboardingDeckPicture(const QRectF& rect)
    {
        QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
        gradient.setColorAt(0, QColor::fromRgbF(0.36f, 0.52f, 0.99f));
        gradient.setColorAt(1, QColor::fromRgbF(0.62f, 0.40f, 0.94f));
        return gradient;
    }
    void onboardingDemoCard(QPainter& painter, const QWidget* view, const QRectF& rect, qreal radius)
    {
        // A pen 1 wide is centred on its path, so the half-unit inset below keeps the whole border
        // inside the rectangle.
        painter.setPen(QPen(ViewAppearance::resolved(view, SettingsPalette::line()), 1));
        painter.setBrush(ViewAppearance::resolved(view, SettingsPalette::card()));
        painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }
} // namespace

OnboardingSequenceDemo::OnboardingSequenceDemo(Scheduler& scheduler, QStringList lines, QWidget* parent)
    : QWidget(parent)
    , m_scheduler(scheduler)
    , m_lines(std::move(lines))
{
    // Painting indexes the first two lines directly, so there must be at least two. Further lines
    // are not drawn, as the third item is a picture.
    while (m_lines.size() < 2)
        m_lines << QString();
    setAccessibleName(
        QStringLiteral("Three selected items pasted one after another, one for each ") + PlatformTexts::pasteKeys());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

OnboardingSequenceDemo::~OnboardingSequenceDemo() { stop(); }

QList<OnboardingSequenceDemo::QueueRow> OnboardingSequenceDemo::queueRows() const
{
    // Reports the step reached, not the animation: with one item pasted it gives item 1 at 1.0 and
    // item 2 at 0.55, and with three it is empty.
    QList<QueueRow> rows;
    for (int item = m_pasted; item < 3; ++item)
        rows << QueueRow { item, item == m_pasted ? 1.0 : 0.55 };
    return rows;
}

QStringList OnboardingSequenceDemo::messageLines() const { return m_lines.mid(0, std::min(m_pasted, 2)); }

void OnboardingSequenceDemo::stop()
{
    m_scheduler.cancel(m_task);
    m_task = 0;
}

void OnboardingSequenceDemo::after(int ms, std::function<void()> next)
{
    // There is one slot for a pending task, so a step may be scheduled only when the former has
    // run or been stopped; otherwise its id would be lost and stop() could not reach it.
    m_task = m_scheduler.after(std::chrono::milliseconds(ms), this, [this, next = std::move(next)] {
        // Cleared before next(), which may schedule the following step and store its id here.
        m_task = 0;
        next();
    });
}

void OnboardingSequenceDemo::setKeyDepth(qreal depth)
{
    m_keyDepth = depth;
    update();
}

void OnboardingSequenceDemo::setShownPasted(qreal pasted)
{
    m_shownPasted = pasted;
    update();
}

void OnboardingSequenceDemo::showPasted(int pasted, bool returning)
{
    // The count jumps at once and the drawn value follows, so queueRows() and messageLines()
    // already give the end state while the rows still move.
    m_pasted = pasted;
    m_returning = returning;
    if (returning)
        Motion::animate(this, "shownPasted", qreal(pasted), 0.4, QEasingCurve(QEasingCurve::InOutQuad));
    else
        Motion::spring(this, "shownPasted", qreal(pasted), Motion::springFromResponse(0.42, 0.82));
    update();
}

void OnboardingSequenceDemo::press(int step)
{
    // step runs from 1 to 3 and is also the count pasted once the keys come up. A full cycle takes
    // 3 × (150 + 900) + 1600 + 800 = 5550 ms from one first press to the next.
    m_pressed = true;
    Motion::spring(this, "keyDepth", 1.0, Motion::springFromResponse(0.16, 0.7));
    update();
    after(150, [this, step] {
        m_pressed = false;
        Motion::spring(this, "keyDepth", 0.0, Motion::springFromResponse(0.42, 0.82));
        showPasted(step, false);
        after(900, [this, step] {
            if (step < 3) {
                press(step + 1);
                return;
            }
            after(1600, [this] {
                showPasted(0, true);
                after(800, [this] { press(1); });
            });
        });
    });
}

void OnboardingSequenceDemo::showEvent(QShowEvent*)
{
    // A second show without a hide between would otherwise leave two chains running.
    stop();
    m_pressed = false;
    Motion::animate(this, "keyDepth", 0.0, 0);
    // Under Reduce Motion the demo stands at its end, with the queue empty and the message
    // complete, and no step is scheduled.
    const int start = VelmoTheme::reduceMotion() ? 3 : 0;
    m_pasted = start;
    Motion::animate(this, "shownPasted", qreal(start), 0);
    update();
    if (start == 0)
        after(800, [this] { press(1); });
}

void OnboardingSequenceDemo::hideEvent(QHideEvent*) { stop(); }

void OnboardingSequenceDemo::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = ViewAppearance::resolved(this, SettingsPalette::ink());
    const QFont rowFont = ThemeFonts::system(11.5, QFont::Medium);
    const qreal top = (height() - 150) / 2.0;

    // The queue: the items not pasted yet. The one to go next stands out; an item leaves 40 points to the
    // right while fading, and the rest move up into its place.
    const qreal shown = std::clamp(m_shownPasted, 0.0, 3.0);
    for (int item = 0; item < 3; ++item) {
        // With shown at 1.5, item 0 is gone. Item 1 is half way out: 20 to the right, in the top
        // slot, at opacity 0.5. Item 2 has risen to slot 0.5, 22 below the top, at opacity 0.55 +
        // 0.45 × 0.5 = 0.775.
        const qreal leaving = std::clamp(shown - item, 0.0, 1.0);
        if (leaving >= 1)
            continue;
        const qreal next = std::clamp(1 - (item - shown), 0.0, 1.0);
        // Coming back at the end of a cycle, every row fades in at its own place.
        const qreal slot = m_returning ? item : item - std::min(shown, qreal(item));
        const QRectF rect(m_returning ? 0 : 40 * leaving, top + slot * (34 + 10), 150, 34);
        painter.setOpacity((0.55 + 0.45 * next) * (1 - leaving));
        onboardingDemoCard(painter, this, rect, 10);
        QRectF text = rect.adjusted(12, 0, -12, 0);
        if (item == 2) {
            const QRectF thumb(text.left(), rect.center().y() - 7.5, 22, 15);
            painter.setPen(Qt::NoPen);
            painter.setBrush(onboardingDeckPicture(thumb));
            painter.drawRoundedRect(thumb, 3, 3);
            text.setLeft(thumb.right() + 8);
        }
        painter.setPen(ink);
        painter.setFont(rowFont);
        const QString label = item == 2 ? QStringLiteral("deck.png") : m_lines[item];
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
            painter.fontMetrics().elidedText(label, Qt::ElideRight, int(text.width())));
    }
    painter.setOpacity(1);

    // The paste keys.
    const QStringList keys = PlatformTexts::pasteKeys().split(QLatin1Char('+'));
    // The first key's label sets the size for all caps: a word such as Ctrl gives 12, a single
    // sign 15.
    const QFont keyFont = ThemeFonts::system(keys.first().size() > 1 ? 12 : 15, QFont::Medium);
    const QColor shadow = ViewAppearance::resolved(this, Colors::velmoShadow());
    qreal x = 150 + 26;
    for (const QString& key : keys) {
        const qreal w = key.size() > 1 ? 40 : 34;
        const qreal d = m_keyDepth;
        const QRectF cap(x, height() / 2.0 - 17 + 2 * d, w, 34);
        QColor s = shadow;
        // The shadow fades from 0.2 at rest to 0.06 when pressed. The clamp keeps the alpha valid
        // when the spring runs past either end.
        s.setAlphaF(float(std::clamp(0.2 - 0.14 * d, 0.0, 0.25)));
        painter.setPen(Qt::NoPen);
        painter.setBrush(s);
        // The cap has moved down by 2 × d already, so this offset keeps the shadow still, 3 below
        // the cap's resting place, while the cap sinks towards it.
        painter.drawRoundedRect(cap.translated(0, 3 - 2 * d), 8, 8);
        painter.setBrush(ViewAppearance::resolved(this, SettingsPalette::card()));
        painter.drawRoundedRect(cap, 8, 8);
        painter.setPen(m_pressed ? ViewAppearance::resolved(this, SettingsPalette::accentText()) : ink);
        painter.setFont(keyFont);
        painter.drawText(cap, Qt::AlignCenter, key);
        x += w + 5;
    }

    // The message window.
    const QRectF message(width() - 200, top, 200, 150);
    onboardingDemoCard(painter, this, message, 14);
    // Its title bar as windows of this desktop draw it: minimise, maximise and close at the right, in the ink
    // of the text.
    const QColor glyph = ViewAppearance::resolved(this, Colors::velmoSecondary());
    painter.setPen(QPen(glyph, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    const qreal glyphTop = message.top() + 14;
    QRectF button(message.right() - 14 - 7, glyphTop, 7, 7);
    painter.drawLine(button.topLeft() + QPointF(0.5, 0.5), button.bottomRight() - QPointF(0.5, 0.5)); // close
    painter.drawLine(button.bottomLeft() + QPointF(0.5, -0.5), button.topRight() + QPointF(-0.5, 0.5));
    // Each sign is 7 wide, so a step of 14 leaves a gap of 7.
    button.translate(-14, 0);
    painter.drawRect(button.adjusted(0.5, 0.5, -0.5, -0.5)); // maximise
    button.translate(-14, 0);
    painter.drawLine(QPointF(button.left() + 0.5, button.bottom() - 0.5),
        QPointF(button.right() - 0.5, button.bottom() - 0.5)); // minimise
    qreal ly = message.top() + 14 + 7 + 8;
    painter.setFont(ThemeFonts::system(11.5));
    painter.setPen(ink);
    for (int line = 0; line < 2; ++line) {
        const QRectF rect(message.left() + 14, ly, 200 - 28, painter.fontMetrics().height());
        // A line fades in while the count passes from its index to the next: at 1.5 the first is
        // full and the second half visible.
        const qreal in = std::clamp(shown - line, 0.0, 1.0);
        if (in > 0) {
            painter.setOpacity(in);
            painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, m_lines.value(line));
        }
        // ly is where the caret or picture goes. It moves down in proportion to the line coming
        // in, so the caret glides to the next line instead of jumping.
        if (in >= 1)
            ly += rect.height() + 6;
        else if (in > 0)
            ly += in * (rect.height() + 6);
    }
    // The picture grows in from its top-left corner as the caret gives way to it.
    const qreal picture = std::clamp(shown - 2, 0.0, 1.0);
    painter.setPen(Qt::NoPen);
    if (picture > 0) {
        // Grows from 71.4 × 40.8 to the full 84 × 48, with the corner radius in the same
        // proportion.
        const qreal scale = 0.85 + 0.15 * picture;
        const QRectF rect(message.left() + 14, ly, 84 * scale, 48 * scale);
        painter.setOpacity(picture);
        painter.setBrush(onboardingDeckPicture(rect));
        painter.drawRoundedRect(rect, 6 * scale, 6 * scale);
    }
    // The caret's opacity is what the picture's lacks, so the two cross-fade at the same spot.
    if (picture < 1) {
        painter.setOpacity(1 - picture);
        painter.setBrush(SettingsPalette::accent());
        painter.drawRoundedRect(QRectF(message.left() + 14, ly, 1.5, 14), 1, 1);
    }
    painter.setOpacity(1);
}

} // namespace velmo
