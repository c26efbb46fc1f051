/*
 * Keeps each settings enumeration together with the list of its values and its conversions to and
 * from text. Settings are stored by name rather than by number, so enumerators may be reordered
 * without changing what a stored value means.
 */
#pragma once

#include <QString>
#include <array>
#include <optional>

namespace velmo {

// The enumerated values of the user's settings and their stored names.
class PreferenceValues {
public:
    enum class SortOrder { lastUsed, firstCopied };
    enum class CardSize { regular, compact };
    enum class ToastPlacement { automatic, notch, top };

    // These lists drive the conversion from text: an enumerator left out of its list could still
    // be written but would not be recognised when read back.
    static constexpr std::array<SortOrder, 2> allSortOrders { SortOrder::lastUsed, SortOrder::firstCopied };
    static constexpr std::array<CardSize, 2> allCardSizes { CardSize::regular, CardSize::compact };
    static constexpr std::array<ToastPlacement, 3> allToastPlacements { ToastPlacement::automatic,
        ToastPlacement::notch, ToastPlacement::top };

    // The settings key of the text-shortcuts switch.
    static QString snippetsKey();

    static QString rawValue(SortOrder value);
    static QString rawValue(CardSize value);
    static QString rawValue(ToastPlacement value);
    static std::optional<SortOrder> sortOrderFromRawValue(const QString& raw);
    static std::optional<CardSize> cardSizeFromRawValue(const QString& raw);
    static std::optional<ToastPlacement> toastPlacementFromRawValue(const QString& raw);
};

} // namespace velmo
