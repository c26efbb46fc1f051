/*
 * Connects the open shortcut and the shelf edge to the widgets that show and change them. Clicks
 * write to the services and leave the widgets alone; the services' change signals then lead to
 * refresh(), which reads everything again. That keeps one path for a change made here and for one
 * made elsewhere. Because refresh() sets the whole state each time, several signals for one change
 * do no harm.
 */
#include "onboarding/OnboardingShortcutVisual.h"

#include "app/prefs/Preferences.h"
#include "app/prefs/ShortcutAction.h"
#include "app/prefs/ShortcutPreferences.h"
#include "onboarding/OnboardingEdgeTile.h"
#include "onboarding/OnboardingKeycaps.h"
#include "onboarding/QuietButton.h"
#include "theme/ChoiceGroup.h"
#include "theme/Colors.h"
#include "theme/SettingsPalette.h"
#include "theme/ThemeFonts.h"
#include "theme/ViewAppearance.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velmo {

// The services are moved into the member first, and the initialisers after it read m_services, as
// the parameter is already moved from. This relies on m_services being declared before the
// widgets.
OnboardingShortcutVisual::OnboardingShortcutVisual(OnboardingServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_keycaps(new OnboardingKeycaps(
          m_services.scheduler, m_services.shortcuts[ShortcutAction::open], OnboardingKeycaps::Size::large, this))
    , m_prompt(new QLabel(QStringLiteral("Press your new shortcut…"), this))
    , m_record(new QuietButton(QStringLiteral("Change Shortcut"), true, this))
    , m_error(new QLabel(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The shortcut area, 58 high, holds the keycaps or the recording prompt.
    auto* area = new QWidget(this);
    // A fixed height keeps the button and the lines below it in place when the keycaps give way to
    // the prompt.
    area->setFixedHeight(58);
    auto* areaLayout = new QHBoxLayout(area);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    areaLayout->addWidget(m_keycaps, 0, Qt::AlignCenter);
    areaLayout->addWidget(m_prompt, 0, Qt::AlignCenter);
    m_keycaps->setParent(area);
    m_prompt->setParent(area);
    m_prompt->setFont(ThemeFonts::system(15, QFont::DemiBold));
    column->addWidget(area);
    column->addSpacing(10);
    column->addWidget(m_record, 0, Qt::AlignHCenter);
    m_error->setFont(ThemeFonts::system(12));
    m_error->setWordWrap(true);
    m_error->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_error->setMaximumWidth(400);
    column->addWidget(m_error, 0, Qt::AlignHCenter);
    // This stretch takes the spare height, so the tiles sit at the bottom and an appearing error
    // line uses up free room first.
    column->addStretch(1);
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    row->addStretch(1);
    for (ShelfEdge edge : ShelfEdges::allCases) {
        auto* tile = new OnboardingEdgeTile(edge, this);
        // The edge is captured by value because the loop variable is gone when the click comes.
        // The tile is not marked here; refresh() does that from the stored edge.
        connect(tile, &QAbstractButton::clicked, this, [this, edge] { m_services.prefs.shelf().setShelfEdge(edge); });
        m_tiles << tile;
        row->addWidget(tile);
    }
    row->addStretch(1);
    column->addLayout(row);
    // The tiles are one choice: Tab comes in on the chosen edge, the arrows move among them, Space chooses; Return
    // is the guide's, and goes on.
    m_tileChoice = new ChoiceGroup(
        QList<QAbstractButton*>(m_tiles.cbegin(), m_tiles.cend()),
        [](const QAbstractButton* tile) { return static_cast<const OnboardingEdgeTile*>(tile)->selected(); }, this);
    m_tileChoice->setReturnChooses(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    connect(m_record, &QAbstractButton::clicked, this, [this] {
        // Whether the click starts or cancels is decided at the click, from the live recording
        // state and not from the button's text.
        if (recording())
            m_services.shortcuts.cancelRecording();
        else
            m_services.shortcuts.beginRecording(ShortcutAction::open);
    });
    connect(&m_services.shortcuts, &ShortcutPreferences::recordingChanged, this, &OnboardingShortcutVisual::refresh);
    connect(&m_services.shortcuts, &ShortcutPreferences::errorChanged, this, &OnboardingShortcutVisual::refresh);
    connect(&m_services.shortcuts, &ShortcutPreferences::bindingsChanged, this, &OnboardingShortcutVisual::refresh);
    connect(&m_services.prefs, &Preferences::changed, this, &OnboardingShortcutVisual::refresh);
    // Fills in the button text, the error line and the chosen tile before the first signal
    // arrives.
    refresh();
}

// A recording for another action counts as none here: the keycaps stay and the button still offers
// to start.
bool OnboardingShortcutVisual::recording() const { return m_services.shortcuts.recording() == ShortcutAction::open; }

void OnboardingShortcutVisual::refresh()
{
    const bool on = recording();
    m_keycaps->setShortcut(m_services.shortcuts[ShortcutAction::open]);
    m_keycaps->setVisible(!on);
    m_prompt->setVisible(on);
    m_record->setText(on ? QStringLiteral("Cancel") : QStringLiteral("Change Shortcut"));
    // The two texts differ in width, so the layout has to ask for the button's size again.
    m_record->updateGeometry();
    const QString error = m_services.shortcuts.error();
    m_error->setText(error);
    // A hidden line takes no room in the column.
    m_error->setVisible(!error.isEmpty());
    QPalette palette = m_error->palette();
    // The colours are fixed values worked out for the appearance of this moment. No theme signal
    // is connected here: OnboardingView builds a new page when the appearance changes.
    palette.setColor(
        QPalette::WindowText, ViewAppearance::isDarkAppearance(this) ? QColor(255, 159, 10) : QColor(230, 126, 0));
    m_error->setPalette(palette);
    palette = m_prompt->palette();
    palette.setColor(QPalette::WindowText, ViewAppearance::resolved(this, SettingsPalette::accentText()));
    m_prompt->setPalette(palette);
    for (OnboardingEdgeTile* tile : m_tiles)
        tile->setSelected(tile->edge() == m_services.prefs.shelf().shelfEdge());
    // Comes after the loop because the group finds the chosen tile through selected().
    m_tileChoice->update();
}

} // namespace velmo
