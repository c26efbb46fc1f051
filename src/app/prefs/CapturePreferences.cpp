/*
 * Loads the capture settings once into members, answers reads from those and sends each change
 * through a setter that announces and stores it. Most setters leave these steps to
 * PreferenceWrite::assign. setRules does them itself, encoding the rules and taking them back when
 * the store refuses them.
 */
#include "app/prefs/CapturePreferences.h"

#include "app/prefs/PreferenceValues.h"
#include "app/prefs/PreferenceWrite.h"
#include "platform/SettingsStore.h"

namespace velmo {

namespace {
    // The stored values are found by these names; under a renamed key a saved setting would read
    // as its default.
    const QString kCapturePrefsStoreSensitive = QStringLiteral("storeSensitive");
    const QString kCapturePrefsRules = QStringLiteral("captureRules");
    const QString kCapturePrefsScreenshots = QStringLiteral("screenshots");
    const QString kCapturePrefsScreenshotToClipboard = QStringLiteral("screenshotToClipboard");
    const QString kCapturePrefsScreenshotFolder = QStringLiteral("screenshotFolder");
} // namespace

CapturePreferences::CapturePreferences(SettingsStore& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
{
    // Members are filled directly, without signals. The default applies only when no value can be
    // read, so a stored false stays false.
    m_storeSensitive = defaults.boolValue(kCapturePrefsStoreSensitive).value_or(false);
    // Rules that do not decode read as the defaults; the stored bytes stay until the rules next change.
    const auto storedRules = defaults.dataValue(kCapturePrefsRules);
    m_rules = (storedRules ? CaptureRules::decode(*storedRules) : std::nullopt).value_or(CaptureRules());
    m_screenshots = defaults.boolValue(kCapturePrefsScreenshots).value_or(false);
    m_snippets = defaults.boolValue(PreferenceValues::snippetsKey()).value_or(false);
    m_screenshotToClipboard = defaults.boolValue(kCapturePrefsScreenshotToClipboard).value_or(false);
    const auto folder = defaults.dataValue(kCapturePrefsScreenshotFolder);
    // Empty bytes are how setScreenshotFolder stores the absence of a folder, so they are read
    // back as nothing.
    m_screenshotFolder = folder && !folder->isEmpty() ? folder : std::nullopt;

    setScreenshotFolder(m_screenshotFolder);
}

void CapturePreferences::setStoreSensitive(bool value)
{
    PreferenceWrite::assign(*this, m_defaults, m_storeSensitive, value, &CapturePreferences::storeSensitiveWillChange,
        kCapturePrefsStoreSensitive, value);
}
void CapturePreferences::setScreenshots(bool value)
{
    PreferenceWrite::assign(*this, m_defaults, m_screenshots, value, &CapturePreferences::screenshotsWillChange,
        kCapturePrefsScreenshots, value);
}
void CapturePreferences::setSnippets(bool value)
{
    PreferenceWrite::assign(*this, m_defaults, m_snippets, value, &CapturePreferences::snippetsWillChange,
        PreferenceValues::snippetsKey(), value);
}
void CapturePreferences::setScreenshotToClipboard(bool value)
{
    PreferenceWrite::assign(*this, m_defaults, m_screenshotToClipboard, value,
        &CapturePreferences::screenshotToClipboardWillChange, kCapturePrefsScreenshotToClipboard, value);
}

void CapturePreferences::setRules(const CaptureRules& value)
{
    // Both signals come while rules() still returns the old rules, so a listener can compare them
    // with the new ones.
    Q_EMIT willChange();
    Q_EMIT rulesWillChange(value);
    // Kept for the way back if the store refuses the new rules.
    const CaptureRules before = m_rules;
    m_rules = value;
    const QByteArray encoded = value.encode();
    // Rules that cannot be encoded leave the stored ones as they are.
    if (encoded.isEmpty())
        return;
    if (!m_defaults.setValue(kCapturePrefsRules, encoded)) {
        // Rules that could not be stored are not in force either.
        Q_EMIT willChange();
        Q_EMIT rulesWillChange(before);
        m_rules = before;
    }
    // Sent after a rollback too, when rules() again returns the earlier rules.
    Q_EMIT changed();
}

void CapturePreferences::setScreenshotFolder(const std::optional<QByteArray>& value)
{
    // Empty bytes become nothing here, so the member has a single form for "no folder", while the
    // store is given empty data for it.
    const std::optional<QByteArray> folder = value && !value->isEmpty() ? value : std::nullopt;
    PreferenceWrite::assign(*this, m_defaults, m_screenshotFolder, folder,
        &CapturePreferences::screenshotFolderWillChange, kCapturePrefsScreenshotFolder, folder.value_or(QByteArray()));
}

} // namespace velmo
