/*
 * Runs the guide as one page at a time between a row of progress dots and a footer of buttons. A
 * step change goes through go(), which sets m_step and leads over slideToNewPage() to showPage().
 * That function throws the page away and builds another from the current state; a change of
 * appearance or of key access on its step ends there too. Whatever must outlive a page, such as
 * the wait for keys or the direct-paste choice, is therefore held in the view. While the view is
 * shown, a one-second poll watches key access unless that is fixed for the run.
 */
#include "onboarding/OnboardingView.h"

#include "app/prefs/ShortcutAction.h"
#include "app/prefs/ShortcutPreferences.h"
#include "onboarding/OnboardingCards.h"
#include "onboarding/OnboardingKeycaps.h"
#include "onboarding/OnboardingMascot.h"
#include "onboarding/OnboardingPage.h"
#include "onboarding/OnboardingPreferencesVisual.h"
#include "onboarding/OnboardingPrivacyVisual.h"
#include "onboarding/OnboardingSequenceDemo.h"
#include "onboarding/OnboardingSettingsRow.h"
#include "onboarding/OnboardingShortcutVisual.h"
#include "onboarding/QuietButton.h"
#include "platform/AccessibilityTrust.h"
#include "platform/PlatformTexts.h"
#include "theme/Colors.h"
#include "theme/KeycapView.h"
#include "theme/MascotView.h"
#include "theme/Motion.h"
#include "theme/PillButton.h"
#include "theme/SettingsPalette.h"
#include "theme/ThemeFonts.h"
#include "theme/VelmoSwitch.h"
#include "theme/VelmoTheme.h"
#include "theme/ViewAppearance.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace velmo {

namespace {
    // The heights are summed in both wholeHeight() and layoutBody(): 28 + 6 = 34 above the page,
    // 12 + 30 + 28 = 70 below it. A new vertical part has to be added in both.
    constexpr int kOnboardingDotsTop = 28;
    constexpr int kOnboardingDot = 6;
    constexpr int kOnboardingDotGap = 8;
    constexpr int kOnboardingSideMargin = 56;
    constexpr int kOnboardingFooterMargin = 32;
    constexpr int kOnboardingFooterAbove = 12;
    constexpr int kOnboardingFooterBelow = 28;
    constexpr int kOnboardingFooterGap = 18;
    constexpr int kOnboardingButtonHeight = 30;

    // A step missing from the list counts as the first one.
    int onboardingPosition(OnboardingStep step)
    {
        for (std::size_t i = 0; i < Onboarding::steps.size(); ++i)
            if (Onboarding::steps[i] == step)
                return int(i);
        return 0;
    }

    // The colour is resolved once, for the parent's present appearance. The label does not follow
    // a later change; the page is rebuilt instead.
    QLabel* onboardingLine(const QString& text, const AdaptiveColor& color, QWidget* parent)
    {
        auto* label = new QLabel(text, parent);
        label->setFont(ThemeFonts::system(12.5));
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, ViewAppearance::resolved(parent, color));
        label->setPalette(palette);
        return label;
    }
} // namespace

OnboardingView::OnboardingView(OnboardingServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_keysAllowed(m_services.trust.isTrusted())
    , m_body(new QScrollArea(this))
    , m_back(new QuietButton(QStringLiteral("Back"), false, this))
    , m_notNow(new QuietButton(QStringLiteral("Not Now"), false, this))
    , m_main(new PillButton(QString(), true, false, this))
{
    setAccessibleName(progressLabel());
    // The page's room: the view's canvas shows through, and it scrolls only where the view is too short.
    m_body->setFrameShape(QFrame::NoFrame);
    // Keeps the scroll area itself from being a stop in the Tab chain.
    m_body->setFocusPolicy(Qt::NoFocus);
    m_body->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The inner widget's size is set by layoutBody(), which needs it taller than the viewport when
    // the view is short.
    m_body->setWidgetResizable(false);
    m_body->viewport()->setAutoFillBackground(false);
    m_body->setWidget(new QWidget);
    // Has to follow setWidget(), which turns the widget's background filling on.
    m_body->widget()->setAutoFillBackground(false);
    // A control of the page that takes the keyboard scrolls into sight, also when Tab comes from the footer.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // The signal covers the whole application, and the new widget is null when the focus
        // leaves it, so anything outside the page is passed over.
        if (now && m_body->widget()->isAncestorOf(now))
            m_body->ensureWidgetVisible(now, 0, 12);
    });
    // The main button is the default one and in the Tab chain like every other button of the guide.
    m_main->setFocusPolicy(Qt::StrongFocus);
    connect(m_back, &QAbstractButton::clicked, this, [this] { go(-1); });
    // Goes on without asking for key access; nothing is recorded about the refusal.
    connect(m_notNow, &QAbstractButton::clicked, this, [this] { go(1); });
    connect(m_main, &QAbstractButton::clicked, this, [this] { primaryAction(); });
    connect(&VelmoTheme::shared(), &VelmoTheme::appearanceChanged, this, [this] {
        showPage();
        update();
    });
    showPage();
}

OnboardingView::~OnboardingView()
{
    // Zero stands for no pending poll, here and in the functions that start and stop it.
    if (m_poll)
        m_services.scheduler.cancel(m_poll);
}

// True until the user has asked once. After that the step waits, and the main button reads
// Continue, so nobody is held here without key access.
bool OnboardingView::asksForKeys() const
{
    return m_step == OnboardingStep::permissions && !m_keysAllowed && !m_waitingForKeys;
}

QString OnboardingView::progressLabel() const
{
    // Positions count from 0 and the label from 1: the permissions step, at 3, reads "Step 4 of
    // 7".
    return QStringLiteral("Step %1 of %2").arg(onboardingPosition(m_step) + 1).arg(Onboarding::steps.size());
}

// Moves by delta steps and does nothing past either end. From the last step, go(1) gives target 7,
// for which stepFromRaw() has no answer. A running shortcut recording is cancelled first, even
// when no move follows.
void OnboardingView::go(int delta)
{
    m_services.shortcuts.cancelRecording();
    const int target = onboardingPosition(m_step) + delta;
    const auto next = Onboarding::stepFromRaw(int(Onboarding::steps[0]) + target);
    if (target < 0 || target >= int(Onboarding::steps.size()) || !next)
        return;
    // The direction and the old dot are noted before m_step changes, since slideToNewPage() and
    // paintEvent() need both the old and the new place.
    m_forward = delta > 0;
    m_previousDot = onboardingPosition(m_step);
    m_step = Onboarding::steps[std::size_t(target)];
    // The blend restarts at 0, where the old dot still has the full ink, and the spring carries it
    // to 1 through setDotBlend().
    m_dotBlend = 0;
    Motion::spring(this, "dotBlend", 1.0, Motion::snappy());
    slideToNewPage();
}

void OnboardingView::slideToNewPage()
{
    // While nothing shows, the new page takes the old one's place at once.
    if (!m_page || !isVisible()) {
        showPage();
        return;
    }
    // Under Reduce Motion nothing moves sideways: the pages cross-fade in 0.15 s.
    if (VelmoTheme::reduceMotion()) {
        // Called before showPage(), while the old page still stands in that rectangle.
        Motion::crossfadeKept(m_page->parentWidget(), m_page->geometry(), 0.15);
        showPage();
        return;
    }
    // The old page's picture leaves 28 towards where the guide came from while fading out; the new page comes
    // in from 28 the other side while fading in.
    const int away = m_forward ? -28 : 28;
    // The picture has to be taken before showPage(), which hides the old page and points m_page at
    // the new one.
    auto* leaving = new QLabel(m_page->parentWidget());
    leaving->setAttribute(Qt::WA_TransparentForMouseEvents);
    leaving->setPixmap(m_page->grab());
    leaving->setGeometry(m_page->geometry());
    leaving->show();
    showPage();
    // showPage() has already laid the page out, so this is its resting place. Going forward, with
    // home at x 56, the new page starts at 84 and moves left to 56, while the old picture moves
    // from 56 to 28.
    const QPoint home = m_page->pos();
    m_page->move(home - QPoint(away, 0));
    Motion::spring(m_page, "pos", home, Motion::smooth());
    Motion::spring(leaving, "pos", leaving->pos() + QPoint(away, 0), Motion::smooth());
    Motion::fade(leaving, 0, 0.3);
    // The effect starts at 0, so the new page is not seen at full strength before its fade. The
    // page owns it.
    auto* effect = new QGraphicsOpacityEffect(m_page);
    effect->setOpacity(0);
    m_page->setGraphicsEffect(effect);
    Motion::fade(m_page, 1, 0.3);
    // Another step change within the 450 ms can delete this page. The guarded pointers then turn
    // null, and the task does not touch the page that followed, as it would through m_page.
    const QPointer<QLabel> picture(leaving);
    const QPointer<OnboardingPage> page(m_page);
    m_services.scheduler.after(std::chrono::milliseconds(450), this, [picture, page] {
        delete picture.data();
        // The page draws without an effect once it is in place.
        if (page)
            page->setGraphicsEffect(nullptr);
    });
}

// On the permissions step without key access the first press asks and stays; the next one, now
// waiting, goes on. Elsewhere each press moves a step, and the last one finishes.
void OnboardingView::primaryAction()
{
    if (asksForKeys()) {
        // Set before showPage(), which builds the waiting line and the Continue button from it.
        m_waitingForKeys = true;
        // Calling an empty std::function throws, so a missing callback is skipped.
        if (m_services.askForKeys)
            m_services.askForKeys();
        showPage();
        return;
    }
    if (m_step == OnboardingStep::ready)
        complete();
    else
        go(1);
}

void OnboardingView::complete()
{
    // Direct paste is turned on when keys are granted, the switch was left on and the model has it
    // off. A switch left off changes nothing: a setting that is already on stays on. The guide
    // finishes in either case.
    if (m_keysAllowed && m_pasteDirectly && m_services.directPaste && !m_services.directPaste()
        && m_services.turnOnDirectPaste)
        m_services.turnOnDirectPaste();
    Q_EMIT finished();
}

// Compares the current trust with what the page was built for, and works for a grant as well as
// for a withdrawal.
void OnboardingView::refreshPermissions()
{
    const bool trusted = m_services.trust.isTrusted();
    // Must be tested before m_keysAllowed is updated, as it looks for the change from refused to
    // granted. The front is requested only if the user was waiting for it, and once, because the
    // flag is cleared first.
    if (trusted && !m_keysAllowed && m_waitingForKeys) {
        m_waitingForKeys = false;
        Q_EMIT frontRequested();
    }
    if (trusted != m_keysAllowed) {
        m_keysAllowed = trusted;
        if (m_step == OnboardingStep::permissions)
            showPage();
    }
    updateFooter();
}

bool OnboardingView::pressBack()
{
    // The answer tells the caller whether a step back was taken; it is false on the first and last
    // step, where Back is hidden.
    if (!m_back->isVisible())
        return false;
    m_back->click();
    return true;
}

void OnboardingView::keepKeyboard()
{
    // The window's own focus widget is asked, which is remembered while the window is inactive.
    // isVisibleTo() leaves aside whether the window itself is shown, so this also works before the
    // first show.
    const QWidget* focused = window()->focusWidget();
    if (!focused || !focused->isVisibleTo(window()) || !isAncestorOf(focused))
        m_main->setFocus(Qt::OtherFocusReason);
}

void OnboardingView::chainFooter()
{
    // Tab walks the page first, then the footer from left to right.
    QWidget* last = nullptr;
    // Finds the last control of the page that Tab can reach; one with a focus proxy is skipped
    // because it passes the keyboard on. Each new page needs this again, since its widgets join
    // the chain behind the footer's.
    if (m_page) {
        for (QWidget* child : m_page->findChildren<QWidget*>()) {
            if ((child->focusPolicy() & Qt::TabFocus) && !child->focusProxy())
                last = child;
        }
    }
    if (last)
        QWidget::setTabOrder(last, m_back);
    QWidget::setTabOrder(m_back, m_notNow);
    QWidget::setTabOrder(m_notNow, m_main);
}

QList<QRectF> OnboardingView::progressDots() const
{
    const int count = int(Onboarding::steps.size());
    // Seven dots of 6 and six gaps of 8 make 90. In a view 600 wide the row starts at x 255, and
    // the next dot at 269.
    const qreal rowWidth = count * kOnboardingDot + (count - 1) * kOnboardingDotGap;
    const qreal left = (width() - rowWidth) / 2;
    QList<QRectF> dots;
    for (int i = 0; i < count; ++i)
        dots << QRectF(
            left + i * (kOnboardingDot + kOnboardingDotGap), kOnboardingDotsTop, kOnboardingDot, kOnboardingDot);
    return dots;
}

void OnboardingView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ViewAppearance::resolved(this, SettingsPalette::canvas()));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QList<QRectF> dots = progressDots();
    const int current = onboardingPosition(m_step);
    const QColor ink = ViewAppearance::resolved(this, SettingsPalette::ink());
    const QColor wash = ViewAppearance::resolved(this, Colors::velmoWashStrong());
    // The current dot darkens while the previous one pales, together.
    const auto between = [&](qreal inkShare) {
        // A weighted mean of the two colours, channel by channel, alpha included.
        const auto mix = [inkShare](float a, float b) { return a * float(inkShare) + b * float(1 - inkShare); };
        return QColor::fromRgbF(mix(ink.redF(), wash.redF()), mix(ink.greenF(), wash.greenF()),
            mix(ink.blueF(), wash.blueF()), mix(ink.alphaF(), wash.alphaF()));
    };
    // A spring may swing past its target, which would push the shares below 0 or above 1.
    const qreal blend = std::clamp(m_dotBlend, 0.0, 1.0);
    for (int i = 0; i < dots.size(); ++i) {
        qreal inkShare = 0;
        // With the current and previous dot the same there is nothing to blend, and it gets the
        // full ink. Otherwise the shares add up to 1: moving from dot 0 to dot 1 at blend 0.25
        // gives dot 1 a quarter of the ink and dot 0 three quarters.
        if (i == current)
            inkShare = i == m_previousDot ? 1 : blend;
        else if (i == m_previousDot)
            inkShare = 1 - blend;
        painter.setBrush(inkShare >= 1 ? ink : inkShare <= 0 ? wash : between(inkShare));
        painter.drawEllipse(dots[i]);
    }
}

void OnboardingView::setDotBlend(qreal blend)
{
    // Written by the spring as it runs, so only the band of dots is repainted, with 1 more on each
    // side for the smoothed edges.
    m_dotBlend = blend;
    const QList<QRectF> dots = progressDots();
    if (!dots.isEmpty())
        update(dots.first().united(dots.last()).toAlignedRect().adjusted(-1, -1, 1, 1));
}

void OnboardingView::showPage()
{
    // The key-access step reads trust again each time it is shown.
    if (m_step == OnboardingStep::permissions) {
        // Read before makeVisual(), which chooses the page's content from m_keysAllowed. A grant
        // found here ends the wait without frontRequested().
        const bool trusted = m_services.trust.reread();
        if (trusted && !m_keysAllowed)
            m_waitingForKeys = false;
        m_keysAllowed = trusted;
    }
    if (m_page) {
        // A control of the leaving page with the keyboard hands it to the main button, not to the next in the
        // chain.
        if (m_page->isAncestorOf(window()->focusWidget()))
            m_main->setFocus(Qt::OtherFocusReason);
        // The old page disappears now and is deleted later from the event loop. Both exist for a
        // moment, and m_page then names the new one.
        m_page->hide();
        m_page->deleteLater();
    }
    // The old switch goes with its page; makePermissionsVisual() sets the pointer again when it
    // builds one.
    m_pasteSwitch = nullptr;
    m_page = new OnboardingPage(
        Onboarding::title(m_step), Onboarding::subtitle(m_step), makeVisual(m_step), m_body->widget());
    setAccessibleName(progressLabel());
    // Gives the new page its geometry at once, as no real resize follows. slideToNewPage() reads
    // the page's position right after this.
    resizeEvent(nullptr);
    m_page->show();
    updateFooter();
    chainFooter();
    update();
}

// Derives the footer from the step and the key state. While waiting on the permissions step, for
// example, Back shows, Not Now is hidden and the main button reads Continue.
void OnboardingView::updateFooter()
{
    const bool edge = m_step == OnboardingStep::welcome || m_step == OnboardingStep::ready;
    m_back->setVisible(!edge);
    m_notNow->setVisible(asksForKeys());
    QString title = QStringLiteral("Continue");
    if (asksForKeys())
        title = PlatformTexts::keyAccessStepButton();
    else if (m_step == OnboardingStep::welcome)
        title = QStringLiteral("Get Started");
    else if (m_step == OnboardingStep::ready)
        title = QStringLiteral("Open Velmo");
    m_main->setText(title);
    // Comes after setText() because the main button's width follows its text.
    layoutFooter();
    // Back or Not Now gone with the keyboard: it stays in the footer, on the main button.
    keepKeyboard();
}

void OnboardingView::layoutFooter()
{
    const int y = height() - kOnboardingFooterBelow - kOnboardingButtonHeight;
    const QSize mainSize = m_main->sizeHint();
    // Placed from the right edge inwards. At width 600 with a main button 100 wide, that button
    // spans 468 to 568 and Not Now ends at 450. Not Now is placed even while hidden.
    int right = width() - kOnboardingFooterMargin;
    m_main->setGeometry(right - mainSize.width(), y, mainSize.width(), kOnboardingButtonHeight);
    right -= mainSize.width() + kOnboardingFooterGap;
    m_notNow->setGeometry(
        right - m_notNow->sizeHint().width(), y, m_notNow->sizeHint().width(), kOnboardingButtonHeight);
    m_back->setGeometry(kOnboardingFooterMargin, y, m_back->sizeHint().width(), kOnboardingButtonHeight);
}

int OnboardingView::wholeHeight()
{
    // The smallest height at which nothing scrolls: the page's block plus 34 above and 70 below.
    // layoutBody() then finds room for exactly the block.
    return kOnboardingDotsTop + kOnboardingDot + OnboardingPage::blockHeight() + kOnboardingFooterAbove
        + kOnboardingButtonHeight + kOnboardingFooterBelow;
}

void OnboardingView::layoutBody()
{
    const int top = kOnboardingDotsTop + kOnboardingDot;
    const int footer = kOnboardingFooterAbove + kOnboardingButtonHeight + kOnboardingFooterBelow;
    // Held at 0 for a view lower than the 104 that dots and footer need.
    const int room = std::max(0, height() - top - footer);
    m_body->setGeometry(0, top, width(), room);
    // Where the page's block does not fit, the page keeps its height and scrolls, its bar in the side margin.
    const int pageHeight = std::max(room, OnboardingPage::blockHeight());
    // With 50 too little height the inner widget is 50 taller than its room and gives up the bar's
    // width. The page's own width stays the same, so its text does not wrap anew when the bar
    // appears.
    const int bar = pageHeight > room ? m_body->verticalScrollBar()->sizeHint().width() : 0;
    m_body->widget()->resize(std::max(0, width() - bar), pageHeight);
    if (m_page)
        m_page->setGeometry(kOnboardingSideMargin, 0, std::max(0, width() - 2 * kOnboardingSideMargin), pageHeight);
}

void OnboardingView::resizeEvent(QResizeEvent*)
{
    // The event is not read, because showPage() calls this with a null one.
    layoutBody();
    layoutFooter();
}

void OnboardingView::showEvent(QShowEvent*)
{
    // Key access may have changed while the view was hidden and no poll ran.
    refreshPermissions();
    // Trust that cannot change while the program runs is read when its step shows, not on a timer.
    if (!m_services.trust.fixedWhileRunning())
        schedulePoll();
}

void OnboardingView::hideEvent(QHideEvent*)
{
    // A recording must not go on taking keys for a view that is out of sight.
    m_services.shortcuts.cancelRecording();
    if (m_poll)
        m_services.scheduler.cancel(m_poll);
    // Cleared so that the destructor or the next show does not cancel a task that is already gone.
    m_poll = 0;
}

void OnboardingView::schedulePoll()
{
    // Drops a pending poll first, so there is at most one.
    if (m_poll)
        m_services.scheduler.cancel(m_poll);
    m_poll = m_services.scheduler.after(std::chrono::seconds(1), this, [this] {
        // The task has fired, so its number is no longer valid. Clearing it comes before
        // refreshPermissions(), whose signals may lead to the view being hidden; the visibility
        // test then ends the polling.
        m_poll = 0;
        refreshPermissions();
        if (isVisible())
            schedulePoll();
    });
}

QWidget* OnboardingView::makeHotKeyCaps()
{
    return new OnboardingKeycaps(
        m_services.scheduler, m_services.shortcuts[ShortcutAction::open], OnboardingKeycaps::Size::large);
}

// Builds one of three contents: granted, with the direct-paste switch; waiting; or not yet asked.
// The choice is made once, so a change of state needs a new page.
QWidget* OnboardingView::makePermissionsVisual()
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(22);
    // The key-access row: what the X server offers, shown as a switch that follows it.
    layout->addWidget(new OnboardingSettingsRow(m_keysAllowed, column), 0, Qt::AlignHCenter);
    if (m_keysAllowed) {
        auto* paste = new VelmoSwitch(QStringLiteral("Paste into the app when I pick an item"), column);
        paste->setFont(ThemeFonts::system(13));
        paste->setChecked(m_pasteDirectly);
        // At least as wide as the 400 of the row above, and wider if the text needs it.
        paste->setFixedWidth(std::max(400, paste->sizeHint().width()));
        // Connected after setChecked(), so the starting value does not come back as a choice. The
        // choice is kept in the view and takes effect in complete().
        connect(paste, &QAbstractButton::toggled, this, [this](bool on) { m_pasteDirectly = on; });
        m_pasteSwitch = paste;
        layout->addWidget(paste, 0, Qt::AlignHCenter);
        layout->addWidget(onboardingLine(PlatformTexts::keyAccessGranted(), SettingsPalette::tertiary(), column));
    } else if (m_waitingForKeys) {
        layout->addWidget(onboardingLine(PlatformTexts::keyAccessWaiting(), SettingsPalette::secondary(), column));
    } else {
        layout->addWidget(onboardingLine(
            QStringLiteral("You can also do this later in Settings."), SettingsPalette::tertiary(), column));
    }
    layout->addStretch(1);
    column->setFixedWidth(420);
    column->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    return column;
}

// The widget comes back without a parent and is handed to the new OnboardingPage. Each call builds
// a fresh one from the services' current values.
QWidget* OnboardingView::makeVisual(OnboardingStep step)
{
    switch (step) {
    case OnboardingStep::welcome:
        return new OnboardingCards(m_services.scheduler);
    case OnboardingStep::shortcut:
        return new OnboardingShortcutVisual(m_services);
    case OnboardingStep::sequence:
        return new OnboardingSequenceDemo(
            m_services.scheduler, { QStringLiteral("Hi Sam,"), QStringLiteral("Here’s the deck from today:") });
    case OnboardingStep::permissions:
        return makePermissionsVisual();
    case OnboardingStep::preferences:
        return new OnboardingPreferencesVisual(m_services);
    case OnboardingStep::privacy:
        return new OnboardingPrivacyVisual(m_services);
    case OnboardingStep::ready: {
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(28);
        layout->addWidget(
            new OnboardingMascot(m_services.scheduler, MascotState::copied, std::chrono::milliseconds(350), column), 0,
            Qt::AlignHCenter);
        // Built on arrival at this step, so it shows the shortcut as the shortcut step left it.
        layout->addWidget(makeHotKeyCaps(), 0, Qt::AlignHCenter);
        layout->addStretch(1);
        return column;
    }
    default:
        return nullptr;
    }
}

} // namespace velmo
