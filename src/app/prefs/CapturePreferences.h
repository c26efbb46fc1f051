#pragma once

#include "rules/CaptureRules.h"

#include <QByteArray>
#include <QObject>
#include <optional>

namespace velmo {

class SettingsStore;

// The settings of what is captured and how: sensitive contents, the capture rules, screenshots and their
// folder, and text shortcuts. Each assignment is announced (with the new value, before it is stored),
// stored, written at once and then reported through `changed`. Lives on the GUI thread.
class CapturePreferences : public QObject {
    Q_OBJECT
public:
    // Writes the screenshot folder back at once, so that its key always exists afterwards.
    explicit CapturePreferences(SettingsStore& defaults, QObject* parent = nullptr);

    bool storeSensitive() const { return m_storeSensitive; }
    const CaptureRules& rules() const { return m_rules; }
    bool screenshots() const { return m_screenshots; }
    bool snippets() const { return m_snippets; }
    bool screenshotToClipboard() const { return m_screenshotToClipboard; }
    // The bookmark of the watched screenshot folder; nothing when none is chosen.
    const std::optional<QByteArray>& screenshotFolder() const { return m_screenshotFolder; }

    void setStoreSensitive(bool value);
    void setRules(const CaptureRules& value);
    void setScreenshots(bool value);
    void setSnippets(bool value);
    void setScreenshotToClipboard(bool value);
    // Empty data counts as no folder.
    void setScreenshotFolder(const std::optional<QByteArray>& value);

Q_SIGNALS:
    void willChange();
    void storeSensitiveWillChange(bool value);
    void rulesWillChange(const velmo::CaptureRules& value);
    void screenshotsWillChange(bool value);
    void snippetsWillChange(bool value);
    void screenshotToClipboardWillChange(bool value);
    void screenshotFolderWillChange(const std::optional<QByteArray>& value);
    void changed();

private:
    SettingsStore& m_defaults;

    bool m_storeSensitive;
    CaptureRules m_rules;
    bool m_screenshots;
    bool m_snippets;
    bool m_screenshotToClipboard;
    std::optional<QByteArray> m_screenshotFolder;
};

} // namespace velmo
