/*
 * Drives the sqlite3 program as a child process, either kept open for many statements or started
 * for a single text. The constructor starts it on a file, run() writes SQL to its input and reads
 * until a marker comes back, and kill() ends it. output() uses a process of its own.
 */
#include "tests/support/Sqlite3Shell.h"

#include <QDeadlineTimer>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace TestSupport {
namespace {

QString shellProgram()
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    EXPECT_FALSE(program.isEmpty()) << "the sqlite3 shell is missing (Debian package sqlite3)";
    return program;
}

constexpr char kDone[] = "kv-shell-done";

} // namespace

Sqlite3Shell::Sqlite3Shell(const QString& file)
{
    mShell.setProcessChannelMode(QProcess::MergedChannels);
    mShell.start(shellProgram(), {QStringLiteral("-batch"), file});
    EXPECT_TRUE(mShell.waitForStarted(10000));
}

Sqlite3Shell::~Sqlite3Shell()
{
    kill();
}

// The last statement in `sql` needs its semicolon, or the marker's SELECT would become part of it.
QString Sqlite3Shell::run(const QString& sql)
{
    // The shell prints the marker only once every statement before it has run.
    mShell.write(sql.toUtf8() + "\nSELECT '" + kDone + "';\n");
    QString printed;
    QDeadlineTimer deadline(30000);
    // Also ends when the shell dies or 30 seconds pass; the check below then fails unless the
    // marker came.
    while (!printed.contains(QLatin1String(kDone)) && !deadline.hasExpired() && isRunning()) {
        mShell.waitForReadyRead(100);
        printed += QString::fromUtf8(mShell.readAll());
    }
    EXPECT_TRUE(printed.contains(QLatin1String(kDone))) << printed.toStdString();
    return printed.remove(QLatin1String(kDone)).trimmed();
}

void Sqlite3Shell::kill()
{
    // Lets the destructor call this again after a test's own kill().
    if (mShell.state() == QProcess::NotRunning)
        return;
    mShell.kill();
    mShell.waitForFinished(10000);
}

QString Sqlite3Shell::output(const QString& file, const QString& sql)
{
    QProcess shell;
    shell.setProcessChannelMode(QProcess::MergedChannels);
    shell.start(shellProgram(), {QStringLiteral("-batch"), file, sql});
    EXPECT_TRUE(shell.waitForFinished(30000));
    return QString::fromUtf8(shell.readAll()).trimmed();
}

} // namespace TestSupport
