#include "tests/update/install/ZipTestArchive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>

namespace TestSupport {

void writeZip(const QString& path, const std::vector<ZipTestEntry>& entries, bool stored)
{
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(archive, nullptr) << "zip_open " << code;
    for (const ZipTestEntry& e : entries) {
        const QByteArray name = e.name.toUtf8();
        zip_int64_t index = -1;
        std::uint32_t type = 0100000;
        if (e.kind == ZipTestEntry::Kind::Folder) {
            index = zip_dir_add(archive, name.constData(), ZIP_FL_ENC_UTF_8);
            type = 0040000;
        } else {
            // The library reads the bytes only at close and frees them then.
            void* data = std::malloc(static_cast<size_t>(e.content.size()) + 1);
            std::memcpy(data, e.content.constData(), static_cast<size_t>(e.content.size()));
            zip_source_t* source = zip_source_buffer(archive, data, static_cast<zip_uint64_t>(e.content.size()), 1);
            ASSERT_NE(source, nullptr);
            index = zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8);
            if (e.kind == ZipTestEntry::Kind::Link)
                type = 0120000;
        }
        ASSERT_GE(index, 0) << zip_strerror(archive);
        const auto i = static_cast<zip_uint64_t>(index);
        ASSERT_EQ(zip_file_set_external_attributes(archive, i, 0, ZIP_OPSYS_UNIX, (type | e.unixMode) << 16), 0);
        if (stored) {
            ASSERT_EQ(zip_set_file_compression(archive, i, ZIP_CM_STORE, 0), 0);
        }
    }
    ASSERT_EQ(zip_close(archive), 0) << zip_strerror(archive);
}

QStringList treeOf(const QString& root)
{
    QStringList paths;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        paths << base.relativeFilePath(info.absoluteFilePath())
                + (info.isDir() && !info.isSymLink() ? QStringLiteral("/") : QString());
    }
    paths.sort();
    return paths;
}

} // namespace TestSupport
