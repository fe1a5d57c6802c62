#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace TestSupport {

// A publisher's RSA key pair made at test time with the openssl command-line
// tool, which also signs: the verifier never checks its own signatures.
class ManifestSigner {
public:
    static const ManifestSigner& instance();

    // Hexadecimal DER SubjectPublicKeyInfo, as the build setting holds it.
    const QString& publicKeyHex() const { return mPublicKeyHex; }
    // SHA-256 RSA signature of `payload`.
    QByteArray sign(const QByteArray& payload) const;
    // "VANE " and the signature of `signedPayload`, a line break, then `sentPayload`.
    QByteArray packet(const QByteArray& signedPayload, const QByteArray& sentPayload) const;
    QByteArray packet(const QByteArray& payload) const { return packet(payload, payload); }

private:
    ManifestSigner();
    QTemporaryDir mFolder;
    QString mPublicKeyHex;
};

// While alive, the program verifies manifests with the test key.
class UseTestPublisherKey {
public:
    UseTestPublisherKey();
    ~UseTestPublisherKey();
    UseTestPublisherKey(const UseTestPublisherKey&) = delete;
    UseTestPublisherKey& operator=(const UseTestPublisherKey&) = delete;

private:
    QString mPrevious;
};

// One manifest entry offering a 64-bit Windows download with a well-formed digest.
QByteArray manifestEntry(const char* version, const char* minimumVersion = "");

} // namespace TestSupport
