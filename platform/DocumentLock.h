#pragma once

#include <QString>

#include <cstdint>

// Tells every other program that asks: "this document is open for writing
// here". The lock is a byte-range lock on the document file itself, so it
// works in read-only folders, for other users and on shared drives, leaves no
// file behind, and the system drops it when the process ends, however it ends.
//
// The locked byte lies far beyond any data and any of SQLite's own lock
// bytes. On POSIX, closing any descriptor of a file drops every classic lock
// the process holds on it, SQLite's included: so the descriptor of a lock
// that was taken stays open until the object goes, and the object must
// outlive the document's connection (SQLiteDatabase::holdUntilClosed). A try
// that fails closes its descriptor at once, before the caller connects.
// Where the system has them (Linux) the lock is an open-file-description
// lock, which no other descriptor's close can drop and which two holders in
// one process see.
class DocumentLock {
public:
    enum class Outcome {
        Held,          // this object holds the lock
        HeldElsewhere, // another holder has it: open the document read-only
        NotWritable,   // the file cannot be opened for writing; no lock is needed
        Unsupported,   // the file system takes no such lock; nothing is known
        Released,      // held until release()
    };

    explicit DocumentLock(const QString& file);
    ~DocumentLock();
    DocumentLock(const DocumentLock&) = delete;
    DocumentLock& operator=(const DocumentLock&) = delete;

    Outcome outcome() const { return mOutcome; }
    bool isHeld() const { return mOutcome == Outcome::Held; }
    // True when `file` is the file this lock was tried on, under any name.
    bool isOn(const QString& file) const;
    // Whether another holder has the lock now (it may have ended since the
    // try), asked without taking it; true when the system cannot tell.
    bool isHeldElsewhere() const;
    // Gives the lock up and keeps the file open (see above).
    void release();

private:
#ifdef Q_OS_WIN
    void* mHandle = nullptr;
    QString mPath;
#else
    int mFd = -1;
#endif
    Outcome mOutcome = Outcome::Unsupported;
    std::uint64_t mDevice = 0;
    std::uint64_t mNode = 0;
    bool mIdentified = false;
};
