/*
 * Binds a Unix stream socket to a path, which makes a socket entry there, and holds its descriptor
 * until the object is destroyed.
 */
#pragma once

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace TestSupport {

// A socket bound at `path`, in the file system, while the object lives.
class SocketFile {
public:
    explicit SocketFile(const QString& path) : mFd(::socket(AF_UNIX, SOCK_STREAM, 0))
    {
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        EXPECT_LT(name.size(), static_cast<qsizetype>(sizeof address.sun_path)) << "a socket's path is too long";
        // The address starts zeroed and at most one byte less than sun_path holds is copied, so
        // the path keeps its closing zero.
        std::copy_n(name.begin(), std::min<qsizetype>(name.size(), sizeof address.sun_path - 1), address.sun_path);
        EXPECT_EQ(::bind(mFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << name.constData();
    }
    ~SocketFile() { ::close(mFd); }
    SocketFile(const SocketFile&) = delete;
    SocketFile& operator=(const SocketFile&) = delete;

private:
    int mFd;
};

} // namespace TestSupport
