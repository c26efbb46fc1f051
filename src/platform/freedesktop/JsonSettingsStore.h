#pragma once

#include "platform/SettingsStore.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace velmo {

// The settings store as one typed JSON file, "settings.json" in the given folder (normally
// $XDG_CONFIG_HOME/Velmo). Booleans, numbers and strings are JSON values of their own type; data is an
// object {"data": "<base64>"}. Every change rewrites the file atomically; one that cannot be written is
// undone. GUI thread only.
class JsonSettingsStore : public SettingsStore {
public:
    explicit JsonSettingsStore(QString folder);

    // $XDG_CONFIG_HOME/Velmo (~/.config/Velmo when the variable is unset).
    static QString defaultFolder();

    QString filePath() const;

    std::optional<SettingsValue> value(const QString& key) const override;
    [[nodiscard]] bool setValue(const QString& key, const SettingsValue& value) override;
    [[nodiscard]] bool remove(const QString& key) override;
    QStringList keys() const override;

private:
    void load();
    struct Failure {
        QString sentence;
        QString cause;
    };
    // Writes the file; what failed, none when it was written.
    std::optional<Failure> save() const;
    // Sets (or, with no value, removes) the key and writes the file; puts the key back when that failed.
    bool change(const QString& key, const std::optional<QJsonValue>& value);

    QString m_folder;
    // Kept as read, so entries of no known type survive every rewrite.
    QJsonObject m_values;
};

} // namespace velmo
