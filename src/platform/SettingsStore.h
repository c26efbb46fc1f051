#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

namespace velmo {

// One stored setting. The type is kept as written: a Boolean is read back as a Boolean, never as a number.
using SettingsValue = std::variant<bool, double, QString, QByteArray>;

// The program's typed key-value settings ("user defaults"). Readers apply their own defaults; nothing is
// registered. Every write is persisted at once, and what it holds is what was persisted: a write that fails
// changes nothing and says why. Used on the GUI thread only.
class SettingsStore : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SettingsStore() override = default;

    // The value under the key, or nothing when the key is absent or holds a value of no known type.
    virtual std::optional<SettingsValue> value(const QString& key) const = 0;
    // Stores the value and persists it; false when it could not be written to disk, and then the key keeps
    // its earlier value (writeFailed() tells why).
    [[nodiscard]] virtual bool setValue(const QString& key, const SettingsValue& value) = 0;
    // Removes the key and persists that; false as for setValue.
    [[nodiscard]] virtual bool remove(const QString& key) = 0;
    // Every key present, known type or not.
    virtual QStringList keys() const = 0;

    bool contains(const QString& key) const { return keys().contains(key); }

    // Typed readers: the value when it has that type, nothing otherwise.
    std::optional<bool> boolValue(const QString& key) const { return typed<bool>(key); }
    std::optional<double> numberValue(const QString& key) const { return typed<double>(key); }
    std::optional<QString> stringValue(const QString& key) const { return typed<QString>(key); }
    std::optional<QByteArray> dataValue(const QString& key) const { return typed<QByteArray>(key); }

Q_SIGNALS:
    // A change of the key could not be written; the sentence says what failed, and `cause` in a few words why
    // ("No space left on device"), for places with room for no more. The key is as it was.
    void writeFailed(const QString& key, const QString& reason, const QString& cause);
    // A change of the key was written.
    void written(const QString& key);

private:
    template <typename T> std::optional<T> typed(const QString& key) const
    {
        const auto stored = value(key);
        if (!stored)
            return std::nullopt;
        if (const T* v = std::get_if<T>(&*stored))
            return *v;
        return std::nullopt;
    }
};

} // namespace velmo
