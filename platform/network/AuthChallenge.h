#pragma once

#include <QByteArray>
#include <QList>
#include <QVariantHash>

namespace Platform {

// One challenge of a WWW-Authenticate header: its scheme ("Basic",
// "Digest", ...) and its parameters, named in lower case ("realm", "charset").
struct AuthChallenge {
    QByteArray scheme;
    QVariantHash parameters;
    QByteArray token68; // a scheme's single opaque token instead of parameters

    bool isScheme(const char* name) const { return scheme.compare(name, Qt::CaseInsensitive) == 0; }
    QString realm() const { return parameters.value(QStringLiteral("realm")).toString(); }

    // Every challenge of a header's value; several headers of the name
    // arrive joined by commas, which reads the same. Unreadable parts are
    // skipped.
    static QList<AuthChallenge> parse(const QByteArray& headerValue);
};

} // namespace Platform
