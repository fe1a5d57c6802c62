/*
 * Holds one shared presenter pointer, null until set and created on first use.
 */
#include "update/engine/UpdatePresenter.h"

namespace Vane {

namespace {
std::shared_ptr<UpdatePresenter>& slot()
{
    static std::shared_ptr<UpdatePresenter> presenter;
    return presenter;
}
} // namespace

std::shared_ptr<UpdatePresenter> updatePresenter()
{
    return slot();
}

std::shared_ptr<UpdatePresenter> setUpdatePresenter(std::shared_ptr<UpdatePresenter> presenter)
{
    // After the swap the parameter holds the previous presenter.
    std::swap(slot(), presenter);
    return presenter;
}

} // namespace Vane
