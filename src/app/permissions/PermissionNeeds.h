#pragma once

#include "app/permissions/MissingPermission.h"

#include <QList>

namespace velmo {

// The permissions the features the user turned on still lack. Implemented by the application model; GUI thread.
class PermissionNeeds {
public:
    virtual ~PermissionNeeds() = default;
    virtual QList<MissingPermission> missingPermissions() const = 0;
};

} // namespace velmo
