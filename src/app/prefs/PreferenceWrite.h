#pragma once

#include "platform/SettingsStore.h"

#include <QObject>
#include <QString>

namespace velmo {

// One change of a setting in a group of settings (a QObject with willChange() and changed() signals): the
// group is told, then the setting's own signal with the new value; the value is kept, its key written at once,
// and the change reported. A write that fails is taken back the same way (told, announced with the stored
// value, kept, reported), so that the setting and everything that follows it show what is stored; the store
// says why it failed. GUI thread.
class PreferenceWrite {
public:
    template <typename Group, typename Field, typename Signal, typename Stored>
    static bool assign(Group& group, SettingsStore& defaults, Field& field, const Field& value, Signal announce,
        const QString& key, const Stored& stored)
    {
        Q_EMIT group.willChange();
        Q_EMIT(group.*announce)(value);
        const Field before = field;
        field = value;
        const bool written = defaults.setValue(key, stored);
        if (!written) {
            Q_EMIT group.willChange();
            Q_EMIT(group.*announce)(before);
            field = before;
        }
        Q_EMIT group.changed();
        return written;
    }
};

} // namespace velmo
