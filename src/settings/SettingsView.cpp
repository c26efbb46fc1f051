/*
 * Builds the settings window from a sidebar, a hairline and a scroll area holding one section's
 * page at a time, and keeps the state those pages share. A pressed sidebar row reaches
 * showSection, which pictures the old page, has buildPage replace it and lets the new one rise in.
 * Setters store or apply a change and emit stateChanged, which refreshes the General or
 * Notifications page if it is the one shown. A new look goes through buildPage again, because
 * colours are resolved while building. Showing the view starts a permission check that renews
 * itself until the view is hidden or destroyed.
 */
#include "settings/SettingsView.h"

#include "app/model/CaptureSwitch.h"
#include "app/model/ItemEdits.h"
#include "app/model/StoreMaintenance.h"
#include "app/model/TextShortcuts.h"
#include "app/prefs/Preferences.h"
#include "app/prefs/ShortcutPreferences.h"
#include "platform/AccessibilityTrust.h"
#include "platform/FutureReply.h"
#include "platform/PlatformTexts.h"
#include "platform/SettingsStore.h"
#include "settings/AboutPage.h"
#include "settings/GeneralPage.h"
#include "settings/IntelligencePage.h"
#include "settings/NotificationsPage.h"
#include "settings/PrivacyPage.h"
#include "settings/RulesPage.h"
#include "settings/ScreenshotsPage.h"
#include "settings/SettingsSidebar.h"
#include "settings/ShelfPage.h"
#include "settings/ShortcutsPage.h"
#include "settings/SnippetsPage.h"
#include "theme/Colors.h"
#include "theme/Motion.h"
#include "theme/SettingsPalette.h"
#include "theme/SymbolImages.h"
#include "theme/ThemeFonts.h"
#include "theme/VelmoTheme.h"
#include "theme/ViewAppearance.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace velmo {

namespace {
    const QString kSettingsAppearanceKey = QStringLiteral("appearance");
    const QString kSettingsLightGlassKey = QStringLiteral("lightGlass");
    // How far below its place a new page starts.
    constexpr qreal kSettingsPageRise = 8;
} // namespace

// The order matters: the login and trust states are read first, then the widgets are made and the
// signals connected, and buildPage runs last because it colours the header, the hairline and the
// failure label and inserts the page into m_column.
SettingsView::SettingsView(Services services, SettingsSection section, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_section(section)
{
    setWindowTitle(QStringLiteral("Velmo Settings"));
    // Optional services have fallbacks: without a login query the switch starts off, and without a
    // trust service key access counts as granted.
    m_loginEnabled = m_services.loginItemEnabled ? m_services.loginItemEnabled() : false;
    m_accessibilityTrusted = m_services.trust ? m_services.trust->isTrusted() : true;

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_sidebar = new SettingsSidebar(section, versionText(m_services.demo));
    connect(m_sidebar, &SettingsSidebar::chosen, this, &SettingsView::showSection);
    row->addWidget(m_sidebar);
    auto* line = new QWidget;
    line->setFixedWidth(1);
    // buildPage finds the hairline by this name to colour it. A plain QWidget paints a style sheet
    // background only with WA_StyledBackground set.
    line->setObjectName(QStringLiteral("settingsHairline"));
    line->setAttribute(Qt::WA_StyledBackground);
    row->addWidget(line);

    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The page's controls take the keyboard, not the area around them (an unnamed stop before each page);
    // the area still scrolls to the control that has it.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // The content takes the viewport's width, so long texts wrap instead of running out sideways,
    // where no scroll bar would reach them.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    m_column = new QVBoxLayout(content);
    // setPageRise sets these same margins again with the rise added to the top 40, so the two
    // places must change together.
    m_column->setContentsMargins(30, 40, 30, 30);
    m_column->setSpacing(14);
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    m_headerIcon = new QLabel;
    m_headerTitle = new QLabel;
    QFont titleFont = ThemeFonts::system(22, QFont::DemiBold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.3);
    m_headerTitle->setFont(titleFont);
    header->addWidget(m_headerIcon);
    header->addWidget(m_headerTitle);
    header->addStretch(1);
    m_column->addLayout(header);
    // The column now holds the header at index 0, this gap at 1 and the stretch at 2. buildPage
    // inserts the page at 2, which pushes the stretch below it and keeps short pages at the top.
    m_column->addSpacing(6);
    m_column->addStretch(1);
    m_scroll->setWidget(content);
    // Above the page, in view however far it is scrolled, while it holds: a change the settings file did not
    // take.
    auto* pageSide = new QVBoxLayout;
    pageSide->setContentsMargins(0, 0, 0, 0);
    pageSide->setSpacing(0);
    m_saveFailure = new QLabel;
    m_saveFailure->setObjectName(QStringLiteral("settingsSaveFailure"));
    m_saveFailure->setWordWrap(true);
    m_saveFailure->setFont(ThemeFonts::system(12.5, QFont::Medium));
    m_saveFailure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_saveFailure->setContentsMargins(30, 16, 30, 0);
    m_saveFailure->hide();
    pageSide->addWidget(m_saveFailure);
    pageSide->addWidget(m_scroll, 1);
    row->addLayout(pageSide, 1);

    // Only the width is taken from here: it is windowWidth whether or not a screen is known. The
    // minimum height depends on the screen and is not set on the view.
    const WindowSizes sizes = windowSizes(std::nullopt);
    setMinimumWidth(sizes.minimum.width());

    // Each accessor gives null unless its page is the one shown, so at most one of the two
    // refreshes runs.
    auto refreshPages = [this] {
        if (auto* general = generalPage())
            general->refresh();
        if (auto* notifications = notificationsPage())
            notifications->refresh();
    };
    connect(this, &SettingsView::stateChanged, this, refreshPages);
    connect(&m_services.prefs, &Preferences::changed, this, refreshPages);
    connect(&m_services.capture, &CaptureSwitch::capturingChanged, this, refreshPages);
    connect(&m_services.maintenance, &StoreMaintenance::retentionDaysChanged, this, refreshPages);
    connect(&m_services.shortcuts, &ShortcutPreferences::bindingsChanged, this, refreshPages);
    connect(&m_services.defaults, &SettingsStore::writeFailed, this, [this](const QString&, const QString& reason) {
        // Told where the change was made: the window the user works in.
        if (isVisible())
            setSaveFailure(reason);
    });
    connect(&m_services.defaults, &SettingsStore::written, this, [this] { setSaveFailure(QString()); });
    // The pages are refreshed after the rebuild, so the refresh reaches the new page and not the
    // one about to be deleted. The update repaints the canvas behind them.
    connect(&VelmoTheme::shared(), &VelmoTheme::appearanceChanged, this, [this, refreshPages] {
        update();
        buildPage();
        refreshPages();
    });
    buildPage();
}

// Qt deletes child widgets in the base class's destructor, when m_services is already destroyed.
// Deleting the scroll area here, with the pages inside it, lets them still use the services.
SettingsView::~SettingsView()
{
    // A waiting re-check would call back into this view, so it is taken off the scheduler first.
    if (m_recheckTask)
        m_services.scheduler.cancel(m_recheckTask);
    // The pages (those still waiting for deletion too) reach the services as they go: they go first.
    delete m_scroll;
}

// With neither version nor build the line reads "Velmo 0.1 (1)"; a demo with version "1.2" and no
// build gives "Velmo Preview 1.2 (1)".
QString SettingsView::versionText(bool demo, const std::optional<QString>& version, const std::optional<QString>& build)
{
    return (demo ? QStringLiteral("Velmo Preview") : QStringLiteral("Velmo")) + QLatin1Char(' ')
        + version.value_or(QStringLiteral("0.1")) + QStringLiteral(" (") + build.value_or(QStringLiteral("1"))
        + QLatin1Char(')');
}

QString SettingsView::versionText(bool demo)
{
#ifdef VELMO_VERSION
    // VELMO_VERSION must expand to a string literal, or QStringLiteral does not compile. The build
    // is not known here, so the line ends in "(1)".
    return versionText(demo, QStringLiteral(VELMO_VERSION), std::nullopt);
#else
    return versionText(demo, std::nullopt, std::nullopt);
#endif
}

SettingsView::WindowSizes SettingsView::windowSizes(const std::optional<QRect>& visibleArea)
{
    // The window leaves 60 of the screen's height free and is at most 620 high. An area 900 high
    // gives 620 with a minimum of 480; one 500 high gives 440 for both, because the minimum is
    // capped by the height and so cannot exceed it.
    const int height = visibleArea ? std::min(visibleArea->height() - 60, 620) : 620;
    const int minimum = visibleArea ? std::min(height, 480) : 480;
    return { QSize(windowWidth, height), QSize(windowWidth, minimum) };
}

std::optional<QRect> SettingsView::screenInUse(
    const QList<QRect>& visibleAreas, const std::optional<QRect>& activeWindow, const QPoint& pointer)
{
    if (visibleAreas.isEmpty())
        return std::nullopt;
    const auto holding = [&](const QPoint& point) -> std::optional<QRect> {
        for (const QRect& area : visibleAreas)
            if (area.contains(point))
                return area;
        return std::nullopt;
    };
    // An active window whose middle lies on none of the areas, such as one dragged partly off
    // screen, does not decide: the pointer is tried next.
    if (activeWindow && activeWindow->isValid())
        if (const auto area = holding(activeWindow->center()))
            return area;
    if (const auto area = holding(pointer))
        return area;
    return visibleAreas.first();
}

QRect SettingsView::centredFrame(const QSize& size, const QRect& visibleArea)
{
    // The size is cut down before centring, so a frame larger than the area fills it exactly. A
    // 780 x 620 frame in an area of 1280 x 700 at the origin lands at (250, 40).
    QRect frame(QPoint(), size.boundedTo(visibleArea.size()));
    frame.moveCenter(visibleArea.center());
    return frame;
}

QLabel* SettingsView::footnote(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(ThemeFonts::system(12));
    label->setContentsMargins(4, 2, 4, 0);
    return label;
}

// This and the accessors below give null while another section is shown. The pointer lasts only
// until the next buildPage, which a look change also triggers, so fetch it again instead of
// keeping it.
GeneralPage* SettingsView::generalPage() const { return qobject_cast<GeneralPage*>(m_page); }

NotificationsPage* SettingsView::notificationsPage() const { return qobject_cast<NotificationsPage*>(m_page); }

IntelligencePage* SettingsView::intelligencePage() const { return qobject_cast<IntelligencePage*>(m_page); }

ShortcutsPage* SettingsView::shortcutsPage() const { return qobject_cast<ShortcutsPage*>(m_page); }

PrivacyPage* SettingsView::privacyPage() const { return qobject_cast<PrivacyPage*>(m_page); }

AboutPage* SettingsView::aboutPage() const { return qobject_cast<AboutPage*>(m_page); }

// The picture has to be taken before buildPage, while the old page is still in place and at its
// scroll position. Choosing the section already shown does nothing, so its page keeps its state.
void SettingsView::showSection(SettingsSection section)
{
    if (section == m_section)
        return;
    const bool moves = !VelmoTheme::reduceMotion() && isVisible();
    // The old header and page, as a picture that fades and sinks 8 while the new ones come in.
    if (moves)
        leavingPicture();
    m_section = section;
    m_sidebar->setSelected(section);
    buildPage();
    // A new page starts at its top, wherever the last one was scrolled to.
    m_scroll->verticalScrollBar()->setValue(0);
    // The new header and page fade in rising 8 into place; under Reduce Motion they are simply there.
    if (moves) {
        // The page is put at its lowest, fully transparent place before the spring starts, so it
        // does not flash in its final place first. The spring drives the pageRise property by
        // name, so the name must match the Q_PROPERTY.
        setPageRise(kSettingsPageRise);
        Motion::spring(this, "pageRise", 0.0, Motion::smooth());
    }
}

// Position and opacity both follow from the rise: 8 gives a top margin of 48 and opacity 0, 4
// gives 44 and 0.5, and 0 gives 40 with no effect at all.
void SettingsView::setPageRise(qreal rise)
{
    m_pageRise = rise;
    m_column->setContentsMargins(30, 40 + qRound(rise), 30, 30);
    // Header and page fade in as they rise. In place they draw plainly: an opacity effect left on them would
    // be scrolled as a stale picture.
    QWidget* content = m_scroll->widget();
    // A value below 0, as from a spring that overshoots, ends here too: the margin dips under 40
    // for a moment, but the page stays opaque.
    if (rise <= 0) {
        // Setting null also deletes the installed effect, which the widget owns. The next rise
        // therefore makes a new one, and the steps in between reuse it.
        content->setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(content->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(content);
        content->setGraphicsEffect(effect);
    }
    // The clamp keeps the opacity within 0 to 1 for a rise above kSettingsPageRise, where the
    // formula would go negative.
    effect->setOpacity(std::clamp(1 - rise / kSettingsPageRise, 0.0, 1.0));
}

// The picture is a child of the viewport, not of the content, so rebuilding or scrolling the page
// does not move it. It deletes itself when its motion ends.
QLabel* SettingsView::leavingPicture() const
{
    QWidget* viewport = m_scroll->viewport();
    // A picture still leaving from a quick change before goes at once.
    delete viewport->findChild<QLabel*>(QStringLiteral("settingsLeavingPage"), Qt::FindDirectChildrenOnly);
    auto* picture = new QLabel(viewport);
    picture->setObjectName(QStringLiteral("settingsLeavingPage"));
    // Clicks during the fade pass through to the new page underneath.
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Only the part in view is grabbed: scrolled down by 300, the rectangle starts at 300 in the
    // content and is as large as the viewport.
    picture->setPixmap(
        m_scroll->widget()->grab(QRect(QPoint(0, m_scroll->verticalScrollBar()->value()), viewport->size())));
    picture->setGeometry(viewport->rect());
    picture->show();
    picture->raise();
    Motion::spring(picture, "pos", QPoint(0, int(kSettingsPageRise)), Motion::smooth());
    Motion::fade(picture, 0, Motion::settlingDuration(Motion::smooth()));
    // The duration in seconds is rounded up to whole milliseconds, so the picture is not removed
    // before its fade ends. With the picture as context, the timer is dropped if a quick change
    // deletes the picture first.
    QTimer::singleShot(
        int(std::ceil(Motion::settlingDuration(Motion::smooth()) * 1000)), picture, &QObject::deleteLater);
    return picture;
}

// Also runs for an unchanged section when the look changes: icon, title, hairline, page and
// palettes are all given their colours again here.
void SettingsView::buildPage()
{
    const QColor accent = SettingsPalette::accent();
    const QImage icon = SymbolImages::symbolImage(SettingsSections::symbol(m_section), 19, accent, devicePixelRatioF());
    m_headerIcon->setPixmap(QPixmap::fromImage(icon));
    m_headerTitle->setText(SettingsSections::title(m_section));
    const QColor ink = ViewAppearance::resolved(this, SettingsPalette::ink());
    m_headerTitle->setStyleSheet(QStringLiteral("color: %1;").arg(ink.name(QColor::HexArgb)));
    // The result is used without a null check, so the constructor must have made the hairline
    // under this name before the first call.
    findChild<QWidget*>(QStringLiteral("settingsHairline"))
        ->setStyleSheet(QStringLiteral("background: %1;")
                            .arg(ViewAppearance::resolved(this, SettingsPalette::line()).name(QColor::HexArgb)));
    // A page built anew for a new look keeps the keyboard where it was: on the same control of the new page.
    const auto keyboardControls = [](const QWidget* page) {
        QList<QWidget*> controls = page->findChildren<QWidget*>();
        controls.removeIf([](const QWidget* control) { return control->focusPolicy() == Qt::NoFocus; });
        return controls;
    };
    // -1 means there is no focus to restore. m_pageSection still names the old page's section
    // here, so a switch to another section leaves it at -1. Focus on the third control gives 2,
    // which relies on both builds creating their controls in the same order.
    qsizetype keyboardAt = -1;
    if (m_page && m_pageSection == m_section && m_page->isAncestorOf(focusWidget()))
        keyboardAt = keyboardControls(m_page).indexOf(focusWidget());
    if (m_page) {
        // Deletion is deferred because a control on this very page may have set off the rebuild,
        // as when a new appearance is chosen, and its handler is still running. Hiding keeps the
        // old page from showing until then.
        m_column->removeWidget(m_page);
        m_page->deleteLater();
        m_page->hide();
        m_page = nullptr;
    }
    m_pageSection = m_section;
    // A page is made without a parent and gets this view to reach the services and shared states;
    // insertWidget below then makes it a child of the content, which owns it.
    switch (m_section) {
    case SettingsSection::general:
        m_page = new GeneralPage(*this);
        break;
    case SettingsSection::notifications:
        m_page = new NotificationsPage(*this);
        break;
    case SettingsSection::shelf:
        m_page = new ShelfPage(*this);
        break;
    case SettingsSection::screenshots:
        m_page = new ScreenshotsPage(*this);
        break;
    case SettingsSection::snippets:
        m_page = new SnippetsPage(*this);
        break;
    case SettingsSection::rules:
        m_page = new RulesPage(*this);
        break;
    case SettingsSection::intelligence:
        m_page = new IntelligencePage(*this);
        break;
    case SettingsSection::shortcuts:
        m_page = new ShortcutsPage(*this);
        break;
    case SettingsSection::privacy:
        m_page = new PrivacyPage(*this);
        break;
    case SettingsSection::about:
        m_page = new AboutPage(*this);
        break;
    default:
        // The pages of the other sections come later: their header stands alone until then.
        break;
    }
    if (m_page) {
        m_column->insertWidget(2, m_page);
        // The new page may have fewer focusable controls than the old one, so the index is checked
        // against its own list.
        if (const QList<QWidget*> controls = keyboardControls(m_page); keyboardAt >= 0 && keyboardAt < controls.size())
            controls.at(keyboardAt)->setFocus(Qt::OtherFocusReason);
    }
    // Plain Qt texts inside the pages follow the look.
    QPalette palette = VelmoTheme::paletteFor(VelmoTheme::night(), ViewAppearance::isDarkAppearance(this));
    palette.setColor(QPalette::WindowText, ink);
    palette.setColor(QPalette::Text, ink);
    m_scroll->widget()->setPalette(palette);
    // The failure sentence in red that reads on the canvas: the system's red is too light on a light one.
    static const AdaptiveColor failureRed = adaptive(QColor::fromRgbF(0.75f, 0.1f, 0.1f), Colors::systemRed());
    // The content has already taken its copy of the palette, so this red reaches only the failure
    // label, which lies outside the scroll area.
    palette.setColor(QPalette::WindowText, ViewAppearance::resolved(this, failureRed));
    m_saveFailure->setPalette(palette);
}

QString SettingsView::appearance() const
{
    return m_services.defaults.stringValue(kSettingsAppearanceKey).value_or(QStringLiteral("system"));
}

void SettingsView::setAppearance(const QString& value)
{
    // A look that could not be stored is not applied: the tiles show the stored one again.
    if (m_services.defaults.setValue(kSettingsAppearanceKey, value))
        VelmoTheme::apply(value);
    // Emitted after a failed write too, so that the page reads the stored value again and drops
    // the choice that was not kept.
    Q_EMIT stateChanged();
}

QString SettingsView::lightGlass() const
{
    return m_services.defaults.stringValue(kSettingsLightGlassKey).value_or(QStringLiteral("clear"));
}

void SettingsView::setLightGlass(const QString& value)
{
    // The glass is stored before the look is applied. There is no separate call for it: the
    // current appearance is applied once more.
    if (m_services.defaults.setValue(kSettingsLightGlassKey, value))
        VelmoTheme::apply(appearance());
    Q_EMIT stateChanged();
}

// An empty reason clears and hides the sentence. An unchanged text returns early, so repeated
// successful writes, which all arrive here with an empty reason, touch nothing.
void SettingsView::setSaveFailure(const QString& reason)
{
    const QString text = reason.isEmpty() ? QString() : QStringLiteral("Your change was not saved. ") + reason;
    if (m_saveFailure->text() == text)
        return;
    m_saveFailure->setText(text);
    m_saveFailure->setAccessibleName(text);
    m_saveFailure->setVisible(!text.isEmpty());
}

// The wanted state is taken over first and corrected only after a failure. Without a service to
// write the entry, the switch simply stays where it was put.
void SettingsView::changeLogin(bool wanted)
{
    m_loginEnabled = wanted;
    if (!m_services.setLoginItem) {
        Q_EMIT stateChanged();
        return;
    }
    const auto result = m_services.setLoginItem(wanted);
    if (result) {
        // A success can carry a notice, which is shown through the same string as an error.
        // Without one the string becomes empty, which clears an earlier failure.
        m_loginError = result->value_or(QString());
    } else {
        m_loginError = result.error();
        // The switch shows the entry as it really is when the change did not take.
        const bool real = m_services.loginItemEnabled ? m_services.loginItemEnabled() : !wanted;
        // When the entry cannot be queried, a failed change counts as not made, so the switch goes
        // back. If the entry already is as wanted despite the error, the switch stays and only the
        // error is shown.
        if (real != wanted)
            m_loginEnabled = real;
    }
    Q_EMIT stateChanged();
}

void SettingsView::setNotificationsAllowed(bool allowed)
{
    if (allowed == m_notificationsAllowed)
        return;
    m_notificationsAllowed = allowed;
    // A grant makes the explanation obsolete. Losing the permission adds none; only
    // requestNotifications writes it.
    if (allowed)
        m_notificationsExplanation.clear();
    Q_EMIT stateChanged();
}

void SettingsView::requestNotifications()
{
    if (m_requestingNotifications || !m_services.notificationStatus)
        return;
    // Set before asking and cleared only by the answer, so further presses in between return above
    // and a single request is under way.
    m_requestingNotifications = true;
    whenSettled(m_services.notificationStatus(), this, [this](bool answered) {
        m_requestingNotifications = false;
        if (answered) {
            setNotificationsAllowed(true);
            return;
        }
        // No server answers: nothing can be granted from here, so the page explains what is missing.
        m_notificationsExplanation = PlatformTexts::notificationsNoServer();
        Q_EMIT stateChanged();
    });
}

// The new value is stored before either signal goes out, so a listener that calls
// accessibilityTrusted() gets the current answer. An unchanged state emits nothing, which keeps
// the periodic check from refreshing pages needlessly.
void SettingsView::refreshAccessibilityTrusted()
{
    const bool trusted = m_services.trust ? m_services.trust->isTrusted() : true;
    if (trusted == m_accessibilityTrusted)
        return;
    m_accessibilityTrusted = trusted;
    Q_EMIT accessibilityTrustedChanged(trusted);
    Q_EMIT stateChanged();
}

void SettingsView::requestAccessibility()
{
    // Asking for trust explains only once per run; the notices' button explains each time it is pressed.
    if (m_services.explainKeyAccess && !m_accessibilityTrusted)
        m_services.explainKeyAccess();
    else if (m_services.trust)
        m_services.trust->requestTrust();
    // Looks again right away, so a grant that took effect during the request shows without waiting
    // for the next re-check.
    refreshAccessibilityTrusted();
}

// The trust is read at once, while the notification answer arrives later through the future.
// Unlike requestNotifications, a "no" here only updates the state and explains nothing.
void SettingsView::recheck()
{
    refreshAccessibilityTrusted();
    m_services.textShortcuts.updateExpander();
    if (!m_services.notificationStatus)
        return;
    whenSettled(m_services.notificationStatus(), this, [this](bool answered) { setNotificationsAllowed(answered); });
}

void SettingsView::scheduleRecheck()
{
    // The task runs once and schedules its successor after the check. Its id is zeroed first
    // because it has already fired; a non-zero id means that a task is waiting and can be
    // cancelled.
    m_recheckTask = m_services.scheduler.after(permissionRecheck, this, [this] {
        m_recheckTask = 0;
        recheck();
        scheduleRecheck();
    });
}

void SettingsView::keyPressEvent(QKeyEvent* event)
{
    // The keypad flag is ignored, but Shift, Ctrl or another modifier with Escape does not close
    // the window.
    const bool escape = event->key() == Qt::Key_Escape && !(event->modifiers() & ~Qt::KeypadModifier);
    if ((escape || event->matches(QKeySequence::Close)) && !m_services.shortcuts.recording()) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The permissions are looked at once when the window shows, then every 1.5 s while it stays shown.
    if (!m_recheckTask) {
        recheck();
        scheduleRecheck();
    }
}

// Zeroing the id as well as cancelling lets the next showEvent see that no check is waiting and
// start again.
void SettingsView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    setSaveFailure(QString());
    if (m_recheckTask) {
        m_services.scheduler.cancel(m_recheckTask);
        m_recheckTask = 0;
    }
}

void SettingsView::confirmErase()
{
    // The box deletes itself on closing and the QPointer then turns null, so a second request is
    // ignored only while the first box exists.
    if (m_eraseConfirmation)
        return;
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Velmo"),
        QStringLiteral("Erase your clipboard history?"), QMessageBox::NoButton, this);
    box->setInformativeText(
        QStringLiteral("Saved items and pinboards are kept. Everything else is permanently removed from Velmo."));
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPushButton* erase = box->addButton(QStringLiteral("Erase History"), QMessageBox::DestructiveRole);
    // Return must never erase: it takes Cancel, as Escape does.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // open() returns at once instead of waiting, so the choice arrives through this signal.
    // Erasing happens only for this exact button; Cancel and Escape just close the box.
    connect(box, &QMessageBox::buttonClicked, this, [this, erase](QAbstractButton* chosen) {
        if (chosen == erase)
            m_services.edits.eraseHistory();
    });
    m_eraseConfirmation = box;
    box->open();
}

// The canvas colour is resolved at each paint, so a look change needs only update() here.
void SettingsView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ViewAppearance::resolved(this, SettingsPalette::canvas()));
}

} // namespace velmo
