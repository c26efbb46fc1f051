// Renders the Shelf, Screenshots, Snippets and Rules pages and the application chooser in light, dark and night
// on the test X server, into the build tree (screenshots/settings), to be looked at.
#include "platform/x11/LinuxFolderBookmark.h"
#include "settings/ApplicationChooser.h"
#include "settings/RulesPage.h"
#include "support/FakeFileChoosers.h"

#include "SettingsFixture.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>

namespace velmo::test {
namespace {

    class SettingsPagesShots : public SettingsFixture {
    protected:
        void save(QWidget* w, const QString& name)
        {
            const QString folder = QStringLiteral(VELMO_BINARY_DIR "/screenshots/settings");
            QDir().mkpath(folder);
            const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
            ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
            QTest::qWait(400);
            ASSERT_TRUE(w->grab().save(path)) << path.toStdString();
        }
        QString add(const QString& text)
        {
            return storeValue(store->insert(
                plainText(text), QStringLiteral("Editor"), QStringLiteral("org.example.Editor"), clock()));
        }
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

    TEST_F(SettingsPagesShots, TheFourPagesInEveryLook)
    {
        const QByteArray savedDirs = qgetenv("XDG_DATA_DIRS");
        qputenv("XDG_DATA_DIRS", dir.filePath(QStringLiteral("system")).toUtf8() + ":/usr/share");
        const QString apps = dir.filePath(QStringLiteral("system/applications"));
        QDir().mkpath(apps);
        for (const char* name : { "Bank", "Mail", "Notes", "Terminal" }) {
            QFile file(apps + QStringLiteral("/org.example.") + QString::fromLatin1(name) + QStringLiteral(".desktop"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("[Desktop Entry]\nType=Application\nName=") + name
                + (QByteArray(name) == "Terminal" ? "\nIcon=utilities-terminal\n" : "\n"));
        }
        trust.trusted = false;
        defaults.setValue(QStringLiteral("directPaste"), true);
        make();
        for (const auto& [name, color] : { std::pair { "Work", 2 }, std::pair { "Ideas for the spring launch", 5 } })
            model->edits().createBoard(QString::fromUtf8(name), color, {});
        settle();
        const QString a = add(QStringLiteral("Kind regards, Jo"));
        const QString b = add(QStringLiteral("Jo Example · +1 555 0100 · jo@example.org · Head of everything"));
        const QString c = add(QStringLiteral("12 Long Street, Springfield"));
        model->shortcuts().setShortcut(QStringLiteral(";sig"), clips({ a, b }), [](const std::optional<QString>&) {});
        settle();
        model->shortcuts().setShortcut(QStringLiteral(";addr"), clips({ c }), [](const std::optional<QString>&) {});
        settle();
        prefs->capture().setSnippets(true);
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
        customize = [this](SettingsView::Services& services) {
            services.trust = &trust;
            services.folderChooser = &choosers;
            services.bookmarks = &bookmarks;
        };
        SettingsView& settings = makeView(SettingsSection::shelf);
        settings.resize(SettingsView::windowSizes(std::nullopt).size);
        settings.show();

        const struct {
            SettingsSection section;
            const char* name;
        } pages[] = { { SettingsSection::general, "general" }, { SettingsSection::shelf, "shelf" },
            { SettingsSection::screenshots, "screenshots" }, { SettingsSection::snippets, "snippets" },
            { SettingsSection::rules, "rules" } };
        for (const char* look : kLooks) {
            VelmoTheme::apply(QString::fromLatin1(look));
            const QString suffix = QStringLiteral("-") + QString::fromLatin1(look);
            for (const auto& page : pages) {
                settings.showSection(page.section);
                // The window as it opens, and tall enough for the whole page (no room left over: extra height
                // would be shared out among the cards).
                settings.resize(SettingsView::windowSizes(std::nullopt).size);
                save(&settings, QString::fromLatin1(page.name) + suffix);
                settings.resize(780, std::max(620, settings.page()->parentWidget()->sizeHint().height()));
                save(&settings, QString::fromLatin1(page.name) + QStringLiteral("-page") + suffix);
            }
            // Halfway through a change of section: the Rules page fading and sinking, General rising in.
            settings.resize(SettingsView::windowSizes(std::nullopt).size);
            settings.showSection(SettingsSection::general);
            QTest::qWait(90);
            const QString changing = QStringLiteral(VELMO_BINARY_DIR "/screenshots/settings/section-change") + suffix
                + QStringLiteral(".png");
            EXPECT_TRUE(settings.grab().save(changing));
            settings.showSection(SettingsSection::rules);
            QTest::qWait(500);
            auto* rulesPage = qobject_cast<RulesPage*>(settings.page());
            ASSERT_TRUE(rulesPage);
            rulesPage->patternField()->setText(QStringLiteral("/[a-/"));
            save(&settings, QStringLiteral("rules-invalid") + suffix);
            rulesPage->patternField()->clear();
            rulesPage->pickApp(RulesPage::AppList::retention);
            auto* chooser = settings.findChildren<ApplicationChooser*>().value(0);
            ASSERT_TRUE(chooser);
            save(chooser, QStringLiteral("chooser") + suffix);
            chooser->searchField()->setText(QStringLiteral("ba"));
            save(chooser, QStringLiteral("chooser-search") + suffix);
            chooser->reject();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        qputenv("XDG_DATA_DIRS", savedDirs);
    }

} // namespace
} // namespace velmo::test
