#pragma once

#include "platform/SettingsStore.h"

#include <QJsonObject>
#include <QString>

namespace velmo {

// The settings store as one typed JSON file, "settings.json" in the given folder (normally
// $XDG_CONFIG_HOME/Velmo). Booleans, numbers and strings are JSON values of their own type; data is an
// object {"data": "<base64>"}. Every change rewrites the file atomically. GUI thread only.
class JsonSettingsStore : public SettingsStore {
public:
    explicit JsonSettingsStore(QString folder);

    // $XDG_CONFIG_HOME/Velmo (~/.config/Velmo when the variable is unset).
    static QString defaultFolder();

    QString filePath() const;

    std::optional<SettingsValue> value(const QString& key) const override;
    bool setValue(const QString& key, const SettingsValue& value) override;
    bool remove(const QString& key) override;
    QStringList keys() const override;

private:
    void load();
    bool save() const;

    QString m_folder;
    // Kept as read, so entries of no known type survive every rewrite.
    QJsonObject m_values;
};

} // namespace velmo
