/*
 * Keeps one TLS configuration for the whole program, built on first use, handed out by copy and
 * replaced whole by the setter.
 */
#include "platform/network/TlsSettings.h"

#include <optional>

namespace Platform {

namespace {
std::optional<QSslConfiguration>& installed()
{
    static std::optional<QSslConfiguration> configuration;
    return configuration;
}

QSslConfiguration systemConfiguration()
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    return configuration;
}
} // namespace

QSslConfiguration tlsConfiguration()
{
    auto& configuration = installed();
    // Filled only once, so a later change to Qt's default configuration does not show here.
    if (!configuration)
        configuration = systemConfiguration();
    return *configuration;
}

QSslConfiguration setTlsConfiguration(const QSslConfiguration& configuration)
{
    // Read before the swap: this builds the system's settings if none exist yet, so the caller can
    // put them back.
    QSslConfiguration previous = tlsConfiguration();
    QSslConfiguration next = configuration;
    // Whatever a caller passes, the peer is always verified.
    next.setPeerVerifyMode(QSslSocket::VerifyPeer);
    installed() = next;
    return previous;
}

} // namespace Platform
