#pragma once

#include <QProcess>
#include <QString>

// The sqlite3 shell (Debian package sqlite3) on a file, as another program a
// user runs on a document: kept running between statements, and killed.
namespace TestSupport {

class Sqlite3Shell {
public:
    explicit Sqlite3Shell(const QString& file);
    ~Sqlite3Shell();
    Sqlite3Shell(const Sqlite3Shell&) = delete;
    Sqlite3Shell& operator=(const Sqlite3Shell&) = delete;

    bool isRunning() const { return mShell.state() == QProcess::Running; }
    // Runs `sql` and waits until the shell has done it; what it printed.
    QString run(const QString& sql);
    // SIGKILL: nothing of the shell runs after it, so its journal or WAL stays.
    void kill();

    // The shell's whole output of `sql` on `file`, run to its end.
    static QString output(const QString& file, const QString& sql);

private:
    QProcess mShell;
};

} // namespace TestSupport
