/*
 * Loads the shelf's settings once, at construction, and afterwards serves them from memory. Each
 * setter hands its field, its announcing signal, its key and the storable form of the value to
 * PreferenceWrite::assign, which does the rest and puts the old value back when the write fails.
 * The setters drop the returned bool, so a caller learns of a failure from the signals and the
 * getter.
 */
#include "app/prefs/ShelfPreferences.h"

#include "app/prefs/PreferenceWrite.h"
#include "platform/SettingsStore.h"

namespace velmo {

namespace {
    // The names under which values lie in the store; renaming one makes the value saved under the
    // old name unreachable, and the default applies again.
    const QString kShelfPrefsSortOrder = QStringLiteral("sortOrder");
    const QString kShelfPrefsDefaultList = QStringLiteral("defaultList");
    const QString kShelfPrefsCardSize = QStringLiteral("cardSize");
    const QString kShelfPrefsShelfEdge = QStringLiteral("shelfEdge");
    const QString kShelfPrefsShowGuide = QStringLiteral("showGuide");
    const QString kShelfPrefsLinkPreviews = QStringLiteral("linkPreviews");
    const QString kShelfPrefsAiActions = QStringLiteral("aiActions");
} // namespace

ShelfPreferences::ShelfPreferences(SettingsStore& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
{
    // An absent key becomes an empty string, which is no stored name of a sort order or card size,
    // so absent and unknown values both end in the default given to value_or.
    const auto string = [&](const QString& key) { return defaults.stringValue(key).value_or(QString()); };
    m_sortOrder = PreferenceValues::sortOrderFromRawValue(string(kShelfPrefsSortOrder)).value_or(SortOrder::lastUsed);
    // Any stored text is accepted here; it is not checked against known lists.
    m_defaultList = defaults.stringValue(kShelfPrefsDefaultList).value_or(QStringLiteral("history"));
    m_cardSize = PreferenceValues::cardSizeFromRawValue(string(kShelfPrefsCardSize)).value_or(CardSize::regular);
    m_shelfEdge = ShelfEdges::fromRawValue(string(kShelfPrefsShelfEdge)).value_or(ShelfEdge::bottom);
    m_showGuide = defaults.boolValue(kShelfPrefsShowGuide).value_or(false);
    m_linkPreviews = defaults.boolValue(kShelfPrefsLinkPreviews).value_or(false);
    m_aiActions = defaults.boolValue(kShelfPrefsAiActions).value_or(true);
}

void ShelfPreferences::setSortOrder(SortOrder value)
{
    // There is no test for an unchanged value: setting the present order again still announces,
    // writes and reports.
    PreferenceWrite::assign(*this, m_defaults, m_sortOrder, value, &ShelfPreferences::sortOrderWillChange,
        kShelfPrefsSortOrder, PreferenceValues::rawValue(value));
}
void ShelfPreferences::setDefaultList(const QString& value)
{
    PreferenceWrite::assign(*this, m_defaults, m_defaultList, value, &ShelfPreferences::defaultListWillChange,
        kShelfPrefsDefaultList, value);
}
void ShelfPreferences::setCardSize(CardSize value)
{
    PreferenceWrite::assign(*this, m_defaults, m_cardSize, value, &ShelfPreferences::cardSizeWillChange,
        kShelfPrefsCardSize, PreferenceValues::rawValue(value));
}
void ShelfPreferences::setShelfEdge(ShelfEdge value)
{
    PreferenceWrite::assign(*this, m_defaults, m_shelfEdge, value, &ShelfPreferences::shelfEdgeWillChange,
        kShelfPrefsShelfEdge, ShelfEdges::rawValue(value));
}
void ShelfPreferences::setShowGuide(bool value)
{
    PreferenceWrite::assign(
        *this, m_defaults, m_showGuide, value, &ShelfPreferences::showGuideWillChange, kShelfPrefsShowGuide, value);
}
void ShelfPreferences::setLinkPreviews(bool value)
{
    PreferenceWrite::assign(*this, m_defaults, m_linkPreviews, value, &ShelfPreferences::linkPreviewsWillChange,
        kShelfPrefsLinkPreviews, value);
}
void ShelfPreferences::setAiActions(bool value)
{
    PreferenceWrite::assign(
        *this, m_defaults, m_aiActions, value, &ShelfPreferences::aiActionsWillChange, kShelfPrefsAiActions, value);
}

// Computed from the card size at each call. While cardSizeWillChange is being delivered it still
// gives the old scale, because the field is replaced only after the announcement.
double ShelfPreferences::cardScale() const { return m_cardSize == CardSize::compact ? 0.82 : 1.0; }

} // namespace velmo
