#pragma once

#include "platform/SettingsStore.h"

#include <QMap>

namespace velmo::test {

// An in-memory settings store that records every write, for tests.
class FakeSettingsStore : public SettingsStore {
public:
    std::optional<SettingsValue> value(const QString& key) const override
    {
        const auto it = m_values.constFind(key);
        if (it == m_values.constEnd())
            return std::nullopt;
        return *it;
    }
    bool setValue(const QString& key, const SettingsValue& value) override
    {
        m_values.insert(key, value);
        writes.append(key);
        return true;
    }
    bool remove(const QString& key) override
    {
        m_values.remove(key);
        writes.append(key);
        return true;
    }
    QStringList keys() const override { return m_values.keys(); }

    // Keys in the order they were written or removed.
    QStringList writes;

private:
    QMap<QString, SettingsValue> m_values;
};

} // namespace velmo::test
