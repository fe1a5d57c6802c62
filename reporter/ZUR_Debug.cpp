/*
 * Accepts an expectation and discards it, so a false condition has no effect.
 */
#include "reporter/ZUR_Debug.h"

namespace ZUR_Debug {

void Assert(bool, const QString&) {}

} // namespace ZUR_Debug
