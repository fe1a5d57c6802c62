#pragma once

#include <QSslConfiguration>

namespace Platform {

// The TLS settings every HTTPS request starts from: the system's trusted roots
// with peer verification on. Nothing in the program loosens them; tests that
// run their own server add its CA through the setter and put the old one back.
QSslConfiguration tlsConfiguration();
QSslConfiguration setTlsConfiguration(const QSslConfiguration& configuration);

} // namespace Platform
