#pragma once

#include "tests/support/FakeServices.h"

#include <QFileDevice>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <sys/types.h>

// What the runs of a replacement script on a fake install need besides the
// install itself: an unprivileged user to run as, since root ignores file
// modes, mounts that die with the test, and a listing that shows whether a
// tree stayed exactly as it was.
namespace TestSupport {

bool runsAsRoot();

// While one lives, a test that runs as root acts as the user nobody: its real
// and effective ids change and the saved ones stay root, so that every process
// it starts meanwhile (the runner's script, the programs that script starts)
// is nobody too, and root comes back at the end. For any other user nothing
// changes, file modes bind it already.
class ActAsNobody {
public:
    ActAsNobody();
    ~ActAsNobody();
    ActAsNobody(const ActAsNobody&) = delete;
    ActAsNobody& operator=(const ActAsNobody&) = delete;

    // False when root could not become nobody.
    bool isActive() const { return mActive; }

    // Gives `path` itself to the user the test acts as.
    static void handOver(const QString& path);

private:
    bool mActive = false;
};

// Root for one step (a mount, a listing) in the middle of an ActAsNobody.
class RootForAMoment {
public:
    RootForAMoment();
    ~RootForAMoment();
    RootForAMoment(const RootForAMoment&) = delete;
    RootForAMoment& operator=(const RootForAMoment&) = delete;

private:
    uid_t mEffective;
};

// Whether this process may mount: only as root, and then in a mount namespace
// of its own, made before main, so that no mount outlives the test binary
// even when it crashes.
bool hasPrivateMounts();
// A tmpfs of `bytes` at the existing folder `folder`, owned by the user the
// test acts as. False, with the reason in `why`, when it cannot be mounted.
bool mountTmpfs(const QString& folder, qint64 bytes, QString& why);
void unmount(const QString& folder);

// Every entry below `root`, relative and sorted, with its type, its mode and
// its contents (a digest) or a link's target; entries at or below the
// relative paths in `leaveOut` are not listed. Read as root, so that
// unreadable files are listed too.
QStringList snapshotOf(const QString& root, const QStringList& leaveOut = {});

// Gives the owner write and search permission on every folder below and at
// `root`, so that the tree can be removed.
void makeWritable(const QString& root);

// What every run of a replacement script needs: a temporary root handed to the
// user the test acts as, a stand-in for the running program that the script
// must wait for, the record the relaunched stub writes, and small disks.
class ScriptRun : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // An executable that records, when started, its tag and its arguments.
    void writeStub(const QString& path, const QByteArray& tag);

    // Stands in for the running program: the script must wait until it has ended.
    void startProgram();
    void endProgram();

    // The relaunched stub's arguments, once the script has also removed its
    // own folder, or, when it cannot, once it has tried.
    QStringList waitForRelaunch(bool tempFolderGoes = true);
    void waitForLog(const QString& text);
    QString logText() const;

    // A tmpfs of `bytes` at `folder` (made when missing) for the rest of the
    // test; false when this test cannot mount.
    bool mountSmallDisk(const QString& folder, qint64 bytes);
    QString mountFailure;

    // Bytes that do not pack, so that an archive of them is as large as they are.
    static QByteArray noise(qsizetype size);
    // An earlier update's log, which the script must not be able to write.
    void writeReadOnlyLog(const QByteArray& text);
    // What the relaunched stub records after a success and after a failure.
    static QStringList newOneStarted();
    static QStringList oldOneStarted();

    static constexpr QFileDevice::Permissions kReadOnlyFolder{QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                                              | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                                                              | QFileDevice::ReadOther | QFileDevice::ExeOther};

    ScopedFakeServices services;
    QTemporaryDir temp;
    std::optional<ActAsNobody> nobody;
    QProcess program;
    qint64 programId = 0;
    QString root, record, tempFolder, logFile, unpacked;
    QStringList mounts;
};

// How a run of a replacement script is made to fail.
enum class ScriptFailure {
    UnreadableFileInAReadOnlyFolder, // of the new version: the copy stops part-way, a read-only folder copied
    FullDisk,                        // the program's folder on a small disk
    FileSizeCapped,                  // the script runs under a cap on the size of the files it writes
    RenameRefused,                   // an old item is a mount point and cannot change place
    FolderMadeReadOnly,              // the program's folder, while the script waits
    StagingNameTaken,                // someone else's file bears a name the update needs
};

struct FailureRow {
    const char* name;
    ScriptFailure failure;
};

// Names a row of a parameterized test by its `name`.
struct ByRowName {
    template <class Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& info) const
    {
        return info.param.name;
    }
};

} // namespace TestSupport
