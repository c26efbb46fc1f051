#pragma once

#include "cards/CardLook.h"

#include <QColor>
#include <QGraphicsEffect>
#include <QPointF>

namespace velmo {

// The soft shadow a card casts beneath it. The shadow is the card's surface, outline and selection rings blurred
// (its text and pictures add next to nothing to it), made once per look, selection, size, pixel ratio and blur and kept
// in a small cache that every card shares; a paint draws that picture and then the card above it, so a card that only
// moves or repaints blurs nothing. Only a change of blur (the hover and selection animations) makes new pictures. GUI
// thread.
class CardShadowEffect final : public QGraphicsEffect {
    Q_OBJECT
public:
    struct Shadow {
        CardLook look = CardLook::Light;
        bool selected = false; // the selection rings cast their part of the shadow
        bool focused = false;
        qreal blurRadius = 0; // points
        QColor color; // its alpha is the shadow's opacity
        QPointF offset; // points, from the card to its shadow
        bool operator==(const Shadow&) const = default;
    };

    explicit CardShadowEffect(QObject* parent = nullptr);

    const Shadow& shadow() const { return m_shadow; }
    // Repaints (and grows or shrinks the painted area) only on a real change.
    void setShadow(const Shadow& shadow);

    // Blurred pictures made since the process began; the cache's hits make none.
    static quint64 blursMade();
    static void clearCache();
    // Keeps the `keep` pictures used last (and as many masks) and lets the others go.
    static void trimCache(int keep);

    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    Shadow m_shadow;
};

} // namespace velmo
