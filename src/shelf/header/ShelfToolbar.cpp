/*
 * Builds the header's right-hand buttons with the key guide, and turns presses into work done here
 * or into signals. The saved-items button rewrites the history's query and refreshes the list. The
 * guide button goes through the stored preference, from which both the guide and the button's mark
 * are then set. The eyedropper, the menu and hide end in a signal, the first two carrying their
 * button as the anchor. Key hints for the guide are read from the bindings when rebuildHints()
 * runs, which the constructor leaves to its caller.
 */
#include "shelf/header/ShelfToolbar.h"

#include "app/model/CopyPaste.h"
#include "app/model/HistoryList.h"
#include "app/prefs/Preferences.h"
#include "app/prefs/ShortcutPreferences.h"
#include "platform/AccessibilityTrust.h"
#include "shelf/header/KeyGuide.h"
#include "shelf/keys/ShelfKeys.h"
#include "theme/VelmoButton.h"

#include <QPointer>

namespace velmo {

// The controls are made on `content` and the destructor deletes none of them, so the plain
// pointers kept here hold only as long as `content` keeps the controls.
ShelfToolbar::ShelfToolbar(Services services, QWidget& content, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_guide(new KeyGuide(&content))
    , m_guideButton(new VelmoButton(QString(), QStringLiteral("keyboard"), VelmoButton::Style::Quiet, &content))
    , m_savedButton(new VelmoButton(QString(), QStringLiteral("bookmark"), VelmoButton::Style::Quiet, &content))
    , m_eyedropperButton(new VelmoButton(QString(), QStringLiteral("eyedropper"), VelmoButton::Style::Quiet, &content))
    , m_moreButton(new VelmoButton(QString(), QStringLiteral("ellipsis"), VelmoButton::Style::Quiet, &content))
    , m_hideButton(new VelmoButton(QString(), QStringLiteral("chevron.down"), VelmoButton::Style::Quiet, &content))
{
    m_guideButton->setAccessibleName(QStringLiteral("Keyboard shortcuts"));
    m_guideButton->setToggle(true); // checked while the guide shows
    m_guideButton->setToolTip(QStringLiteral("Keyboard shortcuts"));
    connect(m_guideButton, &VelmoButton::clicked, this, [this] { toggleGuide(); });

    m_savedButton->setAccessibleName(QStringLiteral("Saved items"));
    m_savedButton->setToggle(true); // checked while the list shows saved items only
    m_savedButton->setToolTip(QStringLiteral("Show saved items"));
    connect(m_savedButton, &VelmoButton::clicked, this, [this] { toggleSaved(); });

    m_eyedropperButton->setAccessibleName(QStringLiteral("Eyedropper: take a colour from the screen"));
    m_eyedropperButton->setToggle(true); // checked while a pick runs
    m_eyedropperButton->setToolTip(QStringLiteral("Take a colour from anywhere on screen"));
    connect(
        m_eyedropperButton, &VelmoButton::clicked, this, [this] { Q_EMIT eyedropperRequested(m_eyedropperButton); });

    m_moreButton->setAccessibleName(QStringLiteral("Velmo menu"));
    m_moreButton->setToolTip(QStringLiteral("More"));
    // The false says that the pointer asked; requestMenu() sends the same signal for a key.
    connect(m_moreButton, &VelmoButton::clicked, this, [this] { Q_EMIT moreRequested(m_moreButton, false); });

    m_hideButton->setAccessibleName(QStringLiteral("Hide Velmo"));
    m_hideButton->setToolTip(QStringLiteral("Hide (esc)"));
    connect(m_hideButton, &VelmoButton::clicked, this, [this] { Q_EMIT hideRequested(); });

    // Width changes that start inside the guide reach the header through the same signal as
    // opening and closing.
    connect(m_guide, &KeyGuide::guideWidthChanged, this, &ShelfToolbar::guideChanged);

    // The keys that press these buttons from anywhere in the shelf, for assistive technology.
    using Command = ShelfKeyAction::Command;
    m_guideButton->setKeyHint(ShelfKeys::keyText(Command::toggleGuide));
    m_savedButton->setKeyHint(ShelfKeys::keyText(Command::savedOnly));
    m_eyedropperButton->setKeyHint(ShelfKeys::keyText(Command::pickScreenColour));
    m_moreButton->setKeyHint(ShelfKeys::keyText(Command::appMenu));
}

void ShelfToolbar::requestMenu(bool byKey) { Q_EMIT moreRequested(m_moreButton, byKey); }

ShelfToolbar::~ShelfToolbar() = default;

void ShelfToolbar::toggleSaved()
{
    // Works on a copy, so the other filters of the query stay as they are and the model gets both
    // changes in one setQuery().
    ClipQuery query = m_services.history.query();
    query.savedOnly = !query.savedOnly;
    // An offset into the full list means nothing in the saved list, and the reverse, so the list
    // starts at its top again.
    query.offset = 0;
    m_services.history.setQuery(query);
    m_services.history.refresh(false, false);
}

bool ShelfToolbar::directPasteInForce() const
{
    // The setting alone is not enough: without a trust service, or before trust is granted, the
    // answer is false and the guide is built for copying without a direct paste.
    return m_services.paste.directPaste() && m_services.trust && m_services.trust->isTrusted();
}

void ShelfToolbar::rebuildHints()
{
    ShortcutPreferences* shortcuts = m_services.shortcuts;
    // Gives the guide the display text of an action's keys, looked up as the guide asks, so a
    // changed binding shows at the next rebuild.
    const auto binding = [shortcuts](ShortcutAction action) {
        return (shortcuts ? (*shortcuts)[action] : ShortcutActions::defaultShortcut(action)).display();
    };
    // The header lays out again only when the guide reports a change, which keeps repeated calls
    // cheap.
    if (m_guide->rebuild(binding, directPasteInForce()))
        Q_EMIT guideChanged();
}

void ShelfToolbar::toggleGuide()
{
    // The preference is flipped first and then read back, so what shows is what was stored.
    m_services.prefs.shelf().setShowGuide(!m_services.prefs.shelf().showGuide());
    setGuide(m_services.prefs.shelf().showGuide(), true);
}

void ShelfToolbar::setGuide(bool show, bool animated)
{
    // The mark is set from `show` rather than left to the click, so it is also right when the
    // guide is opened or closed without the button.
    m_guideButton->setSelected(show);
    m_guide->setShown(show, animated);
    Q_EMIT guideChanged();
}

} // namespace velmo
