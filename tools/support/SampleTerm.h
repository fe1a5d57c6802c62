#pragma once

#include "tests/support/SampleDocument.h"

#include <QString>

// The generated 91 x 40 x 20 term for benchmarks and developer tools.
namespace SampleTerm {

struct FillOptions {
    // Every step-th term shift is offered each day, rotating over the registrars.
    size_t slotStep = 3;
    bool checkRules = false;
    // A day off every ninth day, so a load has work to put back.
    bool withDaysOff = false;
    // Empty: an in-memory document; else the document is saved there and reopened.
    QString file;
};

// Creates the term on a new document, loads it into the model and fills part of it.
TestSupport::GeneratedTerm loadFilledLargeTerm(const FillOptions& options);

} // namespace SampleTerm
