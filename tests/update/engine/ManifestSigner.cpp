#include "tests/update/engine/ManifestSigner.h"

#include "tests/support/TlsTestServer.h"
#include "update/engine/PublisherKey.h"
#include "update/engine/UpdateInformation.h"

#include <QFile>

#include <gtest/gtest.h>

namespace TestSupport {

namespace {
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

const ManifestSigner& ManifestSigner::instance()
{
    static const ManifestSigner signer;
    return signer;
}

ManifestSigner::ManifestSigner()
{
    const QString dir = mFolder.path();
    runOpenssl({"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", "key.pem"}, dir);
    runOpenssl({"pkey", "-in", "key.pem", "-pubout", "-outform", "DER", "-out", "public.der"}, dir);
    mPublicKeyHex = QString::fromLatin1(readAll(mFolder.filePath("public.der")).toHex()).toUpper();
    EXPECT_FALSE(mPublicKeyHex.isEmpty());
}

QByteArray ManifestSigner::sign(const QByteArray& payload) const
{
    QFile file(mFolder.filePath("payload.bin"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(payload);
    file.close();
    runOpenssl({"dgst", "-sha256", "-sign", "key.pem", "-out", "signature.bin", "payload.bin"}, mFolder.path());
    return readAll(mFolder.filePath("signature.bin"));
}

QByteArray ManifestSigner::packet(const QByteArray& signedPayload, const QByteArray& sentPayload) const
{
    return "VANE " + sign(signedPayload).toHex() + "\n" + sentPayload;
}

UseTestPublisherKey::UseTestPublisherKey()
    : mPrevious(Vane::setPublisherKey(ManifestSigner::instance().publicKeyHex()))
{
}

UseTestPublisherKey::~UseTestPublisherKey()
{
    Vane::setPublisherKey(mPrevious);
}

QByteArray manifestEntry(const char* version, const char* minimumVersion)
{
    QByteArray entry = QByteArray("{\"Version\": \"") + version + "\", \"AppName\": \"Kestrovane\", "
        "\"Security Token\": \"token\", ";
    if (*minimumVersion)
        entry += QByteArray("\"MinimumRequiredVersion\": \"") + minimumVersion + "\", ";
    entry += "\"" + Vane::UpdateInformation::PlatformBinaryName().toLatin1()
        + "\": {\"URL\": \"https://downloads.example/Kestrovane%20Setup.exe\", "
          "\"Hash\": \"0123456789abcdef0123456789ABCDEF\", \"ExecutableName\": \"Kestrovane.exe\"}}";
    return entry;
}

} // namespace TestSupport
