/*
 * Turns setting values into the names they are stored under and back. The forward direction is a
 * fixed choice per enumerator; the backward direction has no table of its own but tries each
 * listed value through rawValue, so the two cannot disagree on spelling.
 */
#include "app/prefs/PreferenceValues.h"

namespace velmo {

namespace {
    // Compares raw with the name of each value in turn and gives the first match; the comparison
    // is case-sensitive. For "compact" the CardSize search passes over "regular" and returns
    // CardSize::compact, while "Compact" ends in nullopt.
    template <typename E, std::size_t N>
    std::optional<E> preferenceFromRaw(const std::array<E, N>& all, const QString& raw, QString (*rawValue)(E))
    {
        for (E value : all)
            if (rawValue(value) == raw)
                return value;
        return std::nullopt;
    }
} // namespace

QString PreferenceValues::snippetsKey() { return QStringLiteral("snippets"); }

QString PreferenceValues::rawValue(SortOrder value)
{
    return value == SortOrder::firstCopied ? QStringLiteral("firstCopied") : QStringLiteral("lastUsed");
}

QString PreferenceValues::rawValue(CardSize value)
{
    return value == CardSize::compact ? QStringLiteral("compact") : QStringLiteral("regular");
}

QString PreferenceValues::rawValue(ToastPlacement value)
{
    switch (value) {
    case ToastPlacement::automatic:
        return QStringLiteral("automatic");
    case ToastPlacement::notch:
        return QStringLiteral("notch");
    case ToastPlacement::top:
        return QStringLiteral("top");
    }
    // Reached only by a value outside the three enumerators, which is then stored as automatic.
    return QStringLiteral("automatic");
}

std::optional<PreferenceValues::SortOrder> PreferenceValues::sortOrderFromRawValue(const QString& raw)
{
    return preferenceFromRaw<SortOrder>(allSortOrders, raw, &PreferenceValues::rawValue);
}

std::optional<PreferenceValues::CardSize> PreferenceValues::cardSizeFromRawValue(const QString& raw)
{
    return preferenceFromRaw<CardSize>(allCardSizes, raw, &PreferenceValues::rawValue);
}

std::optional<PreferenceValues::ToastPlacement> PreferenceValues::toastPlacementFromRawValue(const QString& raw)
{
    return preferenceFromRaw<ToastPlacement>(allToastPlacements, raw, &PreferenceValues::rawValue);
}

} // namespace velmo
