#pragma once

#include <QString>
#include <QStringList>

// A test that needs what only a child process can have (a mount namespace of
// its own, another user) runs itself again there, selected by its own name.
namespace TestSupport {

struct ChildRun {
    bool finished = false;
    int exitCode = -1;
    QString output;
};

// Starts `launcher` with `arguments`, then this test program with a filter
// for the test at hand, with `marker`=1 in its environment so that the child
// knows it is the child. A test failure is added when it does not finish
// within `timeoutMs`.
ChildRun rerunThisTest(const QString& launcher, const QStringList& arguments, const char* marker, int timeoutMs);
// Fails unless the child ran the test and passed it.
void expectChildPassed(const ChildRun& run);
// Root reads and writes a file whatever its mode: as root, the test at hand
// runs again as the user nobody, for whom the mode binds, and true is
// answered once the child's outcome is checked. False in the child and for
// any other user, who run the test themselves.
bool ranAsNobody(const char* marker, int timeoutMs = 60000);

} // namespace TestSupport
