#include "platform/FileNames.h"

#include <QDir>
#include <QFile>

#include <filesystem>
#include <system_error>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace Platform {

namespace {
constexpr int kUsualLongest = 255;
// As the system gives up on a path (Linux: 40 links).
constexpr int kMostLinks = 40;

namespace fs = std::filesystem;

// The bytes the system is given for `path`, and back.
fs::path native(const QString& path)
{
#ifdef Q_OS_WIN
    return fs::path(QDir::toNativeSeparators(path).toStdWString());
#else
    return fs::path(QFile::encodeName(path).toStdString());
#endif
}

QString fromNative(const fs::path& path)
{
#ifdef Q_OS_WIN
    return QDir::fromNativeSeparators(QString::fromStdWString(path.native()));
#else
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
#endif
}

LinkedFile reached(const fs::path& path)
{
    LinkedFile file;
    file.path = fromNative(path);
    return file;
}

LinkedFile unreachable(const std::error_code& error)
{
    LinkedFile failed;
    failed.goesRound = error == std::errc::too_many_symbolic_link_levels;
    failed.reason = QString::fromLocal8Bit(error.message());
    return failed;
}

} // namespace

int longestFileName(const QString& folder)
{
#ifdef Q_OS_WIN
    Q_UNUSED(folder);
    return kUsualLongest;
#else
    const long longest = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return longest > 0 && longest < (1 << 20) ? static_cast<int>(longest) : kUsualLongest;
#endif
}

int fileNameBytes(const QString& name)
{
#ifdef Q_OS_WIN
    return static_cast<int>(name.size());
#else
    return static_cast<int>(QFile::encodeName(name).size());
#endif
}

LinkedFile linkedFile(const QString& path)
{
    std::error_code error;
    // Made absolute without cleaning: "a/../b" is the system's to read.
    fs::path current = fs::absolute(native(path), error);
    if (error)
        return unreachable(error);
    const fs::path whole = fs::canonical(current, error);
    if (!error)
        return reached(whole);
    if (error != std::errc::no_such_file_or_directory)
        return unreachable(error);
    const std::error_code missing = error;
    // A file that is not there yet: where the system would make it.
    for (int hops = 0; hops <= kMostLinks; ++hops) {
        const fs::path name = current.filename();
        if (name.empty() || name == "." || name == "..")
            return unreachable(missing); // a folder that is not there
        const fs::path folder = fs::canonical(current.parent_path(), error);
        if (error)
            return unreachable(error);
        const fs::path entry = folder / name;
        const fs::file_status status = fs::symlink_status(entry, error);
        if (status.type() == fs::file_type::none)
            return unreachable(error);
        if (status.type() != fs::file_type::symlink)
            return reached(entry);
        const fs::path text = fs::read_symlink(entry, error);
        if (error)
            return unreachable(error);
        // Relative to the folder the link is really in.
        current = text.is_absolute() ? text : folder / text;
    }
    return unreachable(std::make_error_code(std::errc::too_many_symbolic_link_levels));
}

} // namespace Platform
