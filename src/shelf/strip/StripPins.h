#pragma once

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QWidget>

namespace velmo {

class CardStrip;

// Widgets pinned to a card strip's content (the new-items plate and its button): each keeps its content
// rectangle while the strip scrolls, behind every card or above them. GUI thread.
class StripPins final {
public:
    // Where a pinned widget lies: behind every card or above them.
    enum class Layer { BelowCards, AboveCards };

    explicit StripPins(CardStrip& strip);

    // Keeps a widget at a content rectangle while the strip scrolls; the strip takes it as a child.
    void pin(QWidget* widget, const QRectF& contentRect, Layer layer);
    // Places every pinned widget for the strip's offset now (widgets that are gone are dropped).
    void place();
    // The pinned widgets of a layer, in the order they were pinned.
    QList<QWidget*> widgets(Layer layer) const;

private:
    struct Pinned {
        QPointer<QWidget> widget;
        QRectF rect;
        Layer layer;
    };

    CardStrip& m_strip;
    QList<Pinned> m_pinned;
};

} // namespace velmo
