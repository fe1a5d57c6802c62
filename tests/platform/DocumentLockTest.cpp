#include "platform/DocumentLock.h"
#include "platform/SQLiteDatabase.h"
#include "tests/support/Sqlite3Shell.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Outcome = DocumentLock::Outcome;

class DocumentLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath("roster.kvdblite");
        SQLiteDatabase made(file);
        made.CreateDatabase();
        made.ExecuteSQL("CREATE TABLE t (x INTEGER)");
    }

    QTemporaryDir dir;
    QString file;
};

// Two holders in one process stand for two programs: the lock is the open
// file's, not the process's.
TEST_F(DocumentLockTest, OneHolderAtATimeAndTheNextOnceItIsGone)
{
    auto first = std::make_unique<DocumentLock>(file);
    EXPECT_EQ(first->outcome(), Outcome::Held);
    {
        const DocumentLock second(file);
        EXPECT_EQ(second.outcome(), Outcome::HeldElsewhere);
        EXPECT_FALSE(second.isHeld());
    }
    EXPECT_TRUE(first->isHeld()) << "a refused try takes nothing from the holder";

    // Another descriptor of the file opened and closed drops no lock.
    {
        QFile reader(file);
        ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
        reader.readAll();
    }
    EXPECT_EQ(DocumentLock(file).outcome(), Outcome::HeldElsewhere);

    first->release();
    EXPECT_FALSE(first->isHeld());
    EXPECT_EQ(DocumentLock(file).outcome(), Outcome::Held);
    first.reset();
    EXPECT_EQ(DocumentLock(file).outcome(), Outcome::Held);
}

TEST_F(DocumentLockTest, KnowsItsFileUnderAnotherName)
{
    const DocumentLock lock(file);
    ASSERT_TRUE(QFile::link(file, dir.filePath("link.kvdblite")));
    EXPECT_TRUE(lock.isOn(file));
    EXPECT_TRUE(lock.isOn(dir.filePath("link.kvdblite")));
    ASSERT_TRUE(QFile::copy(file, dir.filePath("copy.kvdblite")));
    EXPECT_FALSE(lock.isOn(dir.filePath("copy.kvdblite")));
    EXPECT_FALSE(lock.isOn(dir.filePath("missing.kvdblite")));
    EXPECT_EQ(DocumentLock(dir.filePath("missing.kvdblite")).outcome(), Outcome::Unsupported);
}

// The connection keeps its lock, and the descriptor with it, until it has closed.
TEST_F(DocumentLockTest, AConnectionHoldsItsLockUntilItCloses)
{
    SQLiteDatabase db(file);
    db.Connect();
    std::weak_ptr<DocumentLock> watched;
    {
        auto lock = std::make_shared<DocumentLock>(file);
        ASSERT_TRUE(lock->isHeld());
        watched = lock;
        db.holdUntilClosed(std::move(lock));
    }
    db.ExecuteSQL("INSERT INTO t VALUES(1)");
    EXPECT_EQ(DocumentLock(file).outcome(), Outcome::HeldElsewhere);
    EXPECT_FALSE(watched.expired());
    db.Close();
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(DocumentLock(file).outcome(), Outcome::Held);
}

// A program that opened the document read-only asks, later, whether the
// holder is still there; the question must not drop SQLite's own locks,
// which a descriptor of the file closed by this process would.
TEST_F(DocumentLockTest, AskingWhetherTheHolderIsStillThereTakesNothingAndDropsNoLockOfSQLite)
{
    auto holder = std::make_unique<DocumentLock>(file);
    ASSERT_TRUE(holder->isHeld());
    auto tried = std::make_shared<DocumentLock>(file);
    ASSERT_EQ(tried->outcome(), Outcome::HeldElsewhere);
    SQLiteDatabase reader(file);
    reader.ConnectReadOnly();
    reader.holdUntilClosed(tried);
    const auto anotherProgramWrites = [&] {
        return !TestSupport::Sqlite3Shell::output(file, "INSERT INTO t VALUES(1);").contains("database is locked");
    };

    for (const bool holderThere : {true, false}) {
        SCOPED_TRACE(holderThere ? "the holder is there" : "the holder has ended");
        // Ended outside a read: this process's holder closing its descriptor would drop SQLite's lock itself.
        if (!holderThere)
            holder.reset();
        reader.ExecuteSQL("BEGIN");
        reader.SelectSQL("SELECT count(*) FROM t"); // SQLite holds its read lock on the file now
        EXPECT_EQ(tried->isHeldElsewhere(), holderThere);
        EXPECT_FALSE(anotherProgramWrites()) << "the reader's lock is still there";
        EXPECT_EQ(tried->outcome(), Outcome::HeldElsewhere) << "asking took nothing";
        reader.ExecuteSQL("ROLLBACK");
    }
    EXPECT_TRUE(anotherProgramWrites());
    EXPECT_EQ(DocumentLock(file).outcome(), Outcome::Held);
}

} // namespace
