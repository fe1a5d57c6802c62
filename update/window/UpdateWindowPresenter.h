#pragma once

#include "update/engine/UpdatePresenter.h"

namespace VaneUpdateWindow {

// Hands the updates a check found to the update window, made in front of the
// program's main window.
class UpdateWindowPresenter final : public Vane::UpdatePresenter {
public:
    bool UpdateWindowIsOpen() const override;
    void ChooseUpdate(const std::shared_ptr<Vane::UpdateChecker>& checker,
                      const std::vector<std::shared_ptr<Vane::UpdateInformation>>& updates) override;
};

// Makes the update window the place where checks hand their updates.
void InstallUpdateWindow();
// Takes it away again, at the end of a run.
void UninstallUpdateWindow();

} // namespace VaneUpdateWindow
