/*
 * Builds a page of shortcut keycaps in two groups, with an error line above them and a button
 * below that restores the defaults or cancels a recording. Clicks go to the shortcut preferences,
 * and their signals for bindings, recording and errors all lead to refresh(), which sizes,
 * describes and colours the widgets from the current state. The keycaps and the button read the
 * preferences again as they paint, so text measured in refresh() and text drawn come from the same
 * helpers. A recording belongs to the page's time on screen and is cancelled when the page is
 * hidden or destroyed.
 */
#include "settings/ShortcutsPage.h"

#include "app/prefs/ShortcutPreferences.h"
#include "platform/PlatformTexts.h"
#include "settings/SettingsRows.h"
#include "settings/SettingsView.h"
#include "settings/SlidingRow.h"
#include "theme/Colors.h"
#include "theme/Motion.h"
#include "theme/SoftButton.h"
#include "theme/SymbolImages.h"
#include "theme/ThemeFonts.h"
#include "theme/ViewAppearance.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

namespace velmo {

namespace {
    const QColor kShortcutsOrange(255, 149, 0);
    constexpr qreal kShortcutsKeycapRadius = 7;
    // The page's changes of recording and of its error line move with this spring.
    const Motion::Spring kShortcutsSpring = Motion::springFromResponse(0.3, 0.85);

    // Gives the colour as text for a style sheet, resolved for the appearance of view. HexArgb
    // keeps the alpha part. The result is a fixed value and has to be made again when the
    // appearance changes.
    QString shortcutsColorName(const QWidget* view, const AdaptiveColor& color)
    {
        return ViewAppearance::resolved(view, color).name(QColor::HexArgb);
    }
} // namespace

// The groups are built before the first refresh(), since they fill the keycaps, headings and cards
// that refresh() goes through. The connections are made once every widget exists.
ShortcutsPage::ShortcutsPage(SettingsView& view, QWidget* parent)
    : QWidget(parent)
    , m_view(view)
{
    ShortcutPreferences& shortcuts = view.services().shortcuts;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);

    // 1. The last refusal, only while there is one.
    m_errorLine = new QWidget;
    auto* errorRow = new QHBoxLayout(m_errorLine);
    errorRow->setContentsMargins(0, 0, 0, 0);
    errorRow->setSpacing(6);
    m_errorIcon = new QLabel;
    // The icon and the error text share one fixed orange, so refresh() has no colour to renew for
    // either.
    const QImage icon = SymbolImages::symbolImage(
        QStringLiteral("exclamationmark.circle.fill"), 12, kShortcutsOrange, devicePixelRatioF());
    m_errorIcon->setPixmap(QPixmap::fromImage(icon));
    errorRow->addWidget(m_errorIcon, 0, Qt::AlignTop);
    m_errorText = new QLabel;
    m_errorText->setWordWrap(true);
    m_errorText->setFont(ThemeFonts::system(11.5));
    m_errorText->setStyleSheet(QStringLiteral("color: %1;").arg(kShortcutsOrange.name()));
    errorRow->addWidget(m_errorText, 1);
    // It comes down from the top edge fading in, 24 above the first group, and goes back up.
    auto* top = new QWidget;
    // The error row and the first group share this inner column with no spacing, because the
    // sliding row brings its own gap of 24. Placed straight in the outer column, an open error
    // line would get that column's spacing of 24 as well.
    auto* topColumn = new QVBoxLayout(top);
    topColumn->setContentsMargins(0, 0, 0, 0);
    topColumn->setSpacing(0);
    m_errorSlide = new SlidingRow(QStringLiteral("error"), m_errorLine, 24);
    m_errorSlide->setSpring(kShortcutsSpring);
    // Starts closed; the refresh() at the end of the constructor opens it if an error is already
    // there.
    m_errorSlide->open(false, false);
    topColumn->addWidget(m_errorSlide);

    // 2, 3. The two groups.
    topColumn->addWidget(group(systemWideTitle, { ShortcutAction::open }));
    column->addWidget(top);
    column->addWidget(group(inClipboardTitle,
        { ShortcutAction::search, ShortcutAction::previous, ShortcutAction::next, ShortcutAction::preview,
            ShortcutAction::copy, ShortcutAction::plainCopy, ShortcutAction::save, ShortcutAction::deleteItem }));

    // 4. Restore the defaults, or cancel the recording.
    auto* buttonLine = new QHBoxLayout;
    m_restore = new SoftButton;
    m_restore->setFont(ThemeFonts::system(12.5, QFont::Medium));
    m_restore->setCursor(Qt::PointingHandCursor);
    // The label is worked out at paint time, so the text follows the recording state and the
    // colour follows the appearance without being stored.
    m_restore->drawLabel = [this](QPainter& p, const QRectF& rect) {
        p.setFont(m_restore->font());
        p.setPen(ViewAppearance::resolved(m_restore, Colors::velmoAccentText()));
        p.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, restoreText());
    };
    // Tests the same condition as restoreText(), so the button does what its label says. Both must
    // change together.
    connect(m_restore, &QAbstractButton::clicked, this, [&shortcuts] {
        if (shortcuts.recording())
            shortcuts.cancelRecording();
        else
            shortcuts.restoreDefaults();
    });
    buttonLine->addWidget(m_restore);
    buttonLine->addStretch(1);
    column->addLayout(buttonLine);

    // 5. Small print.
    m_footnote = new QLabel(PlatformTexts::shortcutsFootnote());
    m_footnote->setWordWrap(true);
    m_footnote->setFont(ThemeFonts::system(11.5));
    column->addWidget(m_footnote);

    connect(&shortcuts, &ShortcutPreferences::bindingsChanged, this, &ShortcutsPage::refresh);
    connect(&shortcuts, &ShortcutPreferences::recordingChanged, this, &ShortcutsPage::refresh);
    connect(&shortcuts, &ShortcutPreferences::errorChanged, this, &ShortcutsPage::refresh);
    refresh();
}

bool ShortcutsPage::errorLineShown() const { return m_errorSlide->isOpen(); }

// The body runs while the members and child widgets still exist, so a change signal caused by the
// cancelling can still reach refresh(). The view and its services have to outlive the page.
ShortcutsPage::~ShortcutsPage()
{
    // A page that goes away takes its recording with it.
    m_view.services().shortcuts.cancelRecording();
}

// Returns a box without a parent, which the caller's layout takes over. The title is also the key
// under which the dividers are kept, so two groups with the same title would be counted together.
QWidget* ShortcutsPage::group(const QString& title, const QList<ShortcutAction>& actions)
{
    auto* box = new QWidget;
    auto* stack = new QVBoxLayout(box);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    auto* heading = new QLabel(title);
    heading->setFont(ThemeFonts::system(12, QFont::DemiBold));
    heading->setContentsMargins(2, 0, 0, 0);
    m_groupTitles.append(heading);
    stack->addWidget(heading);

    auto* card = new QFrame;
    // refresh() styles the card through this name. A rule for QFrame alone would also reach the
    // labels inside, since QLabel is a QFrame, and give them a border and background.
    card->setObjectName(QStringLiteral("shortcutsCard"));
    m_cards.append(card);
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(16, 4, 16, 4);
    rows->setSpacing(0);
    for (qsizetype i = 0; i < actions.size(); ++i) {
        const ShortcutAction action = actions.at(i);
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 8, 0, 8);
        line->setSpacing(8);
        auto* name = new QLabel(ShortcutActions::title(action));
        name->setFont(ThemeFonts::system(13));
        line->addWidget(name);
        line->addStretch(1);
        line->addWidget(makeKeycap(action));
        rows->addWidget(row);
        // Dividers stand between rows and not after the last one: eight actions get seven, a
        // single action gets none.
        if (i + 1 < actions.size()) {
            QFrame* divider = SettingsRows::divider();
            m_dividers[title].append(divider);
            rows->addWidget(divider);
        }
    }
    stack->addWidget(card);
    return box;
}

// Makes the button for one action and enters it in m_keycaps, through which refresh() finds it.
// Its size is left to refresh(), because it depends on the text shown.
SoftButton* ShortcutsPage::makeKeycap(ShortcutAction action)
{
    auto* keycap = new SoftButton;
    keycap->setFont(ThemeFonts::system(12, QFont::Medium));
    keycap->setCursor(Qt::PointingHandCursor);
    keycap->setToolTip(keycapTip);
    keycap->setAccessibleName(QStringLiteral("Change %1 shortcut").arg(ShortcutActions::title(action)));
    keycap->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // "look" goes from 0 (showing its binding) to 1 (recording): fill, border and text colour blend between the
    // two looks with the page's spring.
    keycap->setProperty("look", 0.0);
    // Each step of a spring on "look" changes a dynamic property, and the filter turns that into a
    // repaint.
    keycap->installEventFilter(this);
    keycap->drawLabel = [this, keycap, action](QPainter& p, const QRectF& rect) {
        // Two states are used side by side: recording switches the text and the dot at once, while
        // look moves the colours and the border gradually.
        const bool recording = m_view.services().shortcuts.recording() == action;
        // A spring can pass its target, and colour parts outside 0 to 1 would not make a valid
        // colour.
        const qreal look = std::clamp(keycap->property("look").toReal(), 0.0, 1.0);
        const auto blend = [look](QColor from, QColor to) {
            const auto mix = [look](float a, float b) { return a + (b - a) * float(look); };
            return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                mix(from.blueF(), to.blueF()), mix(from.alphaF(), to.alphaF()));
        };
        p.setRenderHint(QPainter::Antialiasing);
        // The line grows from 0.5 to 1 wide. Insetting the face by half of that, 0.25 up to 0.5,
        // keeps the outer edge of the line on the keycap's edge.
        const qreal border = 0.5 + 0.5 * look;
        const QRectF face = rect.adjusted(border / 2, border / 2, -border / 2, -border / 2);
        QColor accentEdge = Colors::velmoBlue();
        accentEdge.setAlphaF(0.6f);
        p.setPen(QPen(blend(ViewAppearance::resolved(keycap, Colors::velmoLine()), accentEdge), border));
        p.setBrush(blend(ViewAppearance::resolved(keycap, Colors::velmoWash()),
            ViewAppearance::resolved(keycap, Colors::velmoAccentSoft())));
        p.drawRoundedRect(face, kShortcutsKeycapRadius, kShortcutsKeycapRadius);
        const QString text = keycapText(action);
        const QFontMetricsF metrics(keycap->font());
        // The dot is 6 wide with a gap of 6, the same 12 that refresh() adds to the keycap's
        // width. Dot and text are centred as one block: for text 60 wide in a keycap 88 wide, the
        // block is 72 wide, the dot starts at 8 and the text at 20.
        const qreal dot = recording ? 6 + 6 : 0;
        const qreal width = dot + metrics.horizontalAdvance(text);
        qreal x = rect.center().x() - width / 2;
        if (recording) {
            p.setPen(Qt::NoPen);
            p.setBrush(Colors::systemRed());
            p.drawEllipse(QRectF(x, rect.center().y() - 3, 6, 6));
            x += dot;
        }
        p.setFont(keycap->font());
        p.setPen(blend(ViewAppearance::resolved(keycap, Colors::velmoInk()),
            ViewAppearance::resolved(keycap, Colors::velmoAccentText())));
        // The extra 1 is slack, so that rounding does not cut the last letter.
        p.drawText(QRectF(x, rect.top(), width - dot + 1, rect.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
    };
    connect(keycap, &QAbstractButton::clicked, this,
        [this, action] { m_view.services().shortcuts.beginRecording(action); });
    // An action may appear in one group only. A second keycap for it would replace this entry, and
    // the first would no longer be refreshed.
    m_keycaps.insert(action, keycap);
    return keycap;
}

// Used both for measuring in refresh() and for painting, so the keycap is sized for the text it
// draws.
QString ShortcutsPage::keycapText(ShortcutAction action) const
{
    const ShortcutPreferences& shortcuts = m_view.services().shortcuts;
    return shortcuts.recording() == action ? recordingText : shortcuts[action].display();
}

QString ShortcutsPage::restoreText() const
{
    return m_view.services().shortcuts.recording() ? QStringLiteral("Cancel Recording")
                                                   : QStringLiteral("Restore Defaults");
}

// value() gives an empty list for an unknown title, so the count is then 0 and no entry is added
// to the map.
int ShortcutsPage::dividerCount(const QString& groupTitle) const { return int(m_dividers.value(groupTitle).size()); }

// Safe to repeat: calling it again with nothing changed gives the same sizes and texts and starts
// no new spring.
void ShortcutsPage::refresh()
{
    const ShortcutPreferences& shortcuts = m_view.services().shortcuts;
    for (auto it = m_keycaps.begin(); it != m_keycaps.end(); ++it) {
        SoftButton* keycap = it.value();
        const QString text = keycapText(it.key());
        const bool recording = shortcuts.recording() == it.key();
        keycap->setAccessibleDescription(recording ? QStringLiteral("Recording") : text);
        const QFontMetricsF metrics(keycap->font());
        // Adds 16 for the sides and 12 for the dot, then rounds up. Text 70.4 wide gives 87 at
        // rest, which the minimum raises to 88, and 99 while recording.
        const int width = int(std::ceil(metrics.horizontalAdvance(text) + (recording ? 12 : 0) + 16));
        keycap->setFixedSize(std::max(88, width), 26);
        // The look moves towards the new state with the page's spring (at once under Reduce Motion).
        const qreal look = recording ? 1.0 : 0.0;
        // The target is remembered apart from "look", which is somewhere in between during a move.
        // If an error signal arrives while a keycap is still moving to 1, the target already
        // equals 1 and the spring is not started again. A hidden page, as in the constructor,
        // takes the final look at once.
        const QVariant target = keycap->property("lookTarget");
        if (!isVisible())
            keycap->setProperty("look", look);
        else if (!target.isValid() || target.toReal() != look)
            Motion::spring(keycap, "look", look, kShortcutsSpring);
        keycap->setProperty("lookTarget", look);
        keycap->update();
    }
    const QFontMetricsF restoreMetrics(m_restore->font());
    // The two labels differ in width, so the button is measured again each time the recording
    // starts or stops. The 2 leaves room for rounding.
    m_restore->setFixedSize(int(std::ceil(restoreMetrics.horizontalAdvance(restoreText()))) + 2, 24);
    m_restore->setAccessibleName(restoreText());
    m_restore->update();

    const bool hasError = !shortcuts.error().isEmpty();
    m_errorText->setText(shortcuts.error());
    m_errorSlide->open(hasError, isVisible());

    // Headings, footnote and cards get their colours from style sheets, which do not follow the
    // appearance by themselves. The keycaps need nothing here because they resolve their colours
    // while painting.
    const QString secondary = shortcutsColorName(this, Colors::velmoSecondary());
    for (QLabel* title : m_groupTitles)
        title->setStyleSheet(QStringLiteral("color: %1;").arg(secondary));
    m_footnote->setStyleSheet(QStringLiteral("color: %1;").arg(shortcutsColorName(this, Colors::velmoTertiary())));
    const QString cardStyle
        = QStringLiteral("QFrame#shortcutsCard { background: %1; border: 1px solid %2; "
                         "border-radius: 12px; }")
              .arg(shortcutsColorName(this, Colors::velmoCard()), shortcutsColorName(this, Colors::velmoCardLine()));
    for (QWidget* card : m_cards)
        card->setStyleSheet(cardStyle);
}

// The page installs this filter on keycaps alone, so the cast is enough to find one. Returning the
// base class's answer lets the event go on to the keycap.
bool ShortcutsPage::eventFilter(QObject* watched, QEvent* event)
{
    // A keycap's look moving: it draws again.
    if (event->type() == QEvent::DynamicPropertyChange)
        if (auto* keycap = qobject_cast<SoftButton*>(watched))
            keycap->update();
    return QWidget::eventFilter(watched, event);
}

// This covers a page that is kept but no longer shown; the destructor covers one that is removed
// while a recording is running.
void ShortcutsPage::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Another section was chosen or the window closed: the recording ends with the page's time on screen.
    m_view.services().shortcuts.cancelRecording();
}

// A palette change is the sign that the appearance may have changed. refresh() then writes the
// style sheets again, which would otherwise keep the old colours.
void ShortcutsPage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        refresh();
}

} // namespace velmo
