#pragma once

#include "update/engine/UpdateInformation.h"

#include <memory>
#include <vector>

namespace Vane {

class UpdateChecker;

// Where a check's offered updates go: the update window, which installs
// itself here. Without one, a check still ends with its result code.
class UpdatePresenter {
public:
    virtual ~UpdatePresenter() = default;
    // True while an update window exists, shown or not: a check then fetches nothing.
    virtual bool UpdateWindowIsOpen() const = 0;
    // Called from inside the check, before it completes, with the entries to
    // offer in manifest order. The presenter may keep the checker (for its
    // settings, IgnoreVersion and Result) for as long as it shows them.
    virtual void ChooseUpdate(const std::shared_ptr<UpdateChecker>& checker,
                              const std::vector<std::shared_ptr<UpdateInformation>>& updates) = 0;
};

// The presenter in place, or null. The setter returns the one it replaced.
std::shared_ptr<UpdatePresenter> updatePresenter();
std::shared_ptr<UpdatePresenter> setUpdatePresenter(std::shared_ptr<UpdatePresenter> presenter);

} // namespace Vane
