#pragma once

#include <QString>

namespace Vane {

// The public key that verifies update manifests, as hexadecimal DER
// SubjectPublicKeyInfo: the build's own unless a test put another in place.
// Empty in a build made without one; such a build checks for no updates.
QString PublisherKey();
// Returns the key it replaced; an empty key puts the build's own back.
QString setPublisherKey(const QString& hexDer);

} // namespace Vane
