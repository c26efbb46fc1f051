/*
 * Keeps the application's settings in memory, backed by the settings store. Construction reads
 * each key, with a default for whatever is missing or unreadable, and the setters then keep field
 * and store in step while telling listeners before and after the change. Enum settings are stored
 * as text, so their text forms are part of the stored format. Capture rules and the screenshot
 * folder are stored as bytes and have setters of their own, because their stored form needs extra
 * handling. The fields are read from the store only once, at construction.
 */
#include "app/Preferences.h"

#include "platform/SettingsStore.h"
#include "platform/SoundPlayer.h"

namespace velmo {

namespace {
    // Finds the value whose text form equals raw, so reading and writing share one table of texts.
    // The comparison is exact and case-sensitive, and a value absent from the array cannot be read
    // back. Since rawValue is overloaded, the type E given by the caller selects the right
    // function.
    template <typename E, std::size_t N>
    std::optional<E> fromRaw(const std::array<E, N>& all, const QString& raw, QString (*rawValue)(E))
    {
        for (E value : all)
            if (rawValue(value) == raw)
                return value;
        return std::nullopt;
    }

    // The stored names of the settings. Changing one leaves the old value unread, and the setting
    // falls back to its default at the next start.
    const QString kShowMenuBarIcon = QStringLiteral("showMenuBarIcon");
    const QString kShowInDock = QStringLiteral("showInDock");
    const QString kCopyToast = QStringLiteral("copyToast");
    const QString kToastPlacement = QStringLiteral("toastPlacement");
    const QString kCaptureSound = QStringLiteral("captureSound");
    const QString kPlaySound = QStringLiteral("playSound");
    const QString kSoundName = QStringLiteral("soundName");
    const QString kSoundVolume = QStringLiteral("soundVolume");
    const QString kStoreSensitive = QStringLiteral("storeSensitive");
    const QString kSortOrder = QStringLiteral("sortOrder");
    const QString kDefaultList = QStringLiteral("defaultList");
    const QString kCardSize = QStringLiteral("cardSize");
    const QString kShelfEdge = QStringLiteral("shelfEdge");
    const QString kShowGuide = QStringLiteral("showGuide");
    const QString kLinkPreviews = QStringLiteral("linkPreviews");
    const QString kCaptureRules = QStringLiteral("captureRules");
    const QString kScreenshots = QStringLiteral("screenshots");
    const QString kSnippets = QStringLiteral("snippets");
    const QString kAiActions = QStringLiteral("aiActions");
    const QString kScreenshotToast = QStringLiteral("screenshotToast");
    const QString kScreenshotToClipboard = QStringLiteral("screenshotToClipboard");
    const QString kScreenshotFolder = QStringLiteral("screenshotFolder");
} // namespace

// Two values need only one test, but a third one would silently be stored as "lastUsed" until it
// is handled here. The same holds for CardSize and "regular" below.
QString Preferences::rawValue(SortOrder value)
{
    return value == SortOrder::firstCopied ? QStringLiteral("firstCopied") : QStringLiteral("lastUsed");
}

QString Preferences::rawValue(CardSize value)
{
    return value == CardSize::compact ? QStringLiteral("compact") : QStringLiteral("regular");
}

// The final return serves only a value outside the enum, and gives the same text as the default
// placement.
QString Preferences::rawValue(ToastPlacement value)
{
    switch (value) {
    case ToastPlacement::automatic:
        return QStringLiteral("automatic");
    case ToastPlacement::notch:
        return QStringLiteral("notch");
    case ToastPlacement::top:
        return QStringLiteral("top");
    }
    return QStringLiteral("automatic");
}

// For example, "firstCopied" gives SortOrder::firstCopied, while "FirstCopied" gives nullopt and
// leaves the choice of a default to the caller. The two functions below work the same way.
std::optional<Preferences::SortOrder> Preferences::sortOrderFromRawValue(const QString& raw)
{
    return fromRaw<SortOrder>(allSortOrders, raw, &Preferences::rawValue);
}

std::optional<Preferences::CardSize> Preferences::cardSizeFromRawValue(const QString& raw)
{
    return fromRaw<CardSize>(allCardSizes, raw, &Preferences::rawValue);
}

std::optional<Preferences::ToastPlacement> Preferences::toastPlacementFromRawValue(const QString& raw)
{
    return fromRaw<ToastPlacement>(allToastPlacements, raw, &Preferences::rawValue);
}

// Loads everything straight into the fields, without signals or writes; the screenshot folder at
// the end is the exception.
Preferences::Preferences(SettingsStore& defaults, SoundPlayer& sounds, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_sounds(sounds)
{
    // Turns a missing key into an empty text, so that for the enum settings a missing and an
    // unknown value take the same path to the default.
    const auto string = [&](const QString& key) { return defaults.stringValue(key).value_or(QString()); };

    m_showMenuBarIcon = defaults.boolValue(kShowMenuBarIcon).value_or(true);
    m_showInDock = defaults.boolValue(kShowInDock).value_or(false);
    m_copyToast = defaults.boolValue(kCopyToast).value_or(true);
    m_toastPlacement = toastPlacementFromRawValue(string(kToastPlacement)).value_or(ToastPlacement::automatic);
    // An older-style answer under playSound is used only if captureSound is absent. A stored false
    // for captureSound is a real value and wins over playSound being true.
    m_captureSound = defaults.boolValue(kCaptureSound).value_or(defaults.boolValue(kPlaySound).value_or(false));
    // Only a missing name is replaced by "Pop"; a stored empty name is kept as it is.
    m_soundName = defaults.stringValue(kSoundName).value_or(QStringLiteral("Pop"));
    m_soundVolume = defaults.numberValue(kSoundVolume).value_or(0.45);
    m_storeSensitive = defaults.boolValue(kStoreSensitive).value_or(false);
    m_sortOrder = sortOrderFromRawValue(string(kSortOrder)).value_or(SortOrder::lastUsed);
    m_defaultList = defaults.stringValue(kDefaultList).value_or(QStringLiteral("history"));
    m_cardSize = cardSizeFromRawValue(string(kCardSize)).value_or(CardSize::regular);
    m_shelfEdge = ShelfEdges::fromRawValue(string(kShelfEdge)).value_or(ShelfEdge::bottom);
    m_showGuide = defaults.boolValue(kShowGuide).value_or(false);
    m_linkPreviews = defaults.boolValue(kLinkPreviews).value_or(false);
    // Rules that do not decode read as the defaults; the stored bytes stay until the rules next change.
    const auto storedRules = defaults.dataValue(kCaptureRules);
    // Two failures fall through to the default rules: no stored bytes, and bytes that decode()
    // rejects.
    m_rules = (storedRules ? CaptureRules::decode(*storedRules) : std::nullopt).value_or(CaptureRules());
    m_screenshots = defaults.boolValue(kScreenshots).value_or(false);
    m_snippets = defaults.boolValue(kSnippets).value_or(false);
    m_aiActions = defaults.boolValue(kAiActions).value_or(true);
    m_screenshotToast = defaults.boolValue(kScreenshotToast).value_or(true);
    m_screenshotToClipboard = defaults.boolValue(kScreenshotToClipboard).value_or(false);
    const auto folder = defaults.dataValue(kScreenshotFolder);
    // Empty bytes mean "no folder chosen", the form in which setScreenshotFolder() stores nullopt.
    m_screenshotFolder = folder && !folder->isEmpty() ? folder : std::nullopt;

    // Written back at every start, so the key always exists afterwards.
    setScreenshotFolder(m_screenshotFolder);
}

// Announce (the object, then the setting with its new value), store, write the key, report.
#define VELMO_ASSIGN(field, signal, key, stored)                                                                       \
    do {                                                                                                               \
        Q_EMIT willChange();                                                                                           \
        Q_EMIT signal(value);                                                                                          \
        field = value;                                                                                                 \
        m_defaults.setValue(key, stored);                                                                              \
        Q_EMIT changed();                                                                                              \
    } while (false)

// This and the following one-line setters run the same sequence: willChange(), the setting's own
// signal with the new value, the field, the store, then changed(). During the first two signals
// the field still holds the old value, so listeners must take the new one from the argument. Equal
// values are not filtered out, so a listener that sets the same setting again would start another
// round. The macro relies on the parameter being named value.
void Preferences::setShowMenuBarIcon(bool value)
{
    VELMO_ASSIGN(m_showMenuBarIcon, showMenuBarIconWillChange, kShowMenuBarIcon, value);
}
void Preferences::setShowInDock(bool value) { VELMO_ASSIGN(m_showInDock, showInDockWillChange, kShowInDock, value); }
void Preferences::setCopyToast(bool value) { VELMO_ASSIGN(m_copyToast, copyToastWillChange, kCopyToast, value); }
// Enum setters pass two forms: the enum to the signal and the field, the text form to the store.
// The text must be one that the matching function for reading back accepts, or the setting returns
// to its default at the next start.
void Preferences::setToastPlacement(ToastPlacement value)
{
    VELMO_ASSIGN(m_toastPlacement, toastPlacementWillChange, kToastPlacement, rawValue(value));
}
void Preferences::setCaptureSound(bool value)
{
    VELMO_ASSIGN(m_captureSound, captureSoundWillChange, kCaptureSound, value);
}
void Preferences::setSoundName(const QString& value)
{
    VELMO_ASSIGN(m_soundName, soundNameWillChange, kSoundName, value);
}
// Stored as the double it arrives as; the narrowing to float happens only at playback.
void Preferences::setSoundVolume(double value)
{
    VELMO_ASSIGN(m_soundVolume, soundVolumeWillChange, kSoundVolume, value);
}
void Preferences::setStoreSensitive(bool value)
{
    VELMO_ASSIGN(m_storeSensitive, storeSensitiveWillChange, kStoreSensitive, value);
}
void Preferences::setSortOrder(SortOrder value)
{
    VELMO_ASSIGN(m_sortOrder, sortOrderWillChange, kSortOrder, rawValue(value));
}
// The list is a free text here, not an enum, so no check is made against known names, neither on
// setting nor on loading.
void Preferences::setDefaultList(const QString& value)
{
    VELMO_ASSIGN(m_defaultList, defaultListWillChange, kDefaultList, value);
}
void Preferences::setCardSize(CardSize value)
{
    VELMO_ASSIGN(m_cardSize, cardSizeWillChange, kCardSize, rawValue(value));
}
void Preferences::setShelfEdge(ShelfEdge value)
{
    VELMO_ASSIGN(m_shelfEdge, shelfEdgeWillChange, kShelfEdge, ShelfEdges::rawValue(value));
}
void Preferences::setShowGuide(bool value) { VELMO_ASSIGN(m_showGuide, showGuideWillChange, kShowGuide, value); }
void Preferences::setLinkPreviews(bool value)
{
    VELMO_ASSIGN(m_linkPreviews, linkPreviewsWillChange, kLinkPreviews, value);
}
void Preferences::setScreenshots(bool value)
{
    VELMO_ASSIGN(m_screenshots, screenshotsWillChange, kScreenshots, value);
}
// Hands out the key so that code elsewhere can refer to this setting without repeating the text.
QString Preferences::snippetsKey() { return kSnippets; }

void Preferences::setSnippets(bool value) { VELMO_ASSIGN(m_snippets, snippetsWillChange, kSnippets, value); }
void Preferences::setAiActions(bool value) { VELMO_ASSIGN(m_aiActions, aiActionsWillChange, kAiActions, value); }
void Preferences::setScreenshotToast(bool value)
{
    VELMO_ASSIGN(m_screenshotToast, screenshotToastWillChange, kScreenshotToast, value);
}
void Preferences::setScreenshotToClipboard(bool value)
{
    VELMO_ASSIGN(m_screenshotToClipboard, screenshotToClipboardWillChange, kScreenshotToClipboard, value);
}

#undef VELMO_ASSIGN

// Written out instead of using the macro because the stored form comes from encode() and may turn
// out to be empty.
void Preferences::setRules(const CaptureRules& value)
{
    Q_EMIT willChange();
    Q_EMIT rulesWillChange(value);
    m_rules = value;
    const QByteArray encoded = value.encode();
    // Rules that cannot be encoded leave the stored ones as they are.
    if (encoded.isEmpty())
        return;
    m_defaults.setValue(kCaptureRules, encoded);
    Q_EMIT changed();
}

// Accepts nullopt or empty bytes as "no folder" and treats both alike, in the signal, the field
// and the store.
void Preferences::setScreenshotFolder(const std::optional<QByteArray>& value)
{
    // The copy is needed: the constructor passes m_screenshotFolder itself, so value may refer to
    // the very field that is assigned below.
    const std::optional<QByteArray> folder = value && !value->isEmpty() ? value : std::nullopt;
    Q_EMIT willChange();
    Q_EMIT screenshotFolderWillChange(folder);
    m_screenshotFolder = folder;
    // The store gets empty bytes for "no folder" instead of losing the key; the constructor turns
    // them back into nullopt.
    m_defaults.setValue(kScreenshotFolder, folder.value_or(QByteArray()));
    Q_EMIT changed();
}

// A factor for card measures: a length of 200 becomes 164 with compact cards and stays 200 with
// regular ones.
double Preferences::cardScale() const { return m_cardSize == CardSize::compact ? 0.82 : 1.0; }

// Does nothing while the capture sound is off, so it can be called on each capture without a test.
// Name and volume are read at the moment of playing.
void Preferences::playCaptureSound()
{
    if (!m_captureSound)
        return;
    m_sounds.play(m_soundName, float(m_soundVolume));
}

} // namespace velmo
