#pragma once

#include <QWidget>

namespace velmo {

// A hairline in the card-line colour: under the bubble's header and between the rows of a colour. GUI thread.
class BubbleRule final : public QWidget {
    Q_OBJECT
public:
    explicit BubbleRule(QWidget* parent = nullptr);
    QSize sizeHint() const override { return { 1, 1 }; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace velmo
