/*
 * Checks how mood board choices are read from and written to a settings store, and which export
 * format is suggested for a target application. Stored options are taken whole or not at all: one
 * missing or mistyped key makes Options::load return the defaults, and loading leaves the stored
 * value alone. The format tests cover MoodboardFormats, which maps a desktop id or a remembered
 * raw string to a format. Each case that touches settings gets a new FakeSettingsStore, so nothing
 * carries over between cases.
 */
#include "moodboard/MoodboardOptions.h"
#include "moodboard/MoodboardFormat.h"
#include "support/FakeSettingsStore.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

    using Options = MoodboardOptions;

    // Both arguments are pasted in as raw JSON, not as quoted strings. Passing 1 therefore yields
    // a number, and passing true with its own quotation marks yields a string, which is how the
    // wrong-type cases are made.
    QByteArray optionsJson(const char* palette = "true", const char* captions = "false")
    {
        return QByteArray(R"({"layout":"grid","spacing":"airy","background":"dark","captions":)") + captions
            + R"(,"palette":)" + palette + "}";
    }

    TEST(MoodboardOptionsTest, StoredOptionsDecodeOnlyWhenWhole)
    {
        // This matches what optionsJson() gives without arguments. Layout, spacing, background and
        // captions differ from the defaults, so a fallback to defaults cannot be mistaken for a
        // successful decode.
        Options custom;
        custom.layout = Options::Layout::grid;
        custom.spacing = Options::Spacing::airy;
        custom.background = Options::Background::dark;
        custom.captions = false;
        // This equals the default on purpose of the missing-key case: filling in only the absent
        // palette would produce custom, while the test expects all five defaults.
        custom.palette = true;

        struct Case {
            const char* name;
            std::optional<SettingsValue> stored;
            Options expected;
        };
        // The wrong inputs fail at different depths: the setting is not data at all, the data is
        // not JSON, the JSON is not an object, or one value has the wrong type or spelling. "Grid"
        // fails because names are matched with their case.
        const QList<Case> cases {
            { "nothing stored", std::nullopt, Options {} },
            { "all five keys", SettingsValue(optionsJson()), custom },
            { "extra keys are ignored",
                SettingsValue(QByteArray(R"({"layout":"grid","spacing":"airy","background":"dark","captions":false,)"
                                         R"("palette":true,"zoom":3})")),
                custom },
            { "missing palette key gives all defaults",
                SettingsValue(QByteArray(R"({"layout":"grid","spacing":"airy","background":"dark","captions":false})")),
                Options {} },
            { "Boolean stored as a number", SettingsValue(optionsJson("1")), Options {} },
            { "Boolean stored as text", SettingsValue(optionsJson("\"true\"")), Options {} },
            { "misspelt layout",
                SettingsValue(QByteArray(R"({"layout":"Grid","spacing":"airy","background":"dark","captions":false,)"
                                         R"("palette":true})")),
                Options {} },
            { "not JSON", SettingsValue(QByteArray("{layout")), Options {} },
            { "a JSON array", SettingsValue(QByteArray("[1,2]")), Options {} },
            { "the setting is a number", SettingsValue(3.0), Options {} },
            { "the setting is a Boolean", SettingsValue(true), Options {} },
        };
        for (const Case& c : cases) {
            test::FakeSettingsStore defaults;
            if (c.stored)
                defaults.setValue(QStringLiteral("moodboardOptions"), *c.stored);
            // The load comes before the check of the stored value, so a load that rewrote or
            // removed bad data would be noticed.
            EXPECT_EQ(Options::load(defaults), c.expected) << c.name;
            // Bad stored data stays where it is until the next save.
            if (c.stored) {
                EXPECT_EQ(defaults.value(QStringLiteral("moodboardOptions")), c.stored) << c.name;
            }
        }
    }

    TEST(MoodboardOptionsTest, SaveAndLoadRoundTripEveryChoice)
    {
        // The loops give 2 × 3 × 3 = 18 combinations of layout, spacing and background.
        for (const auto layout : { Options::Layout::masonry, Options::Layout::grid })
            for (const auto spacing : { Options::Spacing::tight, Options::Spacing::regular, Options::Spacing::airy })
                for (const auto background :
                    { Options::Background::light, Options::Background::paper, Options::Background::dark }) {
                    // The Booleans are derived from the loop values instead of having loops of
                    // their own. Their four true/false pairs still occur, for example both false
                    // for masonry with tight and both true for grid with airy. The initialiser is
                    // positional, so it depends on the member order of MoodboardOptions.
                    Options options { layout, spacing, background, layout == Options::Layout::grid,
                        spacing != Options::Spacing::tight };
                    test::FakeSettingsStore defaults;
                    ASSERT_TRUE(options.save(defaults));
                    EXPECT_EQ(Options::load(defaults), options);
                }
        test::FakeSettingsStore defaults;
        ASSERT_TRUE(Options {}.save(defaults));
        // A round trip alone would still pass if a key were renamed in both directions. Comparing
        // exact bytes fixes the key names, their alphabetical order and the compact form, and also
        // shows the default values.
        EXPECT_EQ(defaults.dataValue(QStringLiteral("moodboardOptions")),
            QByteArray(
                R"({"background":"light","captions":true,"layout":"masonry","palette":true,"spacing":"regular"})"));
    }

    TEST(MoodboardOptionsTest, RecommendationByDesktopId)
    {
        struct Case {
            std::optional<QString> id;
            std::optional<MoodboardFormat> expected;
        };
        // An empty result means no single suggestion, which is different from image, the answer
        // for unknown, empty and absent ids. Letter case is ignored. Browser ids must match in
        // full: adding ".beta" or ".nightly" turns the result into image, whereas the pdf entry
        // ending in ".beta" is still recognised.
        const QList<Case> cases {
            { std::nullopt, MoodboardFormat::image },
            { QStringLiteral("org.inkscape.Inkscape"), MoodboardFormat::layers },
            { QStringLiteral("INKSCAPE"), MoodboardFormat::layers },
            { QStringLiteral("COM.FIGMA.DESKTOP"), MoodboardFormat::layers },
            { QStringLiteral("Penpot"), MoodboardFormat::layers },
            { QStringLiteral("libreoffice-impress"), MoodboardFormat::pdf },
            { QStringLiteral("org.kde.okular"), MoodboardFormat::pdf },
            { QStringLiteral("com.adobe.illustrator.beta"), MoodboardFormat::pdf },
            { QStringLiteral("com.apple.keynote"), MoodboardFormat::image },
            { QStringLiteral("firefox"), std::nullopt },
            { QStringLiteral("org.mozilla.firefox"), std::nullopt },
            { QStringLiteral("Chromium"), std::nullopt },
            { QStringLiteral("com.google.chrome"), std::nullopt },
            { QStringLiteral("com.google.chrome.beta"), MoodboardFormat::image },
            { QStringLiteral("org.mozilla.firefox.nightly"), MoodboardFormat::image },
            { QStringLiteral("org.gnome.gedit"), MoodboardFormat::image },
            { QString(), MoodboardFormat::image },
        };
        for (const Case& c : cases)
            EXPECT_EQ(MoodboardFormats::recommended(c.id), c.expected)
                << c.id.value_or(QStringLiteral("<none>")).toStdString();
    }

    TEST(MoodboardOptionsTest, RawValuesAndTheRememberedWebFormat)
    {
        // Raw names are case-sensitive, unlike desktop ids, so "PDF" and "Airy" give no value.
        EXPECT_EQ(MoodboardFormats::fromRaw(QStringLiteral("layers")), MoodboardFormat::layers);
        EXPECT_EQ(MoodboardFormats::fromRaw(QStringLiteral("PDF")), std::nullopt);
        EXPECT_EQ(Options::layoutFrom(QStringLiteral("masonry")), Options::Layout::masonry);
        EXPECT_EQ(Options::spacingFrom(QStringLiteral("Airy")), std::nullopt);

        struct Case {
            std::optional<SettingsValue> stored;
            MoodboardFormat expected;
        };
        // An absent setting, an unknown name and a value that is not text all end at image, so
        // webFormat has a usable answer in each of these cases.
        const QList<Case> cases {
            { std::nullopt, MoodboardFormat::image },
            { SettingsValue(QStringLiteral("pdf")), MoodboardFormat::pdf },
            { SettingsValue(QStringLiteral("layers")), MoodboardFormat::layers },
            { SettingsValue(QStringLiteral("svg")), MoodboardFormat::image },
            { SettingsValue(2.0), MoodboardFormat::image },
        };
        for (const Case& c : cases) {
            test::FakeSettingsStore defaults;
            if (c.stored)
                defaults.setValue(QStringLiteral("moodboardWebFormat"), *c.stored);
            EXPECT_EQ(MoodboardFormats::webFormat(defaults), c.expected);
        }
    }

} // namespace
} // namespace velmo
