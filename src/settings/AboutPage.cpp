/*
 * Builds the whole About page once, in its constructor, as a column of cards from top to bottom.
 * The web cards depend on what AboutLink::configured() returns, so their number varies; the other
 * cards are always there. Each card added to the column also appends its title to m_cardTitles,
 * and the two must stay in step because tests and callers read the order from that list. Clicks
 * are passed on to the settings view, the opener or the updater; the page itself keeps no state
 * that changes afterwards.
 */
#include "settings/AboutPage.h"

#include "app/services/AppUpdater.h"
#include "platform/DesktopOpener.h"
#include "platform/PlatformTexts.h"
#include "platform/SettingsStore.h"
#include "settings/SettingsView.h"
#include "theme/Colors.h"
#include "theme/PillButton.h"
#include "theme/SettingCard.h"
#include "theme/SettingText.h"
#include "theme/ThemeFonts.h"
#include "theme/ViewAppearance.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velmo {

namespace {
    // A card of one row: a title and detail, free space of at least 16, and a button.
    SettingCard* aboutButtonCard(const QString& title, const QString& detail, PillButton* button)
    {
        auto* card = new SettingCard;
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(16);
        // The stretch of 1 against the button's 0 gives all spare width to the text, which pushes
        // the button to the right edge.
        line->addWidget(new SettingText(title, detail), 1);
        line->addWidget(button, 0, Qt::AlignVCenter);
        card->addRow(row);
        return card;
    }
} // namespace

AboutPage::AboutPage(SettingsView& view, QWidget* parent)
    : QWidget(parent)
    , m_view(view)
{
    auto& services = view.services();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    // 1. Identity.
    auto* identity = new SettingCard;
    auto* identityRow = new QWidget;
    auto* identityLine = new QHBoxLayout(identityRow);
    identityLine->setContentsMargins(0, 0, 0, 0);
    identityLine->setSpacing(18);
    auto* icon = new QLabel;
    icon->setFixedSize(72, 72);
    const QIcon appIcon = QApplication::windowIcon();
    // Without a window icon the label stays blank but keeps its fixed square, so the names beside
    // it do not move. The pixel ratio asks for a picture sharp enough for the screen: at a ratio
    // of 2, 72 becomes 144 device pixels.
    if (!appIcon.isNull())
        icon->setPixmap(appIcon.pixmap(QSize(72, 72), devicePixelRatioF()));
    identityLine->addWidget(icon);
    auto* names = new QVBoxLayout;
    names->setSpacing(4);
    auto* name = new QLabel(QStringLiteral("Velmo"));
    name->setFont(ThemeFonts::system(20, QFont::DemiBold));
    names->addWidget(name);
    auto* line = new QLabel(tagline);
    line->setFont(ThemeFonts::system(13));
    // A style sheet takes only text, so the colour is resolved for this widget first and written
    // as #AARRGGBB, which keeps its alpha.
    line->setStyleSheet(QStringLiteral("color: %1;")
                            .arg(ViewAppearance::resolved(this, Colors::velmoSecondary()).name(QColor::HexArgb)));
    names->addWidget(line);
    names->addSpacing(2);
    m_version = new QLabel(SettingsView::versionText(services.demo));
    m_version->setFont(ThemeFonts::system(12));
    m_version->setStyleSheet(QStringLiteral("color: %1;")
                                 .arg(ViewAppearance::resolved(this, Colors::velmoTertiary()).name(QColor::HexArgb)));
    names->addWidget(m_version);
    identityLine->addLayout(names, 1);
    identity->addRow(identityRow);
    column->addWidget(identity);
    m_cardTitles.append(QStringLiteral("Velmo"));

    // 2. The welcome guide.
    m_guide = new PillButton(QStringLiteral("Show Guide"), false, false);
    // Joined signal to signal: the view announces the request, and the page need not know who
    // shows the guide.
    connect(m_guide, &QAbstractButton::clicked, &view, &SettingsView::welcomeRequested);
    column->addWidget(aboutButtonCard(QStringLiteral("Welcome guide"),
        QStringLiteral("See the introduction again and review Velmo’s permissions."), m_guide));
    m_cardTitles.append(QStringLiteral("Welcome guide"));

    // 3. The pages this build points to.
    m_links = AboutLink::configured(services.aboutLinks ? services.aboutLinks : AboutLink::buildSetting);
    // Buttons are appended in the links' order, so linkButtons().at(i) opens links().at(i). With
    // no usable address the loop adds nothing and the updates card follows the guide directly.
    for (const AboutLink& link : m_links) {
        auto* button = new PillButton(link.action, false, false);
        // The address is copied into the handler, while services is held by reference and must
        // outlive the page. The opener is looked up on the click, so a missing one makes the
        // button do nothing.
        connect(button, &QAbstractButton::clicked, this, [&services, url = link.url] {
            if (services.opener)
                services.opener->openUrl(url);
        });
        column->addWidget(aboutButtonCard(link.title, link.detail, button));
        m_linkButtons.append(button);
        m_cardTitles.append(link.title);
    }

    // 4. Updates.
    m_updates = new PillButton(QStringLiteral("Check for Updates…"), false, false);
    connect(m_updates, &QAbstractButton::clicked, this, [&services] {
        if (services.updater)
            services.updater->check();
    });
    column->addWidget(aboutButtonCard(QStringLiteral("Software updates"), PlatformTexts::updatesDetail(), m_updates));
    m_cardTitles.append(QStringLiteral("Software updates"));

    // 5. Small print.
    QLabel* footnote = SettingsView::footnote(PlatformTexts::aboutFootnote());
    footnote->setStyleSheet(QStringLiteral("color: %1;")
                                .arg(ViewAppearance::resolved(this, Colors::velmoTertiary()).name(QColor::HexArgb)));
    column->addWidget(footnote);
}

} // namespace velmo
