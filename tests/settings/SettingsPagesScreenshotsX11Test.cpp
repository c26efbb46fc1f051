// Renders the Shelf, Screenshots, Snippets and Rules pages and the application chooser in light, dark and night
// on the test X server, into the build tree (screenshots/settings), to be looked at; the window's canvas and
// the cards' colour are checked in each look.
#include "platform/freedesktop/LinuxFolderBookmark.h"
#include "settings/ApplicationChooser.h"
#include "settings/GeneralPage.h"
#include "settings/RulesPage.h"
#include "settings/SettingsSidebar.h"
#include "support/FakeFileChoosers.h"
#include "support/ShotChecks.h"
#include "theme/SettingCard.h"
#include "theme/SettingsPalette.h"
#include "theme/VelmoSwitch.h"
#include "theme/ViewAppearance.h"

#include "SettingsFixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <cmath>

namespace velmo::test {
namespace {

    class SettingsPagesShots : public SettingsFixture {
    protected:
        // Waits until the window is exposed and has stopped moving, as a picture taken during a
        // fade would spoil the colour checks. The widget draws itself into the image, which is
        // written below the build tree and also returned for sampling.
        QImage save(QWidget* w, const QString& name)
        {
            const QString folder = QStringLiteral(VELMO_BINARY_DIR "/screenshots/settings");
            QDir().mkpath(folder);
            const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
            EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
            EXPECT_TRUE(waitForStillness(w));
            const QImage shot = w->grab().toImage();
            EXPECT_TRUE(shot.save(path)) << path.toStdString();
            return shot;
        }
        // The settings window's picture: the canvas in the page's margin beside the sidebar, and every card wholly in
        // view filled with the card colour along its inner left edge.
        void expectSettingsColours(SettingsView& settings, const QImage& shot, const QString& name)
        {
            SCOPED_TRACE(name.toStdString());
            const QColor canvas = ViewAppearance::resolved(&settings, SettingsPalette::canvas());
            // Six pixels right of the sidebar and halfway down, where the canvas shows between the
            // sidebar and the cards.
            const QPointF margin(settings.sidebar()->geometry().right() + 6, settings.height() / 2);
            EXPECT_TRUE(coloursNear(shotColour(shot, margin), canvas))
                << colourText(shotColour(shot, margin)) << " for " << colourText(canvas);
            // Counts the cards that were really sampled: if all were skipped, the loop would pass
            // without checking a colour.
            int checked = 0;
            for (SettingCard* card : settings.page()->findChildren<SettingCard*>()) {
                const QRect frame(card->mapTo(&settings, QPoint(0, 0)), card->size());
                // Skips cards that are hidden, partly outside the window or under 30 pixels high,
                // where the sample could miss the picture or land on an edge.
                if (!card->isVisibleTo(&settings) || !settings.rect().contains(frame) || card->height() < 30)
                    continue;
                // The card colour can be translucent, so it is laid over the canvas to get the
                // colour that ends up in the picture.
                const QColor fill = over(ViewAppearance::resolved(card, SettingsPalette::card()), canvas);
                const QPointF inside = card->mapTo(&settings, QPointF(6, card->height() / 2));
                EXPECT_TRUE(coloursNear(shotColour(shot, inside), fill))
                    << colourText(shotColour(shot, inside)) << " for " << colourText(fill);
                ++checked;
            }
            EXPECT_GT(checked, 0) << "a card in view";
        }
        // Inserts straight into the store and returns the value insert() yields, which callers
        // hand to clips() as an ID.
        QString add(const QString& text)
        {
            return storeValue(store->insert(
                plainText(text), QStringLiteral("Editor"), QStringLiteral("org.example.Editor"), clock()));
        }
        // Loops over the IDs first, so the clips come back in the order asked for and not in the
        // order of the query. An ID that matches nothing among the at most 1000 clips queried is
        // left out silently.
        QList<Clip> clips(const QStringList& ids)
        {
            ClipQuery all;
            all.limit = 1000;
            QList<Clip> found;
            for (const QString& id : ids)
                for (const Clip& c : storeValue(store->query(all)))
                    if (c.id == id)
                        found.append(c);
            return found;
        }

        FakeFileChoosers choosers;
        LinuxFolderBookmark bookmarks;
    };

    // A change the settings file refused, said under the page's header in a red that reads on the canvas, and the
    // Notifications page's hints under Increase Contrast, in every look.
    TEST_F(SettingsPagesShots, ARefusedSaveAndStrongerHintsInEveryLook)
    {
        for (const char* look : kLooks) {
            VelmoTheme::apply(QString::fromLatin1(look));
            // Cleared before each view is built, since the message from the previous look would
            // still be set and refuse writes.
            defaults.failure.clear();
            SettingsView& settings = makeView(SettingsSection::general);
            settings.show();
            // Set only once the view is up, so the click on the switch is the write that fails.
            defaults.failure
                = QStringLiteral("Velmo could not write its settings file /home/jo/.config/Velmo/settings.json: "
                                 "Permission denied.");
            QTest::mouseClick(settings.generalPage()->menuBarSwitch(), Qt::LeftButton);
            ASSERT_FALSE(settings.saveFailure()->isHidden());
            save(&settings, QStringLiteral("general-save-failure-") + QString::fromLatin1(look));
            const QColor canvas = ViewAppearance::resolved(&settings, SettingsPalette::canvas());
            // 4.5 is the contrast ratio WCAG asks of normal text at level AA. It is measured
            // against the canvas as resolved for the current look.
            EXPECT_GE(contrastRatio(settings.saveFailure()->palette().color(QPalette::WindowText), canvas), 4.5)
                << look;
        }
        // The failure is cleared so that its message stays out of the pictures below, and contrast
        // is raised before the new views are built.
        defaults.failure.clear();
        m_desktop.setIncreaseContrast(true);
        for (const char* look : kLooks) {
            VelmoTheme::apply(QString::fromLatin1(look));
            SettingsView& settings = makeView(SettingsSection::notifications);
            settings.show();
            save(&settings, QStringLiteral("notifications-increase-contrast-") + QString::fromLatin1(look));
        }
        m_desktop.setIncreaseContrast(false);
    }

    TEST_F(SettingsPagesShots, TheFourPagesInEveryLook)
    {
        const QByteArray savedDirs = qgetenv("XDG_DATA_DIRS");
        // The test's own entries come first; /usr/share follows so that an installed icon theme
        // can still be found.
        qputenv("XDG_DATA_DIRS", dir.filePath(QStringLiteral("system")).toUtf8() + ":/usr/share");
        const QString apps = dir.filePath(QStringLiteral("system/applications"));
        QDir().mkpath(apps);
        for (const char* name : { "Bank", "Mail", "Notes", "Terminal" }) {
            QFile file(apps + QStringLiteral("/org.example.") + QString::fromLatin1(name) + QStringLiteral(".desktop"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // Terminal alone names an icon, so the lists can show a themed icon beside entries
            // without one. Wrapping name in a QByteArray makes the comparison one of text and not
            // of pointers.
            file.write(QByteArray("[Desktop Entry]\nType=Application\nName=") + name
                + (QByteArray(name) == "Terminal" ? "\nIcon=utilities-terminal\n" : "\n"));
        }
        // Set before make(), so the model starts with direct paste on and trust withheld.
        trust.trusted = false;
        defaults.setValue(QStringLiteral("directPaste"), true);
        make();
        for (const auto& [name, color] : { std::pair { "Work", 2 }, std::pair { "Ideas for the spring launch", 5 } })
            model->edits().createBoard(QString::fromUtf8(name), color, {});
        settle();
        const QString a = add(QStringLiteral("Kind regards, Jo"));
        const QString b = add(QStringLiteral("Jo Example · +1 555 0100 · jo@example.org · Head of everything"));
        const QString c = add(QStringLiteral("12 Long Street, Springfield"));
        // Stores a snippet of two clips, the greeting before the contact line, in the order given
        // to clips(). settle() follows each edit so that it has landed before the next one starts.
        model->shortcuts().setShortcut(QStringLiteral(";sig"), clips({ a, b }));
        settle();
        model->shortcuts().setShortcut(QStringLiteral(";addr"), clips({ c }));
        settle();
        prefs->capture().setSnippets(true);
        // Needs the pinboards made above: value(0) would give a default board, not one of these,
        // if none had arrived.
        prefs->shelf().setDefaultList(model->history().boards().value(0).id);
        QDir().mkpath(dir.filePath(QStringLiteral("Screenshots")));
        prefs->capture().setScreenshotFolder(*bookmarks.make(dir.filePath(QStringLiteral("Screenshots"))));
        prefs->capture().setScreenshots(true);
        CaptureRules rules;
        rules.trimWhitespace = true;
        rules.skipPatterns = { QStringLiteral("confidential"), QStringLiteral("/\\bIBAN\\s?[A-Z]{2}\\d{2}/") };
        rules.appRetention = { { QStringLiteral("org.example.Bank"), QStringLiteral("Bank"), 60 },
            { QStringLiteral("org.example.Terminal"), QStringLiteral("Terminal"), 15 } };
        rules.autoPin = { { QStringLiteral("org.example.Notes"), QStringLiteral("Notes"),
            model->history().boards().value(0).id } };
        prefs->capture().setRules(rules);
        // Has to be set before makeView() below, which calls it once while building the view; the
        // trust object passed on is the one whose flag was cleared above.
        customize = [this](SettingsView::Services& services) {
            services.trust = &trust;
            services.folderChooser = &choosers;
            services.bookmarks = &bookmarks;
        };
        SettingsView& settings = makeView(SettingsSection::shelf);
        settings.resize(SettingsView::windowSizes(std::nullopt).size);
        settings.show();

        // The order matters at the end: rules comes last, so the loop leaves it on show for the
        // halfway picture that follows.
        const struct {
            SettingsSection section;
            const char* name;
        } pages[] = { { SettingsSection::general, "general" }, { SettingsSection::shelf, "shelf" },
            { SettingsSection::screenshots, "screenshots" }, { SettingsSection::snippets, "snippets" },
            { SettingsSection::rules, "rules" } };
        for (const char* look : kLooks) {
            // The one view stays open through all looks, so the theme change has to reach widgets
            // that already exist.
            VelmoTheme::apply(QString::fromLatin1(look));
            const QString suffix = QStringLiteral("-") + QString::fromLatin1(look);
            for (const auto& page : pages) {
                settings.showSection(page.section);
                // The window as it opens, and tall enough for the whole page (no room left over: extra height
                // would be shared out among the cards).
                settings.resize(SettingsView::windowSizes(std::nullopt).size);
                const QString opened = QString::fromLatin1(page.name) + suffix;
                expectSettingsColours(settings, save(&settings, opened), opened);
                // Takes the height the page's container asks for, but at least 620: a hint of 900
                // gives 900, one of 500 gives 620.
                settings.resize(780, std::max(620, settings.page()->parentWidget()->sizeHint().height()));
                const QString whole = QString::fromLatin1(page.name) + QStringLiteral("-page") + suffix;
                expectSettingsColours(settings, save(&settings, whole), whole);
            }
            // Halfway through a change of section: the Rules page fading and sinking, General rising in.
            settings.resize(SettingsView::windowSizes(std::nullopt).size);
            settings.showSection(SettingsSection::general);
            // Read right after the change starts, as the distance still to go. With a rise of 12,
            // say, the wait ends once 6 or less is left.
            const qreal rise = settings.pageRise();
            ASSERT_GT(rise, 0.0) << "the new page rises into place";
            ASSERT_TRUE(QTest::qWaitFor([&] { return settings.pageRise() <= rise / 2; }, 3000));
            const QString changing = QStringLiteral(VELMO_BINARY_DIR "/screenshots/settings/section-change") + suffix
                + QStringLiteral(".png");
            // Grabbed directly and not through save(), which would wait until the movement is
            // over.
            EXPECT_TRUE(settings.grab().save(changing));
            settings.showSection(SettingsSection::rules);
            ASSERT_TRUE(waitForStillness(&settings));
            auto* rulesPage = qobject_cast<RulesPage*>(settings.page());
            ASSERT_TRUE(rulesPage);
            rulesPage->patternField()->setText(QStringLiteral("/[a-/"));
            save(&settings, QStringLiteral("rules-invalid") + suffix);
            // Emptied so that the error does not carry over into later pictures.
            rulesPage->patternField()->clear();
            rulesPage->pickApp(RulesPage::AppList::retention);
            auto* chooser = settings.findChildren<ApplicationChooser*>().value(0);
            ASSERT_TRUE(chooser);
            save(chooser, QStringLiteral("chooser") + suffix);
            chooser->searchField()->setText(QStringLiteral("ba"));
            save(chooser, QStringLiteral("chooser-search") + suffix);
            chooser->reject();
            // Deletes the rejected chooser now; otherwise the lookup in the next look could find
            // this one and not the new one.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        qputenv("XDG_DATA_DIRS", savedDirs);
    }

} // namespace
} // namespace velmo::test
