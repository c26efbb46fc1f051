/*
 * Drives the Rules page through its widgets and then reads the stored capture rules back, so the
 * checks cover the path from click or key press to preference to redrawn row. The adding functions
 * only work out a new rule set and give nothing when the addition is refused; the result has to be
 * stored before the page shows a row for it. The chooser tests point the environment at private
 * application folders before a chooser opens, and what is chosen there ends up in the same stored
 * lists.
 */
#include "settings/RulesPage.h"
#include "settings/ApplicationChooser.h"
#include "settings/RemoveButton.h"
#include "theme/PillButton.h"
#include "theme/ThemeFonts.h"
#include "theme/VelmoSwitch.h"

#include "SettingsFixture.h"
#include "platform/FutureReply.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace velmo::test {
namespace {

    class RulesPageTest : public SettingsFixture {
    protected:
        RulesPage& page()
        {
            auto* rules = qobject_cast<RulesPage*>(view->page());
            EXPECT_TRUE(rules);
            return *rules;
        }
        void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
        void type(const QString& text)
        {
            page().patternField()->setText(text);
            QTest::keyClick(page().patternField(), Qt::Key_Return);
        }
        // The callback writes to a local by reference, so settle() runs before the return to let
        // the reply arrive while that local still exists.
        Board makeBoard(const QString& name)
        {
            Board made;
            whenReady(model->edits().createBoard(name, 0, {}), model.get(), [&](const Board& b) { made = b; });
            settle();
            return made;
        }
        static QString rowText(QWidget* row) { return row->findChild<QLabel*>(QStringLiteral("entry"))->text(); }
    };

    // The cases run in sequence on one page, and each builds on the patterns left by those before.
    // The second "urgent" is a duplicate only because the first, trimmed of its white space, is
    // already stored; "Urgent" counts as new because the comparison minds case.
    TEST_F(RulesPageTest, PatternsAreTrimmedCheckedAndAddedOnce)
    {
        makeView(SettingsSection::rules).show();
        const struct {
            const char* typed;
            // Tells whether the text could be stored as a pattern, not whether it will be: a
            // duplicate and a blank entry are both valid, yet neither is added.
            bool valid;
            QStringList after; // the skip patterns afterwards
            // Empty once a pattern was added. A duplicate, blank or refused entry stays in the
            // field exactly as typed, surrounding white space included.
            const char* fieldAfter;
        } cases[] = {
            { "  urgent\t ", true, { "urgent" }, "" },
            { "urgent", true, { "urgent" }, "urgent" },
            { "Urgent", true, { "urgent", "Urgent" }, "" },
            { "/[a-/", false, { "urgent", "Urgent" }, "/[a-/" },
            { "/ab+c/", true, { "urgent", "Urgent", "/ab+c/" }, "" },
            { "//", true, { "urgent", "Urgent", "/ab+c/", "//" }, "" },
            { " \t ", true, { "urgent", "Urgent", "/ab+c/", "//" }, " \t " },
            { "/", true, { "urgent", "Urgent", "/ab+c/", "//", "/" }, "" },
            { "\t/(a+)+$/ ", true, { "urgent", "Urgent", "/ab+c/", "//", "/", "/(a+)+$/" }, "" },
            // Compiles for a general engine, never as the rules run it: refused, as it could never match.
            { "/(a|b|c|d|e|f|g|h){1000}/", false, { "urgent", "Urgent", "/ab+c/", "//", "/", "/(a+)+$/" },
                "/(a|b|c|d|e|f|g|h){1000}/" },
        };
        for (const auto& c : cases) {
            const QString typed = QString::fromUtf8(c.typed);
            page().patternField()->setText(typed);
            EXPECT_EQ(RulesPage::patternIsValid(typed), c.valid) << c.typed;
            EXPECT_EQ(page().invalidText()->isHidden(), c.valid) << c.typed;
            // Blank text is valid but disables the button, as it trims to nothing. A duplicate
            // leaves the button enabled, so that case is turned away only on submission.
            EXPECT_EQ(page().addButton()->isEnabled(), c.valid && !RulesPage::trimmed(typed).isEmpty()) << c.typed;
            // Return is pressed for refused text too, while the button is disabled, so the key
            // needs the same guard as the button: "/[a-/" must leave the list alone.
            QTest::keyClick(page().patternField(), Qt::Key_Return);
            EXPECT_EQ(prefs->capture().rules().skipPatterns, c.after) << c.typed;
            EXPECT_EQ(page().patternField()->text(), QString::fromUtf8(c.fieldAfter)) << c.typed;
        }
        EXPECT_EQ(page().invalidText()->text(), QStringLiteral("That regular expression isn\u2019t valid."));
        ASSERT_EQ(page().patternRows().size(), 6);
        // One flag for each pattern in stored order. The two plain words are false; the rest start
        // with a slash and count as expressions, even "//" and the lone "/", and show their text
        // in the monospaced family.
        const QList<bool> code { false, false, true, true, true, true };
        for (int i = 0; i < 6; ++i) {
            auto* kind = page().patternRows().at(i)->findChild<QLabel*>(QStringLiteral("kind"));
            EXPECT_EQ(kind->property("expression").toBool(), code[i]) << i;
            const QFont font = page().patternRows().at(i)->findChild<QLabel*>(QStringLiteral("entry"))->font();
            EXPECT_EQ(font.family() == ThemeFonts::monospaced(13).family(), code[i]) << i;
        }
        // The "Add" button adds like Return.
        page().patternField()->setText(QStringLiteral("invoice"));
        click(page().addButton());
        EXPECT_EQ(prefs->capture().rules().skipPatterns.last(), QStringLiteral("invoice"));

        // Removing from the middle keeps the order of the others.
        auto* remove = page().patternRows().at(1)->findChild<RemoveButton*>();
        EXPECT_EQ(remove->accessibleName(), QStringLiteral("Remove Urgent"));
        click(remove);
        EXPECT_EQ(prefs->capture().rules().skipPatterns,
            (QStringList { "urgent", "/ab+c/", "//", "/", "/(a+)+$/", "invoice" }));
        // The row is fetched again after the removal: index 1 held Urgent before and now holds the
        // pattern that followed it.
        EXPECT_EQ(rowText(page().patternRows().at(1)), QStringLiteral("/ab+c/"));
    }

    // Switch 1 is clicked alone first, which shows that it sets trimWhitespace without cleanLinks.
    // Clicking 0 and 2 then adds to the stored rules, and all three flags being true at the end
    // shows that a later click keeps what an earlier one set.
    TEST_F(RulesPageTest, TheSwitchesWriteTheirOwnFieldOfTheRules)
    {
        makeView(SettingsSection::rules).show();
        click(page().ruleSwitch(1));
        EXPECT_TRUE(prefs->capture().rules().trimWhitespace);
        EXPECT_FALSE(prefs->capture().rules().cleanLinks);
        click(page().ruleSwitch(0));
        click(page().ruleSwitch(2));
        const auto stored = CaptureRules::decode(*defaults.dataValue(QStringLiteral("captureRules")));
        ASSERT_TRUE(stored);
        EXPECT_TRUE(stored->cleanLinks && stored->trimWhitespace && stored->skipOneTimeCodes);
    }

    TEST_F(RulesPageTest, ForgetSoonerStartsAtAnHourOnceAndItsLifetimeCanChange)
    {
        makeView(SettingsSection::rules).show();
        auto added = RulesPage::addingRetention(prefs->capture().rules(), QStringLiteral("org.example.Bank"), "Bank");
        ASSERT_TRUE(added);
        prefs->capture().setRules(*added);
        EXPECT_FALSE(RulesPage::addingRetention(prefs->capture().rules(), QStringLiteral("org.example.Bank"), "Other"))
            << "an application already listed is not added again";
        ASSERT_EQ(page().retentionRows().size(), 1);
        auto* menu = page().retentionRows().at(0)->findChild<QComboBox*>();
        EXPECT_EQ(menu->currentText(), QStringLiteral("1 hour"));
        EXPECT_EQ(menu->width(), 130);
        // QComboBox emits activated() for a user's choice, not for setCurrentIndex(), so the
        // signal is sent by hand. Index 3 is one day: 24 * 60 = 1440 minutes.
        menu->setCurrentIndex(3);
        Q_EMIT menu->activated(3);
        EXPECT_EQ(prefs->capture().rules().appRetention.at(0).minutes, 1440);
        auto* remove = page().retentionRows().at(0)->findChild<RemoveButton*>();
        EXPECT_EQ(remove->accessibleName(), QStringLiteral("Stop forgetting Bank sooner"));
        click(remove);
        EXPECT_TRUE(prefs->capture().rules().appRetention.isEmpty());
        EXPECT_TRUE(page().retentionRows().isEmpty());
    }

    TEST_F(RulesPageTest, AutoPinNeedsAPinboardAndTwinsShareTheirRemoval)
    {
        make();
        CaptureRules rules;
        // The last value is the pinboard's ID. No board has the ID "gone", so the entry looks like
        // one whose pinboard was deleted later.
        rules.autoPin.append({ QStringLiteral("org.example.Notes"), QStringLiteral("Notes"), QStringLiteral("gone") });
        prefs->capture().setRules(rules);
        makeView(SettingsSection::rules).show();
        EXPECT_FALSE(page().noBoardsHint()->isHidden());
        EXPECT_FALSE(page().addAutoPinButton()->isEnabled());
        ASSERT_EQ(page().autoPinRows().size(), 1) << "existing rows stay without pinboards";
        EXPECT_EQ(page().autoPinRows().at(0)->findChild<QComboBox*>()->currentIndex(), -1);
        EXPECT_FALSE(
            RulesPage::addingAutoPin(prefs->capture().rules(), QStringLiteral("x"), "X", model->history().boards()));

        const Board work = makeBoard(QStringLiteral("Work"));
        makeBoard(QStringLiteral("Ideas"));
        EXPECT_TRUE(page().noBoardsHint()->isHidden());
        EXPECT_TRUE(page().addAutoPinButton()->isEnabled());
        // Adding the same application twice works here, unlike in the retention list. Both calls
        // take the first pinboard, Work, so the two Mail entries are equal; together with Notes
        // that makes three rows.
        for (int i = 0; i < 2; ++i)
            prefs->capture().setRules(*RulesPage::addingAutoPin(
                prefs->capture().rules(), "org.example.Mail", "Mail", model->history().boards()));
        ASSERT_EQ(page().autoPinRows().size(), 3);
        EXPECT_EQ(prefs->capture().rules().autoPin.at(1).boardID, work.id) << "the first pinboard";
        EXPECT_EQ(page().autoPinRows().at(0)->findChild<QComboBox*>()->currentIndex(), -1)
            << "a pinboard that is gone shows no choice";
        auto* remove = page().autoPinRows().at(2)->findChild<RemoveButton*>();
        EXPECT_EQ(remove->accessibleName(), QStringLiteral("Stop auto-pinning Mail"));
        // Removal goes by equal value, not by row: the click on row 2 also drops its twin in row
        // 1, which takes the list from three entries to one.
        click(remove);
        EXPECT_EQ(prefs->capture().rules().autoPin.size(), 1) << "equal twins go together";
        EXPECT_EQ(prefs->capture().rules().autoPin.at(0).boardID, QStringLiteral("gone"))
            << "kept until the user picks";
    }

    // addingRetention() checks the ID itself and refuses path separators, "..", an empty ID, white
    // space and letters outside ASCII. Rules set directly through setRules() bypass that check, so
    // the row has to cope with such an ID too: it gets the placeholder icon, while its lifetime
    // still reads normally.
    TEST_F(RulesPageTest, MalformedApplicationIDsAreRefusedAndShowThePlaceholder)
    {
        make();
        for (const char* id : { "../../etc/passwd", "a/b", "", "has space", "x\ny", "..", "\u00e9t\u00e9" })
            EXPECT_FALSE(RulesPage::addingRetention(CaptureRules(), QString::fromUtf8(id), "X")) << id;
        // Rules written by an older program or by hand may hold such IDs: they are shown, never looked up.
        CaptureRules rules;
        rules.appRetention.append({ QStringLiteral("../../../../etc/passwd"), QStringLiteral("Odd"), 15 });
        prefs->capture().setRules(rules);
        makeView(SettingsSection::rules).show();
        ASSERT_EQ(page().retentionRows().size(), 1);
        EXPECT_TRUE(
            page().retentionRows().at(0)->findChild<QLabel*>(QStringLiteral("icon"))->property("placeholder").toBool());
        EXPECT_EQ(page().retentionRows().at(0)->findChild<QComboBox*>()->currentText(), QStringLiteral("15 minutes"));
    }

    // The chooser lists the desktop entries of a private set of application folders.
    class RulesChooserTest : public RulesPageTest {
    protected:
        // The base part runs first; then the variables are saved and pointed at folders below the
        // test directory before a chooser reads them. The user's folder comes before the system
        // ones in the XDG lookup order.
        void SetUp() override
        {
            RulesPageTest::SetUp();
            m_savedHome = qgetenv("XDG_DATA_HOME");
            m_savedDirs = qgetenv("XDG_DATA_DIRS");
            qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("home")).toUtf8());
            qputenv("XDG_DATA_DIRS", dir.filePath(QStringLiteral("system")).toUtf8());
            const QString home = dir.filePath(QStringLiteral("home/applications"));
            const QString system = dir.filePath(QStringLiteral("system/applications"));
            QDir().mkpath(home);
            // An entry in a subfolder takes the folder into its ID with a dash:
            // vendor/editor.desktop becomes vendor-editor.
            QDir().mkpath(system + QStringLiteral("/vendor"));
            // Running Bank's Exec line would create this file, so its absence later shows that the
            // command was not started.
            const QByteArray ran = dir.filePath(QStringLiteral("ran")).toUtf8();
            write(system + "/org.example.Bank.desktop",
                "[Desktop Entry]\nType=Application\nName=Bank\nExec=sh -c 'touch " + ran + "'\nIcon=nothing-here\n");
            write(system + "/zeta.desktop", "[Desktop Entry]\nType=Application\nName=Zeta Notes\nExec=zeta %U\n");
            write(system + "/vendor/editor.desktop", "[Desktop Entry]\nType=Application\nName=editor\n");
            write(system + "/helper.desktop", "[Desktop Entry]\nType=Application\nName=Helper\nNoDisplay=true\n");
            write(system + "/site.desktop", "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.org\n");
            write(system + "/bad id.desktop", "[Desktop Entry]\nType=Application\nName=Bad\n");
            // The length is given because the text holds a null byte: 16 + 17 + 13 = 46 bytes.
            // Without it QByteArray would stop at the null, and the entry would read as a valid
            // one named Bin.
            write(system + "/binary.desktop", QByteArray("[Desktop Entry]\nType=Application\nName=Bin\0ary\n", 46));
            write(system + "/latin.desktop", "[Desktop Entry]\nType=Application\nName=Caf\xe9\n");
            QByteArray huge = "[Desktop Entry]\nType=Application\nName=Huge\n";
            // A comment line of 10 MiB follows an otherwise valid entry, so size is the sole
            // ground for leaving it out.
            huge.append(QByteArray(10 * 1024 * 1024, '#'));
            write(system + "/huge.desktop", huge);
            // The user's own entry hides the system one of the same ID.
            write(home + "/zeta.desktop", "[Desktop Entry]\nType=Application\nName=Zeta\nHidden=true\n");
            // The lower-case name tells the sort orders apart: alpha precedes Bank when case is
            // ignored, but would follow it in byte order.
            write(system + "/alpha.desktop", "[Desktop Entry]\nType=Application\nName=alpha\n");
        }
        void TearDown() override
        {
            qputenv("XDG_DATA_HOME", m_savedHome);
            qputenv("XDG_DATA_DIRS", m_savedDirs);
            RulesPageTest::TearDown();
        }
        static void write(const QString& path, const QByteArray& bytes)
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        // Takes the newest chooser below the view, as one that was answered can linger until its
        // deferred deletion is delivered. Null when none is left.
        ApplicationChooser* chooser()
        {
            const auto all = view->findChildren<ApplicationChooser*>();
            return all.isEmpty() ? nullptr : all.last();
        }
        QByteArray m_savedHome, m_savedDirs;
    };

    TEST_F(RulesChooserTest, TheChooserListsInstalledApplicationsAndAddsTheChosenOne)
    {
        makeView(SettingsSection::rules).show();
        click(page().addRetentionButton());
        ApplicationChooser* picker = chooser();
        ASSERT_TRUE(picker);
        EXPECT_FALSE(picker->isModal());
        EXPECT_EQ(picker->chooseButton()->text(), QStringLiteral("Choose App"));
        EXPECT_EQ(picker->shownIDs(), (QStringList { "alpha", "org.example.Bank", "vendor-editor" }))
            << "by name without case; hidden, NoDisplay, links, odd IDs, binary, non-UTF-8 and huge entries left out";
        EXPECT_FALSE(picker->chooseButton()->isEnabled());

        QTest::keyClicks(picker->searchField(), QStringLiteral("EXAMPLE"));
        EXPECT_EQ(picker->shownIDs(), QStringList { "org.example.Bank" }) << "the search reads IDs too";
        // The button becomes usable without a click in the list: a search that leaves a match is
        // enough to choose it.
        EXPECT_TRUE(picker->chooseButton()->isEnabled());
        picker->searchField()->setText(QStringLiteral("nothing like it"));
        EXPECT_TRUE(picker->shownIDs().isEmpty());
        EXPECT_FALSE(picker->chooseButton()->isEnabled());
        picker->searchField()->setText(QStringLiteral("bank"));
        click(picker->chooseButton());
        ASSERT_EQ(prefs->capture().rules().appRetention.size(), 1);
        EXPECT_EQ(prefs->capture().rules().appRetention.at(0),
            (CaptureRules::AppRetention { QStringLiteral("org.example.Bank"), QStringLiteral("Bank"), 60 }));
        // The chooser is deleted through a posted event, which is delivered explicitly here so
        // that the lookup below no longer finds it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(chooser()) << "the chooser is gone after its answer";
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("ran")))) << "an entry is data: its Exec never runs";
        EXPECT_TRUE(
            page().retentionRows().at(0)->findChild<QLabel*>(QStringLiteral("icon"))->property("placeholder").toBool())
            << "an icon that cannot be found shows the placeholder";

        // Cancelled: nothing changes. Chosen after the user left the section: still added.
        click(page().addRetentionButton());
        chooser()->reject();
        EXPECT_EQ(prefs->capture().rules().appRetention.size(), 1);
        makeBoard(QStringLiteral("Work"));
        click(page().addAutoPinButton());
        ApplicationChooser* later = chooser();
        view->showSection(SettingsSection::general);
        later->list()->setCurrentRow(0);
        // The signal is emitted by hand in place of a double click or Enter. Row 0 is alpha, the
        // first by name, and the chooser has to add it although the Rules page is no longer the
        // current one.
        Q_EMIT later->list()->itemActivated(later->list()->item(0));
        ASSERT_EQ(prefs->capture().rules().autoPin.size(), 1);
        EXPECT_EQ(prefs->capture().rules().autoPin.at(0).sourceID, QStringLiteral("alpha"));
    }

} // namespace
} // namespace velmo::test
