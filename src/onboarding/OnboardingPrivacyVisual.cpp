/*
 * Shows three privacy settings and writes a choice as soon as it is made. The sensitive-copy
 * switch works on the preferences, while screen sharing and retention go through optional service
 * functions. Nothing chosen is stored in the widget: refresh() reads all three values back, after
 * a pick and whenever the preferences change.
 */
#include "onboarding/OnboardingPrivacyVisual.h"

#include "app/prefs/Preferences.h"
#include "onboarding/OnboardingChoice.h"
#include "platform/PlatformTexts.h"
#include "theme/SettingsPalette.h"
#include "theme/ThemeFonts.h"
#include "theme/VelmoSwitch.h"
#include "theme/ViewAppearance.h"

#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmo {

OnboardingPrivacyVisual::OnboardingPrivacyVisual(OnboardingServices services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_sensitive(new OnboardingChoice(QStringLiteral("Skip passwords and keys"),
          QStringLiteral("Copies that look like passwords, tokens, keys or card numbers aren’t kept. Password "
                         "managers are always skipped."),
          this))
    , m_sharing(new OnboardingChoice(
          QStringLiteral("Hide Velmo from screen sharing"), PlatformTexts::screenSharingDetail(), this))
    , m_retention(new QToolButton)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(22);
    column->addWidget(m_sensitive);
    column->addWidget(m_sharing);
    // X11 lets every client capture every window: as on the settings' Privacy page, the switch only shows the
    // stored choice.
    m_sharing->toggle()->setEnabled(false);
    m_retention->setPopupMode(QToolButton::InstantPopup);
    m_retention->setAutoRaise(true);
    m_retention->setFont(ThemeFonts::system(13, QFont::Medium));
    QPalette palette = m_retention->palette();
    palette.setColor(QPalette::ButtonText, ViewAppearance::resolved(this, SettingsPalette::accentText()));
    m_retention->setPalette(palette);
    // The button does not take ownership of a menu given to setMenu(), so the parent given here is
    // what deletes it.
    auto* menu = new QMenu(m_retention);
    for (int days : { 1, 7, 30, 90 })
        menu->addAction(daysText(days), this, [this, days] {
            if (m_services.setRetentionDays)
                m_services.setRetentionDays(days);
            // The label is read back from the service instead of being set to the picked number,
            // so it shows what is in force.
            refresh();
        });
    m_retention->setMenu(menu);
    column->addWidget(new OnboardingChoice(QStringLiteral("Keep history for"),
        QStringLiteral("Saved items and pinboards stay until you remove them."), m_retention, this));
    // Takes the spare height, which keeps the choices together at the top.
    column->addStretch(1);
    setFixedWidth(440);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);

    // The switch says skip and the preference says store, so the value is turned round here and
    // again in refresh(): switch on means storeSensitive false.
    connect(m_sensitive->toggle(), &QAbstractButton::clicked, this,
        [this](bool on) { m_services.prefs.capture().setStoreSensitive(!on); });
    connect(m_sharing->toggle(), &QAbstractButton::clicked, this, [this](bool on) {
        if (m_services.setHideFromScreenSharing)
            m_services.setHideFromScreenSharing(on);
        refresh();
    });
    connect(&m_services.prefs, &Preferences::changed, this, &OnboardingPrivacyVisual::refresh);
    refresh();
}

QString OnboardingPrivacyVisual::daysText(int days)
{
    return days == 1 ? QStringLiteral("1 day") : QStringLiteral("%1 days").arg(days);
}

void OnboardingPrivacyVisual::refresh()
{
    m_sensitive->toggle()->setChecked(!m_services.prefs.capture().storeSensitive());
    // Without a function to ask, the switch shows off.
    m_sharing->toggle()->setChecked(m_services.hideFromScreenSharing && m_services.hideFromScreenSharing());
    // Without a function to ask, the label reads "30 days".
    m_retention->setText(daysText(m_services.retentionDays ? m_services.retentionDays() : 30));
}

} // namespace velmo
