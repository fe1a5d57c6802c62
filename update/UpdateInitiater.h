#pragma once

namespace Vane {

// A pending hand-off to an update installer: releasing the last reference
// starts the installer. Until the installer path exists nothing is pending.
class UpdateInitiater {
public:
    UpdateInitiater() = default;
    virtual ~UpdateInitiater();
    UpdateInitiater(const UpdateInitiater&) = delete;
    UpdateInitiater& operator=(const UpdateInitiater&) = delete;
};

} // namespace Vane
