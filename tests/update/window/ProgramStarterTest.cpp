/*
 * Runs the real program starter on a small shell script and checks that its argument arrives
 * unchanged and in one piece, and that a program that does not exist gives false.
 */
#include "platform/ProgramStarter.h"

#include "tests/support/Fixtures.h"
#include "tests/support/Wait.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

#ifndef Q_OS_WIN
// The real starter: the parameter reaches the program whole, never read by a shell.
TEST(ProgramStarter, HandsEachArgumentOverWhole)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString program = folder.filePath(QStringLiteral("Setup $(touch pwned).exe"));
    const QString record = folder.filePath(QStringLiteral("arguments.txt"));
    // The script writes each argument on a line of its own, so a split argument would show as
    // extra lines.
    TestSupport::writeFile(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/arguments.txt\"\n");
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);

    ASSERT_TRUE(Platform::programStarter().startProgram(program, {QStringLiteral("/vaneupdate=true; touch pwned")}));
    // The script may still be running when startProgram returns.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return QFileInfo(record).size() > 0; }));
    EXPECT_EQ(TestSupport::readFile(record), "/vaneupdate=true; touch pwned\n");
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("pwned"))));
    EXPECT_FALSE(Platform::programStarter().startProgram(folder.filePath(QStringLiteral("missing.exe")), {}));
}
#endif

} // namespace
