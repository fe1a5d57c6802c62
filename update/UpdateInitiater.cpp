#include "update/UpdateInitiater.h"

namespace Vane {

UpdateInitiater::~UpdateInitiater() = default;

} // namespace Vane
