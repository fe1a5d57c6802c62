/*
 * Keeps one process-wide key that overrides the build's own; a replacement that is blank once
 * trimmed counts as none, so PublisherKey falls back.
 */
#include "update/engine/PublisherKey.h"

#include "core/BuildSettings.h"

namespace Vane {

namespace {
QString& replacement()
{
    static QString key;
    return key;
}
} // namespace

QString PublisherKey()
{
    return replacement().isEmpty() ? QString::fromLatin1(BuildSettings::kVanePublicKey) : replacement();
}

QString setPublisherKey(const QString& hexDer)
{
    const QString previous = replacement();
    replacement() = hexDer.trimmed();
    return previous;
}

} // namespace Vane
