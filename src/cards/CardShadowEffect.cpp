#include "cards/CardShadowEffect.h"

#include "cards/CardLayout.h"
#include "cards/CardPainter.h"
#include "theme/VelmoTheme.h"

#include <QCache>
#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPainter>
#include <cmath>

namespace velmo {

namespace {
    quint64 g_blurs = 0;

    // How far beyond the card its blurred shadow reaches, in points.
    qreal spread(qreal blur) { return std::ceil(std::max<qreal>(0, blur)) + 2; }

    // The alpha of `source` blurred by `radius` pixels as the platform's drop shadow blurs it (the same blur, run
    // by a blur effect on a scene item over the source's alpha alone), in black.
    QImage blurred(QImage source, qreal radius)
    {
        {
            QPainter black(&source);
            black.setCompositionMode(QPainter::CompositionMode_SourceIn);
            black.fillRect(source.rect(), Qt::black);
        }
        QGraphicsScene scene;
        QGraphicsPixmapItem* item = scene.addPixmap(QPixmap::fromImage(source));
        auto* effect = new QGraphicsBlurEffect;
        effect->setBlurRadius(radius);
        effect->setBlurHints(QGraphicsBlurEffect::PerformanceHint);
        item->setGraphicsEffect(effect);
        QImage out(source.size(), QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::transparent);
        QPainter p(&out);
        scene.render(&p, QRectF(out.rect()), QRectF(source.rect()));
        p.end();
        return out;
    }

    struct Key {
        CardLook look;
        bool reduceTransparency;
        bool selected;
        bool focused;
        QSize pixels; // the card's size in device pixels
        int blur; // device pixels, hundredths
        QRgb color; // unpremultiplied, alpha included; 0 for the uncoloured mask
        bool operator==(const Key&) const = default;
    };

    size_t qHash(const Key& k, size_t seed = 0)
    {
        return qHashMulti(seed, int(k.look), k.reduceTransparency, k.selected, k.focused, k.pixels.width(),
            k.pixels.height(), k.blur, k.color);
    }

    // Masks are few (a look and size at each resting blur); coloured pictures a few per mask.
    QCache<Key, QImage>& masks()
    {
        static QCache<Key, QImage> cache(24);
        return cache;
    }
    QCache<Key, QImage>& pictures()
    {
        static QCache<Key, QImage> cache(64);
        return cache;
    }

    // The blurred surface and edges of a card of `size` points at `ratio`, `pad` points around it, in black.
    QImage mask(const Key& key, const QSizeF& size, qreal ratio, qreal pad, qreal blur)
    {
        Key maskKey = key;
        maskKey.color = 0;
        if (const QImage* hit = masks().object(maskKey))
            return *hit;
        const QSize pixels(qCeil((size.width() + 2 * pad) * ratio), qCeil((size.height() + 2 * pad) * ratio));
        QImage surface(pixels, QImage::Format_ARGB32_Premultiplied);
        surface.fill(Qt::transparent);
        QPainter p(&surface);
        p.scale(ratio, ratio);
        p.translate(pad, pad);
        p.scale(size.width() / CardLayout::kWidth, size.height() / CardLayout::kHeight);
        CardPainter::paintSurface(p, key.look, key.reduceTransparency);
        CardPainter::paintEdges(p, key.look, key.selected, key.focused);
        p.end();
        ++g_blurs;
        QImage out = blurred(surface, blur * ratio);
        masks().insert(maskKey, new QImage(out));
        return out;
    }
}

CardShadowEffect::CardShadowEffect(QObject* parent)
    : QGraphicsEffect(parent)
{
}

void CardShadowEffect::setShadow(const Shadow& shadow)
{
    if (shadow == m_shadow)
        return;
    const bool reach = shadow.blurRadius != m_shadow.blurRadius || shadow.offset != m_shadow.offset;
    m_shadow = shadow;
    if (reach)
        updateBoundingRect();
    update();
}

quint64 CardShadowEffect::blursMade() { return g_blurs; }

void CardShadowEffect::clearCache()
{
    masks().clear();
    pictures().clear();
}

void CardShadowEffect::trimCache(int keep)
{
    for (auto* cache : { &masks(), &pictures() }) {
        const qsizetype limit = cache->maxCost();
        cache->setMaxCost(std::min<qsizetype>(limit, keep));
        cache->setMaxCost(limit);
    }
}

QRectF CardShadowEffect::boundingRectFor(const QRectF& rect) const
{
    const qreal pad = spread(m_shadow.blurRadius);
    return rect.united(rect.translated(m_shadow.offset).adjusted(-pad, -pad, pad, pad));
}

void CardShadowEffect::draw(QPainter* painter)
{
    const QRectF card = sourceBoundingRect(Qt::LogicalCoordinates);
    if (m_shadow.color.alpha() > 0 && !card.isEmpty()) {
        // The pixel ratio of the target as the painter reaches it (a screen's, or an image rendered at a scale).
        const QTransform t = painter->deviceTransform();
        const qreal ratio = std::max<qreal>(0.25, std::round(std::hypot(t.m11(), t.m12()) * 100) / 100);
        const qreal pad = spread(m_shadow.blurRadius);
        const Key key { m_shadow.look, VelmoTheme::reduceTransparency(), m_shadow.selected, m_shadow.focused,
            QSize(qRound(card.width() * ratio), qRound(card.height() * ratio)),
            int(std::lround(m_shadow.blurRadius * ratio * 100)), m_shadow.color.rgba() };
        QImage picture;
        if (const QImage* hit = pictures().object(key)) {
            picture = *hit;
        } else {
            picture = mask(key, card.size(), ratio, pad, m_shadow.blurRadius);
            QPainter tint(&picture);
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(picture.rect(), m_shadow.color);
            tint.end();
            picture.setDevicePixelRatio(ratio);
            pictures().insert(key, new QImage(picture));
        }
        painter->drawImage(card.topLeft() + m_shadow.offset - QPointF(pad, pad), picture);
    }
    // The card itself as the platform's effects draw a widget: its picture in device pixels, placed with the
    // world transform reset (drawing the source straight onto the painter misplaces it when a widget is rendered
    // into an image). The card paints its kept picture into it, so this costs a copy, not a drawing.
    QPoint at;
    const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &at, QGraphicsEffect::NoPad);
    if (source.isNull())
        return;
    painter->save();
    painter->setWorldTransform(QTransform());
    painter->drawPixmap(at, source);
    painter->restore();
}

} // namespace velmo
