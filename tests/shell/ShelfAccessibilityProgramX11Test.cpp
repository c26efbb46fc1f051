// The built program heard as a screen reader hears it, over the accessibility bus (AT-SPI), while it is driven
// by the keyboard alone: the focused card, the chosen tab, the rows of the card's menu (opened with Shift+F10)
// and the preview bubble (opened with Space, walked with Tab) each send their focus or state to the listener,
// and each carries its name and states in the tree.
#include "AccessibleProgramTest.h"

#include <QBuffer>
#include <QDBusMessage>
#include <QImage>
#include <QObject>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace velmo::test {

// The events the accessibility bus carries, as a screen reader receives them: the kind ("StateChanged",
// "Focus"), its detail ("focused", "selected", "checked"), its first number and the object that sent it.
class AtSpiEventLog final : public QObject {
    Q_OBJECT
public:
    struct Event {
        QString member;
        QString detail;
        int value = 0;
        AtSpiReader::Node node;
    };

    explicit AtSpiEventLog(const AtSpiReader& reader)
        : m_reader(reader)
    {
        for (const char* event : { "object:state-changed:focused", "object:state-changed:selected",
                 "object:state-changed:checked", "object:active-descendant-changed", "focus:", "window:activate" })
            m_registered &= reader.registerEvent(QString::fromLatin1(event));
        QDBusConnection bus = reader.bus();
        for (const auto& [interface, member] : { std::pair { "org.a11y.atspi.Event.Object", "StateChanged" },
                 std::pair { "org.a11y.atspi.Event.Object", "ActiveDescendantChanged" },
                 std::pair { "org.a11y.atspi.Event.Focus", "Focus" } })
            m_connected &= bus.connect(QString(), QString(), QString::fromLatin1(interface),
                QString::fromLatin1(member), this, SLOT(received(QDBusMessage)));
    }

    bool listening() const { return m_registered && m_connected; }
    qsizetype mark() const { return m_events.size(); }

    // The first event after `from` that `match` accepts, waiting for it up to `ms`.
    std::optional<Event> waitFor(qsizetype from, const std::function<bool(const Event&)>& match, int ms = 10000)
    {
        std::optional<Event> found;
        (void)QTest::qWaitFor(
            [&] {
                for (qsizetype i = from; i < m_events.size() && !found; ++i)
                    if (match(m_events.at(i)))
                        found = m_events.at(i);
                return found.has_value();
            },
            ms);
        return found;
    }

    // A focus gained by an object with this role whose name passes `name`.
    std::optional<Event> waitForFocus(qsizetype from, uint role, const std::function<bool(const QString&)>& name)
    {
        return waitFor(from, [&](const Event& e) {
            return e.member == QLatin1String("StateChanged") && e.detail == QLatin1String("focused") && e.value == 1
                && m_reader.role(e.node) == role && name(m_reader.name(e.node));
        });
    }

    QString describe(qsizetype from) const
    {
        QStringList out;
        for (qsizetype i = from; i < m_events.size(); ++i) {
            const Event& e = m_events.at(i);
            out.append(QStringLiteral("%1:%2=%3 [%4 \"%5\"]")
                           .arg(e.member, e.detail)
                           .arg(e.value)
                           .arg(m_reader.role(e.node))
                           .arg(m_reader.name(e.node)));
        }
        return out.join(QLatin1Char('\n'));
    }

private Q_SLOTS:
    void received(const QDBusMessage& message)
    {
        const QList<QVariant> args = message.arguments();
        m_events.append({ message.member(), args.value(0).toString(), args.value(1).toInt(),
            { message.service(), message.path() } });
    }

private:
    const AtSpiReader& m_reader;
    QList<Event> m_events;
    bool m_registered = true;
    bool m_connected = true;
};

namespace {

    class ShelfAccessibilityProgramX11Test : public AccessibleProgramTest {
    protected:
        std::optional<AtSpiReader::Node> programNode(const AtSpiReader& tree)
        {
            std::optional<AtSpiReader::Node> found;
            (void)QTest::qWaitFor(
                [&] {
                    for (const AtSpiReader::Node& app : tree.applications())
                        if (tree.processOf(app) == program.current()->processId())
                            found = app;
                    return found.has_value();
                },
                15000);
            return found;
        }
        // The screen reader's side (the tree and a listener the registry knows of before the program asks who
        // listens), then the program with three notes copied (the newest last) and its shelf opened by the hot
        // key, the keyboard on the newest card. The program's application in the tree; none without an
        // accessibility bus or when a step fails.
        std::optional<AtSpiReader::Node> openShelfHeard()
        {
            m_tree.emplace();
            if (!m_tree->isConnected())
                return std::nullopt;
            m_events = std::make_unique<AtSpiEventLog>(*m_tree);
            if (!m_events->listening()
                || !program.launch(ProgramLaunch()
                                       .with({ QStringLiteral("--login") })
                                       .set(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"))))
                return std::nullopt;
            for (const char* text : { "oldest note", "middle note.", "newest note" })
                if (!program.copyAndWait(QString::fromLatin1(text)))
                    return std::nullopt;
            const std::optional<AtSpiReader::Node> app = programNode(*m_tree);
            if (!app || !program.showShelf())
                return std::nullopt;
            if (!m_events->waitForFocus(
                    0, AtSpiReader::rolePushButton, [](const QString& name) { return name.contains("newest note"); })) {
                ADD_FAILURE() << m_events->describe(0).toStdString();
                return std::nullopt;
            }
            return app;
        }

        std::optional<AtSpiReader> m_tree;
        std::unique_ptr<AtSpiEventLog> m_events;
    };

    TEST_F(ShelfAccessibilityProgramX11Test, KeysAndTheScreenReaderHearTheCardsTabsMenuAndBubble)
    {
        // The hot key opens the shelf with the keyboard on the newest card: it is heard as the focus.
        const std::optional<AtSpiReader::Node> app = openShelfHeard();
        ASSERT_TRUE(app) << "no accessibility bus, or the program never joined its tree";
        const AtSpiReader& tree = *m_tree;
        AtSpiEventLog& events = *m_events;
        std::optional<AtSpiEventLog::Event> card = events.waitForFocus(
            0, AtSpiReader::rolePushButton, [](const QString& name) { return name.contains("newest note"); });
        ASSERT_TRUE(card);
        qsizetype from = events.mark();
        EXPECT_TRUE(tree.hasState(card->node, AtSpiReader::stateFocused));
        EXPECT_TRUE(tree.hasState(card->node, AtSpiReader::stateSelected));

        // Ctrl+] chooses the next tab: a page tab that is selected, and says so.
        from = events.mark();
        ASSERT_TRUE(program.key(QStringLiteral("ctrl+bracketright")));
        const std::optional<AtSpiEventLog::Event> tab = events.waitFor(from, [&](const AtSpiEventLog::Event& e) {
            return e.member == QLatin1String("StateChanged") && e.detail == QLatin1String("selected") && e.value == 1
                && tree.role(e.node) == AtSpiReader::rolePageTab;
        });
        ASSERT_TRUE(tab) << events.describe(from).toStdString();
        EXPECT_TRUE(tree.hasState(tab->node, AtSpiReader::stateSelected));
        EXPECT_EQ(tree.name(tab->node), QStringLiteral("Text"));
        ASSERT_TRUE(program.key(QStringLiteral("ctrl+bracketleft")));

        // "Saved items" is an on/off control, off; Ctrl+Shift+B turns it on and it is heard checked, then off.
        const std::optional<AtSpiReader::Node> saved = tree.find(
            *app, [&](const AtSpiReader::Node& node) { return tree.name(node) == QLatin1String("Saved items"); });
        ASSERT_TRUE(saved);
        EXPECT_EQ(tree.role(*saved), AtSpiReader::roleCheckBox);
        EXPECT_EQ(tree.keyBinding(*saved), QStringLiteral("Ctrl+Shift+B"));
        EXPECT_FALSE(tree.hasState(*saved, AtSpiReader::stateChecked));
        from = events.mark();
        ASSERT_TRUE(program.key(QStringLiteral("ctrl+shift+b")));
        EXPECT_TRUE(events.waitFor(from, [&](const AtSpiEventLog::Event& e) {
            return e.detail == QLatin1String("checked") && e.value == 1 && e.node.path == saved->path;
        })) << events.describe(from).toStdString();
        EXPECT_TRUE(tree.hasState(*saved, AtSpiReader::stateChecked));
        from = events.mark();
        ASSERT_TRUE(program.key(QStringLiteral("ctrl+shift+b")));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !tree.hasState(*saved, AtSpiReader::stateChecked); }, 10000));
        // The whole list is back, the focus on its newest card.
        ASSERT_TRUE(events.waitForFocus(from, AtSpiReader::rolePushButton, [](const QString& name) {
            return name.contains("newest note");
        })) << events.describe(from).toStdString();

        // → moves the focus: the next card is heard, focused and selected, its name read without a doubled stop.
        from = events.mark();
        ASSERT_TRUE(program.key(QStringLiteral("Right")));
        card = events.waitForFocus(
            from, AtSpiReader::rolePushButton, [](const QString& name) { return name.contains("middle note"); });
        ASSERT_TRUE(card) << events.describe(from).toStdString();
        EXPECT_TRUE(tree.hasState(card->node, AtSpiReader::stateSelected));
        EXPECT_TRUE(tree.name(card->node).endsWith(QLatin1String("middle note.")))
            << tree.name(card->node).toStdString();
        const AtSpiReader::Node middle = card->node;

        // Shift+F10 opens the focused card's menu on its first row, a menu item heard as the focus; ↓ the next.
        ASSERT_TRUE(program.waitForStillScreen());
        from = events.mark();
        ASSERT_TRUE(program.key(QStringLiteral("shift+F10")));
        const std::optional<AtSpiEventLog::Event> firstRow
            = events.waitForFocus(from, AtSpiReader::roleMenuItem, [](const QString& name) { return !name.isEmpty(); });
        ASSERT_TRUE(firstRow) << events.describe(from).toStdString();
        program.grabScreen(QStringLiteral("a11y-item-menu.png"));
        const std::optional<AtSpiReader::Node> menu = tree.find(*app, [&](const AtSpiReader::Node& node) {
            return tree.role(node) == AtSpiReader::rolePopupMenu && tree.hasState(node, AtSpiReader::stateShowing);
        });
        ASSERT_TRUE(menu) << "the rows stand in a menu";
        EXPECT_FALSE(tree.name(*menu).isEmpty());
        from = events.mark();
        ASSERT_TRUE(program.key(QStringLiteral("Down")));
        const QString firstName = tree.name(firstRow->node);
        const std::optional<AtSpiEventLog::Event> secondRow = events.waitForFocus(
            from, AtSpiReader::roleMenuItem, [&](const QString& name) { return name != firstName; });
        ASSERT_TRUE(secondRow) << events.describe(from).toStdString();
        ASSERT_TRUE(program.key(QStringLiteral("Escape")));
        ASSERT_TRUE(program.waitForStillScreen());

        // Space opens the bubble with the keyboard in it; Tab walks its buttons, the save button among them
        // named and checkable; Escape closes it and the card has the focus again.
        from = events.mark();
        ASSERT_TRUE(program.key(QStringLiteral("space")));
        ASSERT_TRUE(events.waitFor(from, [](const AtSpiEventLog::Event& e) {
            return e.member == QLatin1String("Focus");
        })) << events.describe(from).toStdString();
        QStringList reached;
        for (int i = 0; i < 8 && !reached.contains(QStringLiteral("Save for later")); ++i) {
            from = events.mark();
            ASSERT_TRUE(program.key(QStringLiteral("Tab")));
            const std::optional<AtSpiEventLog::Event> button = events.waitFor(from, [&](const AtSpiEventLog::Event& e) {
                const uint role = tree.role(e.node);
                return e.member == QLatin1String("StateChanged") && e.detail == QLatin1String("focused") && e.value == 1
                    && (role == AtSpiReader::rolePushButton || role == AtSpiReader::roleCheckBox);
            });
            ASSERT_TRUE(button) << events.describe(from).toStdString();
            reached.append(tree.name(button->node));
            if (reached.constLast() == QLatin1String("Save for later")) {
                EXPECT_EQ(tree.role(button->node), AtSpiReader::roleCheckBox);
                EXPECT_FALSE(tree.hasState(button->node, AtSpiReader::stateChecked));
            }
        }
        EXPECT_TRUE(reached.contains(QStringLiteral("Save for later"))) << reached.join(", ").toStdString();
        program.grabScreen(QStringLiteral("a11y-bubble-tab.png"));
        from = events.mark();
        ASSERT_TRUE(program.key(QStringLiteral("Escape")));
        card = events.waitForFocus(
            from, AtSpiReader::rolePushButton, [](const QString& name) { return name.contains("middle note"); });
        ASSERT_TRUE(card) << "the focus came back to the card\n" << events.describe(from).toStdString();
        EXPECT_EQ(card->node.path, middle.path);
    }

    // What a screen reader is told of the program's windows and editors: the shelf is a frame with its title;
    // the bubble's text is named by its item, and browsing with the bubble open is heard as the next item; F10's
    // menu starts on its first row; the New Pinboard field is heard taking the keys, and Tab goes on to its
    // colours, a radio group whose chosen colour is checked.
    TEST_F(ShelfAccessibilityProgramX11Test, WindowsBubbleMenusAndEditorsAreHeardByTheirNames)
    {
        const std::optional<AtSpiReader::Node> app = openShelfHeard();
        ASSERT_TRUE(app) << "no accessibility bus, or the program never joined its tree";
        const AtSpiReader& tree = *m_tree;
        AtSpiEventLog& events = *m_events;

        // The shelf's window is a frame named by its title, as every window of the program is.
        const std::optional<AtSpiReader::Node> shelf = tree.find(
            *app,
            [&](const AtSpiReader::Node& node) {
                return tree.hasState(node, AtSpiReader::stateShowing)
                    && tree.name(node) == QStringLiteral("Velmo — Clipboard History");
            },
            1);
        ASSERT_TRUE(shelf) << "no window named by the shelf's title";
        EXPECT_EQ(tree.role(*shelf), AtSpiReader::roleFrame);

        // Space: the bubble's text takes the keys, heard by the item's name.
        qsizetype from = events.mark();
        ASSERT_TRUE(program.key(QStringLiteral("space")));
        std::optional<AtSpiEventLog::Event> text = events.waitFor(from, [&](const AtSpiEventLog::Event& e) {
            return e.detail == QLatin1String("focused") && e.value == 1 && tree.name(e.node) == "newest note";
        });
        ASSERT_TRUE(text) << "the bubble's text named by its item\n" << events.describe(from).toStdString();
        // → browses to the next item with the bubble open: its text is heard.
        ASSERT_TRUE(program.waitForStillScreen());
        from = events.mark();
        ASSERT_TRUE(program.key(QStringLiteral("Right")));
        text = events.waitFor(from, [&](const AtSpiEventLog::Event& e) {
            return e.detail == QLatin1String("focused") && e.value == 1 && tree.name(e.node) == "middle note.";
        });
        ASSERT_TRUE(text) << "the next item heard\n" << events.describe(from).toStdString();
        ASSERT_TRUE(program.key(QStringLiteral("Escape")));
        ASSERT_TRUE(program.waitForStillScreen());

        // F10: the program's menu, its first row heard as the focus.
        from = events.mark();
        ASSERT_TRUE(program.key(QStringLiteral("F10")));
        ASSERT_TRUE(events.waitForFocus(from, AtSpiReader::roleMenuItem, [](const QString& name) {
            return !name.isEmpty();
        })) << events.describe(from).toStdString();
        program.grabScreen(QStringLiteral("a11y-f10-menu.png"));
        ASSERT_TRUE(program.key(QStringLiteral("Escape")));
        ASSERT_TRUE(program.waitForStillScreen());

        // Ctrl+N: the New Pinboard field is heard taking the keys; Tab goes on to the chosen colour, a radio
        // button that is checked; → checks the next.
        from = events.mark();
        ASSERT_TRUE(program.key(QStringLiteral("ctrl+n")));
        ASSERT_TRUE(events.waitFor(from, [&](const AtSpiEventLog::Event& e) {
            return e.detail == QLatin1String("focused") && e.value == 1 && tree.name(e.node) == "Pinboard name";
        })) << events.describe(from).toStdString();
        from = events.mark();
        ASSERT_TRUE(program.key(QStringLiteral("Tab")));
        const std::optional<AtSpiEventLog::Event> swatch = events.waitForFocus(
            from, AtSpiReader::roleRadioButton, [](const QString& name) { return name.startsWith("Colour "); });
        ASSERT_TRUE(swatch) << events.describe(from).toStdString();
        EXPECT_TRUE(tree.hasState(swatch->node, AtSpiReader::stateChecked));
        program.grabScreen(QStringLiteral("a11y-pinboard-colour.png"));
        from = events.mark();
        ASSERT_TRUE(program.key(QStringLiteral("Right")));
        const std::optional<AtSpiEventLog::Event> next = events.waitForFocus(
            from, AtSpiReader::roleRadioButton, [&](const QString& name) { return name != tree.name(swatch->node); });
        ASSERT_TRUE(next) << events.describe(from).toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return tree.hasState(next->node, AtSpiReader::stateChecked); }, 5000));
        EXPECT_FALSE(tree.hasState(swatch->node, AtSpiReader::stateChecked));
        ASSERT_TRUE(program.key(QStringLiteral("Escape")));
    }

    // The settings window as a screen reader finds it: a frame with its title, each switch named by its row's
    // title (none "Toggle setting"), and every control that takes the keyboard named (no unnamed stop before
    // the page's first control).
    TEST_F(ShelfAccessibilityProgramX11Test, SettingsSwitchesAreNamedAndNoStopIsUnnamed)
    {
        AtSpiReader tree;
        ASSERT_TRUE(tree.isConnected()) << "no accessibility bus on this session";
        ASSERT_TRUE(program.launch(ProgramLaunch()
                                       .with({ QStringLiteral("--login") })
                                       .set(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"))));
        const std::optional<AtSpiReader::Node> app = programNode(tree);
        ASSERT_TRUE(app) << "the program never joined the accessibility tree";
        ASSERT_TRUE(program.showShelf());
        ASSERT_TRUE(program.key(QStringLiteral("ctrl+comma")));
        std::optional<AtSpiReader::Node> window;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                window = tree.find(
                    *app, [&](const AtSpiReader::Node& node) { return tree.name(node) == "Velmo Settings"; }, 1);
                return window && tree.hasState(*window, AtSpiReader::stateShowing);
            },
            15000));
        EXPECT_EQ(tree.role(*window), AtSpiReader::roleFrame);
        const auto showing
            = [&](const AtSpiReader::Node& node) { return tree.hasState(node, AtSpiReader::stateShowing); };
        const auto switchNamed = [&](const QString& name) {
            return tree.find(*window, [&](const AtSpiReader::Node& node) {
                const uint role = tree.role(node);
                return (role == AtSpiReader::roleCheckBox || role == AtSpiReader::roleToggleButton)
                    && tree.name(node) == name && showing(node);
            });
        };
        // The General page.
        ASSERT_TRUE(QTest::qWaitFor([&] { return switchNamed(QStringLiteral("Open at login")).has_value(); }, 10000));
        EXPECT_TRUE(switchNamed(QStringLiteral("Clipboard history")));
        EXPECT_FALSE(tree.find(*window,
            [&](const AtSpiReader::Node& node) { return tree.name(node) == QLatin1String("Toggle setting"); }));
        const auto unnamedStops = [&] {
            QStringList found;
            for (const AtSpiReader::Node& node : tree.findAll(*window, [&](const AtSpiReader::Node& node) {
                     return showing(node) && tree.hasState(node, AtSpiReader::stateFocusable)
                         && tree.name(node).isEmpty();
                 }))
                found.append(QString::number(tree.role(node)));
            return found;
        };
        EXPECT_EQ(unnamedStops(), QStringList()) << "roles of controls that take the keyboard without a name";
    }

    // The guide's edge tiles are a radio group: the edge the shelf opens at is checked.
    TEST_F(ShelfAccessibilityProgramX11Test, TheGuidesEdgeTilesAreARadioGroup)
    {
        AtSpiReader tree;
        ASSERT_TRUE(tree.isConnected()) << "no accessibility bus on this session";
        program.setting(QStringLiteral("onboardingVersion"), 0.0);
        ASSERT_TRUE(program.launch(
            ProgramLaunch().set(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"))));
        const std::optional<AtSpiReader::Node> app = programNode(tree);
        ASSERT_TRUE(app) << "the program never joined the accessibility tree";
        std::optional<AtSpiReader::Node> guide;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                guide = tree.find(
                    *app, [&](const AtSpiReader::Node& node) { return tree.name(node) == "Welcome to Velmo"; }, 1);
                return guide && tree.hasState(*guide, AtSpiReader::stateShowing);
            },
            15000));
        EXPECT_EQ(tree.role(*guide), AtSpiReader::roleFrame);
        // Return goes on from the welcome to the shortcut step, where the tiles are.
        ASSERT_TRUE(program.key(QStringLiteral("Return")));
        const auto tile = [&](const QString& name) {
            return tree.find(*guide, [&](const AtSpiReader::Node& node) {
                return tree.name(node) == name && tree.hasState(node, AtSpiReader::stateShowing);
            });
        };
        std::optional<AtSpiReader::Node> bottom;
        std::optional<AtSpiReader::Node> top;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                bottom = tile(QStringLiteral("Tray at the bottom"));
                top = tile(QStringLiteral("Tray at the top"));
                return bottom && top;
            },
            10000));
        EXPECT_EQ(tree.role(*bottom), AtSpiReader::roleRadioButton);
        EXPECT_TRUE(tree.hasState(*bottom, AtSpiReader::stateChecked));
        EXPECT_EQ(tree.role(*top), AtSpiReader::roleRadioButton);
        EXPECT_FALSE(tree.hasState(*top, AtSpiReader::stateChecked));
        ASSERT_TRUE(tree.press(*top));
        EXPECT_TRUE(QTest::qWaitFor([&] { return tree.hasState(*top, AtSpiReader::stateChecked); }, 5000));
        EXPECT_FALSE(tree.hasState(*bottom, AtSpiReader::stateChecked));
    }

    // With the history off and nothing in it, the shelf's "Start Clipboard History" has the keyboard when the hot
    // key brings it: a screen reader hears the button by its name, and Space presses it as a click does.
    TEST_F(ShelfAccessibilityProgramX11Test, TheStartButtonOfAnEmptyShelfTakesTheKeyboardAndIsHeard)
    {
        AtSpiReader tree;
        ASSERT_TRUE(tree.isConnected()) << "no accessibility bus on this session";
        AtSpiEventLog events(tree);
        ASSERT_TRUE(events.listening());
        program.setting(QStringLiteral("captureEnabled"), false);
        ASSERT_TRUE(program.launch(ProgramLaunch()
                                       .with({ QStringLiteral("--login") })
                                       .set(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"))));
        ASSERT_TRUE(programNode(tree)) << "the program never joined the accessibility tree";
        const qsizetype from = events.mark();
        ASSERT_TRUE(program.showShelf());
        const std::optional<AtSpiEventLog::Event> start = events.waitForFocus(from, AtSpiReader::rolePushButton,
            [](const QString& name) { return name == QLatin1String("Start Clipboard History"); });
        ASSERT_TRUE(start) << events.describe(from).toStdString();
        EXPECT_TRUE(tree.hasState(start->node, AtSpiReader::stateFocused));
        ASSERT_TRUE(program.waitForStillScreen());
        program.grabScreen(QStringLiteral("a11y-start-history.png"));
        ASSERT_TRUE(program.key(QStringLiteral("space")));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return JsonSettingsStore(program.configFolder()).boolValue(QStringLiteral("captureEnabled")) == true;
            },
            10000))
            << program.logText();
        ASSERT_TRUE(program.copyAndWait(QStringLiteral("kept once started")));
    }

    // The moodboard sheet by keys: three pictures selected and Ctrl+Shift+M open it with the keyboard on a chosen
    // option, a checked radio button; Tab walks the sheet's own controls round and never the cards behind it; an
    // arrow moves along a row and Space chooses; Escape closes the sheet and the keyboard is on the card it left.
    TEST_F(ShelfAccessibilityProgramX11Test, TheMoodboardSheetHoldsTheKeyboardAndGivesItBack)
    {
        m_tree.emplace();
        ASSERT_TRUE(m_tree->isConnected()) << "no accessibility bus on this session";
        const AtSpiReader& tree = *m_tree;
        AtSpiEventLog events(tree);
        ASSERT_TRUE(events.listening());
        ASSERT_TRUE(program.launch(ProgramLaunch()
                                       .with({ QStringLiteral("--login") })
                                       .set(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"))));
        for (const QColor colour : { QColor(200, 40, 40), QColor(40, 160, 60), QColor(40, 70, 200) }) {
            QImage picture(120, 80, QImage::Format_RGB32);
            picture.fill(colour);
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "png");
            const int before = program.itemCount();
            ASSERT_TRUE(program.x().run(QStringLiteral("xclip"),
                { QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                    QStringLiteral("image/png") },
                png));
            ASSERT_TRUE(QTest::qWaitFor([&] { return program.itemCount() == before + 1; }, 15000)) << program.logText();
        }
        ASSERT_TRUE(programNode(tree)) << "the program never joined the accessibility tree";
        qsizetype from = events.mark();
        ASSERT_TRUE(program.showShelf());
        const std::optional<AtSpiEventLog::Event> card
            = events.waitForFocus(from, AtSpiReader::rolePushButton, [](const QString&) { return true; });
        ASSERT_TRUE(card) << events.describe(from).toStdString();
        ASSERT_TRUE(program.waitForStillScreen());

        const QStringList sheetControls { "Masonry", "Grid", "Tight", "Regular", "Airy", "Light", "Paper", "Dark",
            "Captions", "Palette", "Image", "PDF", "Layers", "Copy", "Paste" };
        const auto inSheet = [&](const QString& name) {
            return sheetControls.contains(name) || name.startsWith(QLatin1String("Paste into "))
                || name.endsWith(QLatin1String(" background"));
        };
        const auto focusedControl = [&](qsizetype since) {
            return events.waitFor(since, [&](const AtSpiEventLog::Event& e) {
                return e.member == QLatin1String("StateChanged") && e.detail == QLatin1String("focused")
                    && e.value == 1;
            });
        };
        from = events.mark();
        ASSERT_TRUE(program.key(QStringLiteral("ctrl+a")));
        ASSERT_TRUE(program.key(QStringLiteral("ctrl+shift+m")));
        std::optional<AtSpiEventLog::Event> first = events.waitFor(from, [&](const AtSpiEventLog::Event& e) {
            return e.detail == QLatin1String("focused") && e.value == 1 && inSheet(tree.name(e.node));
        });
        ASSERT_TRUE(first) << "the sheet took the keyboard\n" << events.describe(from).toStdString();
        EXPECT_EQ(tree.role(first->node), AtSpiReader::roleRadioButton) << tree.name(first->node).toStdString();
        EXPECT_TRUE(tree.hasState(first->node, AtSpiReader::stateChecked));
        ASSERT_TRUE(program.waitForStillScreen());
        program.grabScreen(QStringLiteral("a11y-moodboard-sheet.png"));

        // Tab walks the sheet round: back to where it began, every stop one of the sheet's controls.
        QStringList walked { tree.name(first->node) };
        std::optional<AtSpiEventLog::Event> spacing;
        for (int i = 0; i < 12; ++i) {
            from = events.mark();
            ASSERT_TRUE(program.key(QStringLiteral("Tab")));
            const std::optional<AtSpiEventLog::Event> stop = focusedControl(from);
            ASSERT_TRUE(stop) << walked.join(", ").toStdString();
            walked.append(tree.name(stop->node));
            ASSERT_TRUE(inSheet(walked.constLast())) << "Tab left the sheet: " << walked.join(", ").toStdString();
            if (walked.constLast() == QLatin1String("Regular"))
                spacing = stop;
            if (stop->node.path == first->node.path)
                break;
        }
        EXPECT_EQ(walked.constLast(), walked.constFirst()) << walked.join(", ").toStdString();
        ASSERT_TRUE(spacing) << "the chosen spacing is a stop: " << walked.join(", ").toStdString();
        EXPECT_EQ(tree.role(spacing->node), AtSpiReader::roleRadioButton);

        // Tab to the spacing row's chosen option; → moves to the next and Space chooses it.
        for (int i = 0; i < 12 && !tree.hasState(spacing->node, AtSpiReader::stateFocused); ++i)
            ASSERT_TRUE(program.key(QStringLiteral("Tab")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return tree.hasState(spacing->node, AtSpiReader::stateFocused); }, 5000));
        from = events.mark();
        ASSERT_TRUE(program.key(QStringLiteral("Right")));
        const std::optional<AtSpiEventLog::Event> airy = events.waitForFocus(
            from, AtSpiReader::roleRadioButton, [](const QString& name) { return name == QLatin1String("Airy"); });
        ASSERT_TRUE(airy) << events.describe(from).toStdString();
        ASSERT_TRUE(program.key(QStringLiteral("space")));
        EXPECT_TRUE(QTest::qWaitFor([&] { return tree.hasState(airy->node, AtSpiReader::stateChecked); }, 5000));
        EXPECT_FALSE(tree.hasState(spacing->node, AtSpiReader::stateChecked));

        // Escape: the sheet goes and the card it left has the keyboard again.
        from = events.mark();
        ASSERT_TRUE(program.key(QStringLiteral("Escape")));
        const std::optional<AtSpiEventLog::Event> back = events.waitForFocus(
            from, AtSpiReader::rolePushButton, [&](const QString& name) { return !inSheet(name); });
        ASSERT_TRUE(back) << events.describe(from).toStdString();
        EXPECT_EQ(back->node.path, card->node.path);
        EXPECT_FALSE(program.shelfWindow().isEmpty()) << "Escape closed the sheet, not the shelf";
    }

} // namespace
} // namespace velmo::test

#include "ShelfAccessibilityProgramX11Test.moc"
