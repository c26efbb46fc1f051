#pragma once

#include "platform/Scheduler.h"

#include <QWidget>

namespace velmo {

class CardView;

// The welcome step's two sample history cards, a text card and a selected photo card, drawn by the shelf's
// own card view; they rise 20 into place while fading in, 0.3 s and 0.46 s after they are shown (at once
// under Reduce Motion). Timed on the injected scheduler. GUI thread.
class OnboardingCards final : public QWidget {
    Q_OBJECT
public:
    static inline const QString defaultPicture = QStringLiteral(":/onboarding/OnboardingGlass.jpg");

    // `picture` is the photo card's picture; a missing one leaves the card without it.
    OnboardingCards(Scheduler& scheduler, const QString& picture = defaultPicture, QWidget* parent = nullptr);
    ~OnboardingCards() override;

    int shown() const { return m_shown; }
    CardView* textCard() const { return m_cards[0]; }
    CardView* photoCard() const { return m_cards[1]; }
    // The icon of a sample source: the icon theme's, else the bundled one.
    static QImage sourceIcon(const QString& themeName, const QString& bundled);
    QSize sizeHint() const override { return QSize(272 * 2 + 28, 292 + 20); }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setShown(int shown);

    Scheduler& m_scheduler;
    CardView* m_cards[2];
    int m_shown = 0;
    Scheduler::TaskId m_task = 0;
};

} // namespace velmo
