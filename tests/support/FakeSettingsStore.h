#pragma once

#include "platform/SettingsStore.h"

#include <QMap>

namespace velmo::test {

// An in-memory settings store that records every write, for tests. A test can make every write fail, as on a
// full disk: the values then stay as they were.
class FakeSettingsStore : public SettingsStore {
public:
    FakeSettingsStore() = default;
    // Tests start over with a fresh store's contents (the signals' connections stay).
    FakeSettingsStore(const FakeSettingsStore& other)
        : SettingsStore()
        , writes(other.writes)
        , failure(other.failure)
        , m_values(other.m_values)
    {
    }
    FakeSettingsStore& operator=(const FakeSettingsStore& other)
    {
        writes = other.writes;
        failure = other.failure;
        m_values = other.m_values;
        return *this;
    }

    std::optional<SettingsValue> value(const QString& key) const override
    {
        const auto it = m_values.constFind(key);
        if (it == m_values.constEnd())
            return std::nullopt;
        return *it;
    }
    bool setValue(const QString& key, const SettingsValue& value) override
    {
        if (refused(key))
            return false;
        m_values.insert(key, value);
        writes.append(key);
        Q_EMIT written(key);
        return true;
    }
    bool remove(const QString& key) override
    {
        if (refused(key))
            return false;
        m_values.remove(key);
        writes.append(key);
        Q_EMIT written(key);
        return true;
    }
    QStringList keys() const override { return m_values.keys(); }

    // Keys in the order they were written or removed.
    QStringList writes;
    // While set, every write fails with this sentence.
    QString failure;

private:
    bool refused(const QString& key)
    {
        if (failure.isEmpty())
            return false;
        Q_EMIT writeFailed(key, failure, failure);
        return true;
    }

    QMap<QString, SettingsValue> m_values;
};

} // namespace velmo::test
