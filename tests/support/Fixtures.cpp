#include "tests/support/Fixtures.h"

#include "core/Module_Database.h"

#include <QFile>

namespace TestSupport {

void DocumentTest::SetUp()
{
    ASSERT_TRUE(temp.isValid());
    ASSERT_TRUE(Module_Database::OpenMainDatabaseInMemory());
}

void DocumentTest::TearDown()
{
    Module_Database::setMainDatabase(nullptr);
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace TestSupport
