#pragma once

#include "core/Module_Database.h"
#include "tests/support/Fixtures.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

// What the document's tests share: a document file made by the program's own
// schema code, and ways to look into one.
namespace DatabaseTesting {

// The document's own tables; SQLite keeps its key counters in sqlite_sequence.
inline QStringList tableNames(SQLiteDatabase& db)
{
    QStringList names;
    for (const auto& row : db.SelectSQL("SELECT name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY name"))
        names << row.text("name");
    return names;
}

inline int rowCount(SQLiteDatabase& db, const QString& table)
{
    return static_cast<int>(db.SelectSQL("SELECT count(*) AS n FROM " + table).row(0).integer("n"));
}

// A file written with these statements alone, as another program would.
inline QString writeDatabase(const QString& path, const QStringList& statements)
{
    SQLiteDatabase file(path);
    file.CreateDatabase();
    for (const QString& statement : statements)
        file.ExecuteSQL(statement);
    return path;
}

// A write version above 2 in the header makes SQLite treat the file as
// read-only, as it does with a file it may not write: and that works as root.
inline void markReadOnly(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(18));
    ASSERT_EQ(file.write(QByteArray(1, '\x03')), 1);
}

class DatabaseTest : public TestSupport::DocumentTest {
protected:
    // A document file with one term, made by the program's own schema code.
    QString makeDocument(const QString& path)
    {
        SQLiteDatabase file(path);
        file.CreateDatabase();
        EXPECT_TRUE(Module_Database::CreateMainDatabaseSchema(file));
        file.ExecuteSQL("INSERT INTO Terms(Year, TermNo) VALUES(2026, 1)");
        return path;
    }
};

} // namespace DatabaseTesting
