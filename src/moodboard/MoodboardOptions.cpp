/*
 * Turns a set of moodboard choices into compact JSON and back, and keeps that JSON in the settings
 * store. One table per enum holds its stored texts and serves both directions, so what encode
 * writes decode can read. Saving goes through encode and loading through decode. Decoding is all
 * or nothing: one bad field rejects the stored set, and load then falls back to the defaults.
 */
#include "moodboard/MoodboardOptions.h"

#include "platform/SettingsStore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <array>
#include <utility>

namespace velmo {

namespace {

    // Scans the table for an exact match and gives the value beside it. A text that is not listed,
    // such as "Grid" for "grid", gives nothing, which makes decode fail as a whole.
    template <typename Enum, std::size_t N>
    std::optional<Enum> moodboardOptionFrom(
        const std::array<std::pair<Enum, const char*>, N>& table, const QString& text)
    {
        for (const auto& [value, name] : table)
            if (text == QLatin1String(name))
                return value;
        return std::nullopt;
    }

    template <typename Enum, std::size_t N>
    QString moodboardOptionName(const std::array<std::pair<Enum, const char*>, N>& table, Enum value)
    {
        for (const auto& [entry, name] : table)
            if (entry == value)
                return QString::fromLatin1(name);
        // Reached only for a value without a row in its table. A new enumerator needs a row, or it
        // would be saved without a usable name and then fail to decode.
        return {};
    }

    // These texts are the saved form: renaming one makes settings stored with the old text
    // undecodable, so load would return the defaults. The array sizes are written out and must
    // grow with the rows.
    constexpr std::array<std::pair<MoodboardOptions::Layout, const char*>, 2> kMoodboardLayouts { {
        { MoodboardOptions::Layout::masonry, "masonry" },
        { MoodboardOptions::Layout::grid, "grid" },
    } };
    constexpr std::array<std::pair<MoodboardOptions::Spacing, const char*>, 3> kMoodboardSpacings { {
        { MoodboardOptions::Spacing::tight, "tight" },
        { MoodboardOptions::Spacing::regular, "regular" },
        { MoodboardOptions::Spacing::airy, "airy" },
    } };
    constexpr std::array<std::pair<MoodboardOptions::Background, const char*>, 3> kMoodboardBackgrounds { {
        { MoodboardOptions::Background::light, "light" },
        { MoodboardOptions::Background::paper, "paper" },
        { MoodboardOptions::Background::dark, "dark" },
    } };

} // namespace

QString MoodboardOptions::rawValue(Layout value) { return moodboardOptionName(kMoodboardLayouts, value); }
QString MoodboardOptions::rawValue(Spacing value) { return moodboardOptionName(kMoodboardSpacings, value); }
QString MoodboardOptions::rawValue(Background value) { return moodboardOptionName(kMoodboardBackgrounds, value); }

std::optional<MoodboardOptions::Layout> MoodboardOptions::layoutFrom(const QString& text)
{
    return moodboardOptionFrom(kMoodboardLayouts, text);
}

std::optional<MoodboardOptions::Spacing> MoodboardOptions::spacingFrom(const QString& text)
{
    return moodboardOptionFrom(kMoodboardSpacings, text);
}

std::optional<MoodboardOptions::Background> MoodboardOptions::backgroundFrom(const QString& text)
{
    return moodboardOptionFrom(kMoodboardBackgrounds, text);
}

QByteArray MoodboardOptions::encode() const
{
    // QJsonObject sorts its keys, so the default options give
    // {"background":"light","captions":true,"layout":"masonry","palette":true,"spacing":"regular"}
    // whatever the order of the inserts.
    QJsonObject object;
    object.insert(QStringLiteral("layout"), rawValue(layout));
    object.insert(QStringLiteral("spacing"), rawValue(spacing));
    object.insert(QStringLiteral("background"), rawValue(background));
    object.insert(QStringLiteral("captions"), captions);
    object.insert(QStringLiteral("palette"), palette);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<MoodboardOptions> MoodboardOptions::decode(const QByteArray& json)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue layoutValue = object.value(QStringLiteral("layout"));
    const QJsonValue spacingValue = object.value(QStringLiteral("spacing"));
    const QJsonValue backgroundValue = object.value(QStringLiteral("background"));
    const QJsonValue captionsValue = object.value(QStringLiteral("captions"));
    const QJsonValue paletteValue = object.value(QStringLiteral("palette"));
    // Types are checked before converting because QJsonValue's conversions do not report a
    // mismatch: toBool would turn a missing "captions" into false, although its default is true.
    if (!layoutValue.isString() || !spacingValue.isString() || !backgroundValue.isString() || !captionsValue.isBool()
        || !paletteValue.isBool())
        return std::nullopt;
    const auto layout = layoutFrom(layoutValue.toString());
    const auto spacing = spacingFrom(spacingValue.toString());
    const auto background = backgroundFrom(backgroundValue.toString());
    // The type was right but a text may still be unknown, for instance a layout name that has no
    // row in the table.
    if (!layout || !spacing || !background)
        return std::nullopt;
    MoodboardOptions options;
    options.layout = *layout;
    options.spacing = *spacing;
    options.background = *background;
    options.captions = captionsValue.toBool();
    options.palette = paletteValue.toBool();
    return options;
}

MoodboardOptions MoodboardOptions::load(const SettingsStore& defaults)
{
    const auto stored = defaults.value(QString::fromLatin1(storeKey));
    if (!stored)
        return {};
    // The JSON is kept as data; a text value is read the same way, anything else gives the defaults.
    QByteArray json;
    if (const auto* data = std::get_if<QByteArray>(&*stored))
        json = *data;
    else if (const auto* text = std::get_if<QString>(&*stored))
        json = text->toUtf8();
    else
        return {};
    return decode(json).value_or(MoodboardOptions {});
}

bool MoodboardOptions::save(SettingsStore& defaults) const
{
    return defaults.setValue(QString::fromLatin1(storeKey), encode());
}

} // namespace velmo
