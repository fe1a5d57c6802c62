/*
 * Supplies a test with a local TLS server, a connection, and an Outcome that the connection's
 * ending signals fill in. SetUp attaches record() before the test sends anything, so whichever
 * ending signal fires raises ends, and finished() waits for ends to leave zero. The Outcome is
 * shared by all requests of a test: it has to be reset before a second send, or finished() returns
 * at once on the old result.
 */
#pragma once

#include "platform/network/UrlConnection.h"

#include "tests/support/TlsTestServer.h"
#include "tests/support/Wait.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <gtest/gtest.h>

namespace UrlConnectionTesting {

using Platform::UrlConnection;
using namespace TestSupport;

// Everything one request ended with.
struct Outcome {
    int ends = 0;
    int status = 0;
    QByteArray content;
    QString filePath;
    QUrl url;
    int errorCode = 0;
    QString errorMessage;
    quint32 systemError = 0;
    bool isError = false;
};

inline void record(UrlConnection& connection, Outcome& outcome)
{
    QObject::connect(&connection, &UrlConnection::contentReceived, [&outcome](const QUrl& url, int status, const QByteArray& c) {
        ++outcome.ends;
        outcome.url = url;
        outcome.status = status;
        outcome.content = c;
    });
    QObject::connect(&connection, &UrlConnection::fileReceived, [&outcome](const QUrl& url, int status, const QString& p) {
        ++outcome.ends;
        outcome.url = url;
        outcome.status = status;
        outcome.filePath = p;
    });
    // An error leaves status, content, filePath and url alone, so after a reset they still hold
    // their defaults unless a success signal came too.
    QObject::connect(&connection, &UrlConnection::errorOccurred,
                     [&outcome](int code, const QString& message, quint32 systemError) {
                         ++outcome.ends;
                         outcome.isError = true;
                         outcome.errorCode = code;
                         outcome.errorMessage = message;
                         outcome.systemError = systemError;
                     });
}

class UrlConnectionTest : public ::testing::Test {
protected:
    TrustTestCa trust;
    TlsTestServer server;
    UrlConnection connection;
    Outcome outcome;

    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        record(connection, outcome);
    }
    bool finished(int timeoutMs = 10000)
    {
        return waitUntil([this] { return outcome.ends > 0; }, timeoutMs);
    }
};

} // namespace UrlConnectionTesting

using UrlConnectionTesting::UrlConnectionTest;
