/*
 * Checks the about page of the settings window: which link cards it shows, what its buttons
 * trigger and what its version line says. Link addresses come through a lookup function that
 * returns nothing for a key without a value, and AboutLink turns the usable ones into titles and
 * button texts in a fixed order. The fixture puts its own opener, updater and lookup into the
 * view's services, so a click ends in a recorded URL or a signal that the test can read. Anything
 * a page should start with, such as buildLinks, is set before showAbout.
 */
#include "settings/AboutPage.h"
#include "app/services/AppUpdater.h"
#include "platform/PlatformTexts.h"
#include "settings/AboutLink.h"
#include "support/FakeDesktopOpener.h"
#include "theme/PillButton.h"

#include "SettingsFixture.h"

#include <QHash>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

namespace velmo::test {
namespace {

    class AboutPageTest : public SettingsFixture {
    protected:
        AboutPage& showAbout(bool demo = false)
        {
            // Set before makeView, so that the view is built with these services.
            customize = [this](SettingsView::Services& services) {
                services.opener = &opener;
                services.updater = &updater;
                // Tells a key that is absent (no value) from one that is present but empty; both
                // lead to no card, as the links table shows.
                services.aboutLinks = [this](const QString& key) -> std::optional<QString> {
                    return buildLinks.contains(key) ? std::optional<QString>(buildLinks.value(key)) : std::nullopt;
                };
            };
            makeView(SettingsSection::about, demo).show();
            AboutPage* about = view->aboutPage();
            EXPECT_TRUE(about);
            return *about;
        }
        FakeDesktopOpener opener;
        // The addresses a build was made with, by their keys.
        QHash<QString, QString> buildLinks;
        // With default build settings the updater has nothing to check for updates with, which is
        // the state the last test asks about.
        AppUpdater updater { AppUpdater::BuildSettings {}, QStringLiteral("app.velmo.Velmo") };
    };

    TEST_F(AboutPageTest, TheConfiguredLinksTable)
    {
        // The titles and actions are parallel lists: entry n of both belongs to the same link.
        struct Case {
            const char* name;
            QMap<QString, QString> settings;
            QStringList titles;
            QStringList actions;
        };
        // QMap hands out its keys sorted, Privacy first and Website last, while the expected list
        // starts with Website and ends with the privacy policy. The order therefore has to come
        // from AboutLink. An unusable address drops its own link and leaves the others alone.
        const Case cases[] = {
            { "none configured", {}, {}, {} },
            { "only support", { { "VelmoSupportURL", "https://velmo.example/help" } }, { "Contact" },
                { "Get in touch" } },
            { "an empty website", { { "VelmoWebsiteURL", "" }, { "VelmoPrivacyURL", "https://velmo.example/p" } },
                { "Privacy policy" }, { "Read" } },
            { "table order, whatever the settings' order",
                { { "VelmoPrivacyURL", "https://velmo.example/p" }, { "VelmoWebsiteURL", "https://velmo.example" },
                    { "VelmoSupportURL", "mailto:help@velmo.example" },
                    { "VelmoRoadmapURL", "https://velmo.example/roadmap" } },
                { "Website", "Feature requests", "Contact", "Privacy policy" },
                { "Visit", "Open roadmap", "Get in touch", "Read" } },
            { "only https and mailto addresses",
                { { "VelmoWebsiteURL", "http://velmo.example" }, { "VelmoRoadmapURL", "file:///etc/passwd" },
                    { "VelmoSupportURL", "javascript:alert(1)" }, { "VelmoPrivacyURL", "https://" } },
                {}, {} },
            { "not an address", { { "VelmoWebsiteURL", "https://exa mple.com" }, { "VelmoSupportURL", "mailto:" } }, {},
                {} },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // The lookup answers from the row's map, so no build value or stored setting takes
            // part.
            const auto links = AboutLink::configured([&](const QString& key) -> std::optional<QString> {
                if (!c.settings.contains(key))
                    return std::nullopt;
                return c.settings.value(key);
            });
            QStringList titles;
            QStringList actions;
            for (const AboutLink& link : links) {
                titles.append(link.title);
                actions.append(link.action);
            }
            EXPECT_EQ(titles, c.titles);
            EXPECT_EQ(actions, c.actions);
        }
    }

    TEST_F(AboutPageTest, TheLinksComeFromTheBuildNeverFromTheUsersSettings)
    {
        // The tests are built without addresses: no link, whatever the settings file holds.
        for (const char* key : { "VelmoWebsiteURL", "VelmoRoadmapURL", "VelmoSupportURL", "VelmoPrivacyURL" }) {
            EXPECT_FALSE(AboutLink::buildSetting(QString::fromLatin1(key))) << key;
            // Written before the page is made, so a page that did read the settings would show
            // four links.
            defaults.setValue(QString::fromLatin1(key), QStringLiteral("https://velmo.example/from-settings"));
        }
        AboutPage& page = showAbout();
        EXPECT_TRUE(page.linkButtons().isEmpty());
        EXPECT_EQ(page.cardTitles(), QStringList({ "Velmo", "Welcome guide", "Software updates" }));
    }

    TEST_F(AboutPageTest, ThePageListsItsCardsAndOpensALinkWithTheDesktop)
    {
        buildLinks = { { QStringLiteral("VelmoSupportURL"), QStringLiteral("https://velmo.example/help") } };
        AboutPage& page = showAbout();
        // Link cards stand between the guide and the updates; compare the list without links in
        // the test before.
        EXPECT_EQ(page.cardTitles(), QStringList({ "Velmo", "Welcome guide", "Contact", "Software updates" }));
        // ASSERT, because the next lines take the first button and need the list not to be empty.
        ASSERT_EQ(page.linkButtons().size(), 1);
        EXPECT_EQ(page.linkButtons().first()->text(), QStringLiteral("Get in touch"));
        QTest::mouseClick(page.linkButtons().first(), Qt::LeftButton);
        EXPECT_EQ(opener.opened, QList<QUrl>({ QUrl(QStringLiteral("https://velmo.example/help")) }));
        EXPECT_EQ(page.versionLine()->text(), SettingsView::versionText(false));
        // The view goes before the model it shows, then both are set up again for the preview. The
        // page reference from above belongs to the old view and must not be used past this point.
        view.reset();
        model.reset();
        make(true);
        EXPECT_TRUE(showAbout(true).versionLine()->text().startsWith(QStringLiteral("Velmo Preview ")));
    }

    TEST_F(AboutPageTest, ShowGuideAsksForTheGuideOncePerPressAndUpdatesAnswerUnavailable)
    {
        AboutPage& page = showAbout();
        // A spy records just what is emitted after it is made, so each one is created before its
        // click.
        QSignalSpy welcome(view.get(), &SettingsView::welcomeRequested);
        QTest::mouseClick(page.guideButton(), Qt::LeftButton);
        EXPECT_EQ(welcome.size(), 1);
        QSignalSpy unavailable(&updater, &AppUpdater::unavailable);
        QTest::mouseClick(page.updatesButton(), Qt::LeftButton);
        // The size is asserted first, since the next line reads the first argument of the first
        // emission.
        ASSERT_EQ(unavailable.size(), 1);
        EXPECT_EQ(unavailable.first().first().toString(), QStringLiteral("Updates aren’t available in this build"));
        EXPECT_TRUE(view->isVisible()) << "the settings window stays open";
    }

} // namespace
} // namespace velmo::test
