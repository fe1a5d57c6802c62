#pragma once

#include "tests/support/SampleDocument.h"

#include <QString>

namespace BenchSupport {

// The generated 91 x 40 x 20 term, created and loaded into the model on a new
// document (or on `file` when given), with about a third of its slots held and,
// when asked, a few days off so a load has work to put back.
TestSupport::GeneratedTerm loadFilledLargeTerm(bool withDaysOff, const QString& file = {});

} // namespace BenchSupport
