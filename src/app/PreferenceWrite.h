#pragma once

#include "platform/SettingsStore.h"

#include <QObject>
#include <QString>

namespace velmo {

// One change of a setting in a group of settings (a QObject with willChange() and changed() signals): the
// group is told, then the setting's own signal with the new value; the value is kept, its key written at once,
// and the change reported. GUI thread.
class PreferenceWrite {
public:
    template <typename Group, typename Field, typename Signal, typename Stored>
    static void assign(Group& group, SettingsStore& defaults, Field& field, const Field& value, Signal announce,
        const QString& key, const Stored& stored)
    {
        Q_EMIT group.willChange();
        Q_EMIT(group.*announce)(value);
        field = value;
        defaults.setValue(key, stored);
        Q_EMIT group.changed();
    }
};

} // namespace velmo
