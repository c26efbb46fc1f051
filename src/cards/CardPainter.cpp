/*
 * Draws a whole card in its fixed coordinates, bottom layer first: surface, header, body, source
 * pill, then outline and rings on top. paint measures the header's texts, hands the widths to
 * header and draws just the parts that come back, so a text must be drawn in the font it was
 * measured in. Surface and outline use the same shape, so their edges agree. Each painting method
 * saves the painter's state and restores it at the end.
 */
#include "cards/CardPainter.h"

#include "cards/CardBodies.h"
#include "cards/CardLayout.h"
#include "cards/CardSurfaces.h"
#include "cards/CardText.h"
#include "theme/Colors.h"
#include "theme/Keycap.h"

#include <QPainter>
#include <QPainterPath>

namespace velmo {

namespace {
    QPainterPath rounded(const QRectF& rect, qreal radius)
    {
        QPainterPath path;
        path.addRoundedRect(rect, radius, radius);
        return path;
    }

    void strokeRounded(QPainter& p, const QRectF& rect, qreal radius, const QColor& color, qreal width)
    {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(color, width));
        p.drawRoundedRect(rect, radius, radius);
    }

    // An image scaled to fit a square box, its box's left edge at `left` and centre line at `midY`.
    void drawFitted(QPainter& p, const QImage& img, qreal box, qreal left, qreal midY)
    {
        if (img.isNull())
            return;
        const QSizeF s = img.deviceIndependentSize();
        // The longer side fills the box, so a small image is enlarged too; the shorter side is
        // centred.
        const qreal scale = box / std::max(s.width(), s.height());
        const QSizeF d = s * scale;
        p.drawImage(QRectF(left + (box - d.width()) / 2, midY - d.height() / 2, d.width(), d.height()), img);
    }
}

QPainterPath CardPainter::shape()
{
    using namespace CardLayout;
    // The inset of a quarter unit is half the outline's 0.5 pen, so the line drawn by paintEdges
    // stays within the card's bounds.
    return rounded(QRectF(0, 0, kWidth, kHeight).adjusted(0.25, 0.25, -0.25, -0.25), 14);
}

void CardPainter::paintSurface(QPainter& p, CardLook look, bool reduceTransparency)
{
    using namespace CardLayout;
    const QRectF bounds(0, 0, kWidth, kHeight);
    const QPainterPath card = shape();
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    switch (look) {
    case CardLook::Night:
        CardSurfaces::drawGlass(p, card, bounds, reduceTransparency);
        break;
    case CardLook::Dark:
        CardSurfaces::drawFlat(p, card, CardLooks::resolve(look, Colors::velmoCard()));
        break;
    case CardLook::Light:
        CardSurfaces::drawLightGlass(p, card, bounds, reduceTransparency);
        break;
    }
    p.restore();
}

void CardPainter::paint(
    QPainter& p, const CardContent& c, const CardDrawState& state, CardLook look, qreal devicePixelRatio)
{
    using namespace CardLayout;
    auto colour = [look](const AdaptiveColor& a) { return CardLooks::resolve(look, a); };
    const bool darkish = CardLooks::isDarkish(look);
    const QRectF bounds(0, 0, kWidth, kHeight);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);

    // 1–2. Shape and surface.
    const QPainterPath card = shape();
    paintSurface(p, look, state.reduceTransparency);

    // 3–4. Kind glyph and label.
    const QColor secondary = colour(Colors::velmoSecondary());
    drawFitted(
        p, CardText::symbol(ClipPresentations::symbol(c.presentation), 11.5, secondary, devicePixelRatio), 13, 14, 19);
    const QFont labelFont = CardText::system(12, QFont::Medium);
    CardText::line(p, ClipPresentations::label(c.presentation), QRectF(34, 11, 110, CardText::lineBox(labelFont)),
        labelFont, secondary);

    // 5–8. Right side of the header.
    HeaderInput in;
    in.multiSelecting = state.multiSelecting;
    in.showsShortcut = state.showsShortcut;
    in.shortcutIndex = c.shortcutIndex;
    // header shows the badge under this same condition; when it fails, the time takes the badge's
    // place and badgeSize isn't read.
    if (state.showsShortcut && c.shortcutIndex)
        in.badgeSize = Keycap::size(badgeText(*c.shortcutIndex));
    const QFont timeFont = CardText::digits(11, QFont::Normal);
    in.timeWidth = CardText::width(c.time, timeFont);
    in.isFresh = c.isFresh;
    const QFont abbrFont = CardText::mono(10.5, QFont::DemiBold);
    const QFont reminderFont = CardText::system(10.5, QFont::DemiBold);
    QString reminderText;
    // header places neither pill while several cards are being selected, so their texts aren't
    // measured then. reminderText is kept for the drawing below, so the pill fits exactly the
    // label that was measured.
    if (!state.multiSelecting) {
        if (c.abbreviation)
            in.abbreviationWidth = CardText::width(*c.abbreviation, abbrFont);
        if (c.reminder) {
            reminderText = reminderLabel(*c.reminder, state.now.isValid() ? state.now : QDateTime::currentDateTime());
            in.reminderWidth = CardText::width(reminderText, reminderFont);
        }
    }
    in.boardCount = int(c.boardColors.size());
    const HeaderLayout h = header(in);
    if (h.circle) {
        p.save();
        if (state.selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(darkish ? Colors::velmoBlue() : QColor::fromRgbF(0.08f, 0.08f, 0.08f, 0.92f));
            p.drawEllipse(*h.circle);
            const QImage check = CardText::symbol(QStringLiteral("checkmark"), 9, Qt::white, devicePixelRatio);
            if (!check.isNull()) {
                const QSizeF s = check.deviceIndependentSize();
                p.drawImage(QRectF(h.circle->center() - QPointF(s.width() / 2, s.height() / 2), s), check);
            }
        } else {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(colour(Colors::velmoTertiary()), 1.5));
            // Half the pen's width is taken off each side, so the stroke stays within the 18-unit
            // circle that the filled state covers.
            p.drawEllipse(h.circle->adjusted(0.75, 0.75, -0.75, -0.75));
        }
        p.restore();
    }
    if (h.badge)
        Keycap::draw(p, h.badgeText, *h.badge, true, nullptr);
    // header gives the time no height; the font's line box supplies it.
    if (h.time) {
        const QColor tc = c.isFresh ? colour(Colors::velmoAccentText()) : colour(Colors::velmoTertiary());
        CardText::line(p, c.time, QRectF(h.time->x(), 12, h.time->width(), CardText::lineBox(timeFont)), timeFont, tc);
    }
    if (h.freshDot) {
        p.setPen(Qt::NoPen);
        p.setBrush(Colors::velmoBlue());
        p.drawEllipse(*h.freshDot);
    }
    // The pill exists only if a width was set above, so the abbreviation has a value here. The
    // pill is 12 wider than the measured text and the text's box 2 wider.
    if (h.abbreviationPill) {
        const QRectF r = *h.abbreviationPill;
        p.setPen(Qt::NoPen);
        p.setBrush(colour(Colors::velmoWashStrong()));
        p.drawRoundedRect(r, 5, 5);
        CardText::line(p, *c.abbreviation, QRectF(r.x() + 6, 12.5, r.width() - 10, CardText::lineBox(abbrFont)),
            abbrFont, secondary);
    }
    if (h.reminderPill) {
        const QRectF r = *h.reminderPill;
        const QColor accent = colour(Colors::velmoAccentText());
        p.setPen(Qt::NoPen);
        p.setBrush(colour(Colors::velmoAccentSoft()));
        p.drawRoundedRect(r, 8.5, 8.5);
        // The pill's extra 24 units hold 6 before the bell, 10 for the bell, 2 between it and the
        // text, and 6 after; the text's box takes 2 of those last 6 as slack.
        drawFitted(
            p, CardText::symbol(QStringLiteral("bell.fill"), 9.5, accent, devicePixelRatio), 10, r.x() + 6, 19.5);
        CardText::line(p, reminderText, QRectF(r.x() + 18, 12.5, r.width() - 22, CardText::lineBox(reminderFont)),
            reminderFont, accent);
    }
    // header returns no more dots than there are colours, so the index stays in range.
    for (qsizetype i = 0; i < h.dots.size(); ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(c.boardColors[i]);
        p.drawEllipse(h.dots[i]);
    }

    // 9. Body.
    p.save();
    // The context only refers to the painter and the content, so it is good for this call alone.
    // The save and restore around it keep a clip, pen or transform set by a body from reaching the
    // source pill.
    CardBodies::paint({ p, c, look, devicePixelRatio });
    p.restore();

    // 10. Source pill.
    const QFont sourceFont = CardText::system(11.5, QFont::Medium);
    const qreal measured = CardText::width(c.source, sourceFont);
    // One measured width feeds both the pill and the text's box: 50 gives a pill from 10 to 96 and
    // a text from 38 to 88. A longer text is capped in both, and without an icon the text stays
    // where it is.
    const QRectF pill = sourcePill(measured);
    p.setPen(Qt::NoPen);
    p.setBrush(colour(Colors::velmoWash()));
    p.drawRoundedRect(pill, 8, 8);
    if (!c.sourceIcon.isNull())
        CardBodies::fill(p, c.sourceIcon, QRectF(17, kHeight - 32, 16, 16), false);
    CardText::line(p, c.source, QRectF(38, kHeight - 31.5, sourceTextWidth(measured), CardText::lineBox(sourceFont)),
        sourceFont, secondary);

    // 11–12. Outline and selection rings.
    paintEdges(p, look, state.selected, state.focused);
    p.restore();
}

void CardPainter::paintEdges(QPainter& p, CardLook look, bool selected, bool focused)
{
    using namespace CardLayout;
    const QRectF bounds(0, 0, kWidth, kHeight);
    const bool darkish = CardLooks::isDarkish(look);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    // 11. Outline.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(CardLooks::resolve(look, Colors::velmoCardLine()), 0.5));
    p.drawPath(shape());

    // 12. Selection rings; the dark looks mark the focused card with the metallic ring instead.
    if (selected && !focused) {
        // Inset by 1 with a pen of 1.5, the ring runs from 0.25 to 1.75 inside the bounds; its
        // radius of 13 is the card's 14 less the inset.
        strokeRounded(p, bounds.adjusted(1, 1, -1, -1), 13,
            darkish ? QColor::fromRgbF(0.82f, 0.86f, 0.94f, 0.55f) : QColor::fromRgbF(0.12f, 0.12f, 0.12f, 0.45f), 1.5);
    } else if (selected && focused && !darkish) {
        // The dark ring covers 0 to 2.5 units from the bounds and the white one 2.5 to 3.5, so
        // they meet without a gap; changing one pen width means moving the other ring. Each radius
        // is 14 less the inset, which keeps the corners parallel.
        strokeRounded(
            p, bounds.adjusted(1.25, 1.25, -1.25, -1.25), 12.75, QColor::fromRgbF(0.08f, 0.08f, 0.08f, 0.92f), 2.5);
        strokeRounded(p, bounds.adjusted(3, 3, -3, -3), 11, QColor::fromRgbF(1, 1, 1, 0.85f), 1);
    }
    p.restore();
}

} // namespace velmo
