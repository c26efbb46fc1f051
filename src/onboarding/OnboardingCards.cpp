#include "onboarding/OnboardingCards.h"

#include "cards/CardView.h"
#include "theme/Motion.h"
#include "theme/VelmoTheme.h"

#include <QIcon>
#include <QImageReader>

// The resources of a static library register only when asked to.
static void velmoInitOnboardingResources() { Q_INIT_RESOURCE(onboarding); }

namespace velmo {

namespace {
    constexpr int kOnboardingCardGap = 28;
    constexpr int kOnboardingCardRise = 20;
} // namespace

QImage OnboardingCards::sourceIcon(const QString& themeName, const QString& bundled)
{
    QIcon icon = QIcon::fromTheme(themeName);
    if (icon.isNull())
        icon = QIcon(bundled);
    return icon.pixmap(QSize(32, 32)).toImage();
}

OnboardingCards::OnboardingCards(Scheduler& scheduler, const QString& picture, QWidget* parent)
    : QWidget(parent)
    , m_scheduler(scheduler)
    , m_cards { new CardView(this), new CardView(this) }
{
    velmoInitOnboardingResources();
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    CardContent& text = m_cards[0]->content();
    text.presentation = ClipPresentation::text;
    text.title = QStringLiteral("Small details. Big difference.");
    text.preview = QStringLiteral(
        "Small details. Big difference.\nGreat products feel simple because a lot of care lives in the details.");
    text.source = QStringLiteral("Text Editor");
    text.time = QStringLiteral("2m ago");
    text.sourceIcon
        = sourceIcon(QStringLiteral("accessories-text-editor"), QStringLiteral(":/onboarding/text-editor.svg"));
    m_cards[0]->redraw();

    CardContent& photo = m_cards[1]->content();
    photo.presentation = ClipPresentation::image;
    photo.title = QStringLiteral("Glass study");
    photo.detail = QStringLiteral("JPEG · 1536 × 1024");
    photo.source = QStringLiteral("Image Viewer");
    photo.time = QStringLiteral("12m ago");
    photo.sourceIcon = sourceIcon(QStringLiteral("image-viewer"), QStringLiteral(":/onboarding/image-viewer.svg"));
    photo.thumbnail = QImageReader(picture).read();
    m_cards[1]->redraw();
    m_cards[1]->setSelected(true);
    m_cards[1]->setFocusedCard(true);
    // The cards stand in a visual box no taller than they are, which would cut their soft drop shadows into
    // a grey band with hard edges: here they are drawn without them (their outlines still set them apart).
    for (CardView* card : m_cards)
        card->setGraphicsEffect(nullptr);
    setShown(0);
}

OnboardingCards::~OnboardingCards() { m_scheduler.cancel(m_task); }

void OnboardingCards::setShown(int shown)
{
    const int before = m_shown;
    m_shown = shown;
    for (int i = 0; i < 2; ++i) {
        CardView* card = m_cards[i];
        const QPoint home(i * (272 + kOnboardingCardGap), 0);
        card->resize(272, 292);
        if (i >= shown) {
            card->move(home + QPoint(0, kOnboardingCardRise));
            card->hide();
        } else if (i >= before && isVisible() && !VelmoTheme::reduceMotion()) {
            // A card coming in rises into place while it fades in, on one spring. The card fades its own drawing:
            // an opacity effect here would be nested in the page's own while the page slides in, and Qt cannot
            // paint an effect inside another.
            card->move(home + QPoint(0, kOnboardingCardRise));
            card->setContentOpacity(0);
            card->show();
            const Motion::Spring rise = Motion::springFromResponse(0.55, 0.82);
            Motion::spring(card, "pos", home, rise);
            Motion::spring(card, "contentOpacity", 1.0, rise);
        } else {
            if (!Motion::isAnimating(card, "pos"))
                card->move(home);
            card->show();
        }
    }
}

void OnboardingCards::resizeEvent(QResizeEvent*) { setShown(m_shown); }

void OnboardingCards::showEvent(QShowEvent*)
{
    // The entrance plays once for each set of cards.
    if (m_shown == 2 || m_task)
        return;
    if (VelmoTheme::reduceMotion()) {
        setShown(2);
        return;
    }
    m_task = m_scheduler.after(std::chrono::milliseconds(300), this, [this] {
        setShown(1);
        m_task = m_scheduler.after(std::chrono::milliseconds(160), this, [this] {
            m_task = 0;
            setShown(2);
        });
    });
}

} // namespace velmo
