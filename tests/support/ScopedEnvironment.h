#pragma once

#include <QByteArray>
#include <initializer_list>
#include <vector>

namespace velmo::test {

// Environment variables set or unset while the object lives; each comes back as it was (set or not) when it goes.
class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ~ScopedEnvironment()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->had)
                qputenv(it->name, it->value);
            else
                qunsetenv(it->name);
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    void set(const char* name, const QByteArray& value)
    {
        save(name);
        qputenv(name, value);
    }
    void unset(std::initializer_list<const char*> names)
    {
        for (const char* name : names) {
            save(name);
            qunsetenv(name);
        }
    }

private:
    struct Saved {
        const char* name;
        QByteArray value;
        bool had;
    };
    void save(const char* name) { m_saved.push_back({ name, qgetenv(name), qEnvironmentVariableIsSet(name) }); }

    std::vector<Saved> m_saved;
};

} // namespace velmo::test
