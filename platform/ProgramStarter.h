#pragma once

#include <QString>
#include <QStringList>

#include <memory>

// Starting another program that goes on after this one ends, such as a
// downloaded installer. The program installs the real starter; tests install
// their own.
namespace Platform {

class ProgramStarter {
public:
    virtual ~ProgramStarter() = default;
    // Starts `program` with `arguments`, each handed over as one separate
    // argument and never through a command interpreter. False when the
    // program could not be started.
    virtual bool startProgram(const QString& program, const QStringList& arguments) = 0;
};

ProgramStarter& programStarter();
// Returns the starter it replaced, so a test can put it back.
std::shared_ptr<ProgramStarter> setProgramStarter(std::shared_ptr<ProgramStarter> starter);

} // namespace Platform
