#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <ostream>
#include <vector>

// Readable test failures for texts and lists of texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace TestSupport {

// One entry of a hand-made archive, written exactly as given: the name is not
// checked, so archives can hold what a hostile packer would put there.
struct ZipTestEntry {
    enum class Kind { File, Folder, Link };
    QString name;
    QByteArray content; // a link's target for Kind::Link
    Kind kind = Kind::File;
    std::uint32_t unixMode = 0644;
};

// Writes the archive; fails the test when the zip library refuses.
void writeZip(const QString& path, const std::vector<ZipTestEntry>& entries, bool stored = false);

// Every path below `root`, relative and sorted, folders ending in "/".
QStringList treeOf(const QString& root);

} // namespace TestSupport
