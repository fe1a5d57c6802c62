#pragma once

#include <QString>

// Tests that need a small file system of their own (a full disk, a read-only
// one) run again in a child process with a mount namespace of its own
// (`unshare -m`), as root, so that no mount is seen outside it or outlives it.
//
//     if (!TestSupport::inPrivateMounts())
//         return TestSupport::runInPrivateMounts();
//     TestSupport::Tmpfs disk(temp.filePath("disk"), 1 << 20);
namespace TestSupport {

// True in the child.
bool inPrivateMounts();
// In the parent: skips the test unless run as root, else runs it again in the
// child and fails with the child's output unless it passed there.
void runInPrivateMounts();

// A tmpfs of `bytes` mounted on `folder` (made when missing) while the object
// lives; only in the child.
class Tmpfs {
public:
    Tmpfs(const QString& folder, qint64 bytes);
    ~Tmpfs();
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;

    const QString& path() const { return mPath; }
    bool isMounted() const { return mMounted; }
    // Writes one file until no page is left; false when the disk never filled.
    bool fill();
    // Removes the file fill() wrote.
    void freeFilled();
    bool remountReadOnly();

private:
    QString mPath;
    qint64 mBytes;
    bool mMounted = false;
};

} // namespace TestSupport
