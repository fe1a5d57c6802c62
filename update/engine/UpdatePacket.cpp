/*
 * Decides whether a fetched update packet is accepted. A packet is a first line of "VANE " plus a
 * hexadecimal signature, then the payload that the signature covers. CheckPacket tests size and
 * marker before the costlier signature, splitting with SeparatePacket and verifying with
 * RsaVerify. Each refusal carries an error text, and the payload is filled in just for a verified
 * packet.
 */
#include "update/engine/UpdatePacket.h"

#include "platform/Log.h"
#include "update/engine/PublisherKey.h"
#include "update/engine/VaneLocale.h"

#include <QRegularExpression>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

namespace Vane {

void SeparatePacket(const QString& text, QString& firstLine, QString& payload)
{
    // \R takes "\r\n" as one break, so "VANE 0a\r\n{}" splits into "VANE 0a" and "{}".
    static const QRegularExpression kSplit(QStringLiteral("\\A([^\\r\\n]*)\\R([\\s\\S]*)\\z"));
    const QRegularExpressionMatch match = kSplit.match(text);
    if (match.hasMatch()) {
        firstLine = match.captured(1);
        payload = match.captured(2);
    } else {
        firstLine = text;
        payload.clear();
    }
}

bool DecodeHex(const QString& text, QByteArray& bytes)
{
    if (text.size() % 2 != 0)
        return false;
    // QByteArray::fromHex skips characters that are not hexadecimal, so they have to be refused
    // beforehand. Empty text passes and gives no bytes, which RsaVerify rejects.
    for (const QChar c : text) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
              || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return false;
    }
    bytes = QByteArray::fromHex(text.toLatin1());
    return true;
}

bool RsaVerify(const QByteArray& data, const QByteArray& signature, const QString& publicKeyHexDer)
{
    QByteArray der;
    if (signature.isEmpty() || !DecodeHex(publicKeyHexDer.trimmed(), der) || der.isEmpty())
        return false;
    // d2i_PUBKEY advances the pointer it is given, hence a separate cursor.
    const auto* cursor = reinterpret_cast<const unsigned char*>(der.constData());
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(d2i_PUBKEY(nullptr, &cursor, long(der.size())),
                                                            &EVP_PKEY_free);
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA)
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1)
        return false;
    // 1 is the one success value; a mismatch gives 0 and other errors may be negative, so a plain
    // truth test would accept some failures.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            size_t(signature.size()), reinterpret_cast<const unsigned char*>(data.constData()),
                            size_t(data.size()))
        == 1;
}

PacketCheck CheckPacket(const QByteArray& body, const QString& publicKeyHexDer)
{
    PacketCheck check;
    if (body.isEmpty()) {
        check.errorText = VaneLocale::kErrorNoUpdateData();
        return check;
    }
    // Checked before decoding, so an oversized body is neither converted nor searched.
    if (body.size() > kMaxPacketBytes) {
        check.status = PacketCheck::Status::TooLarge;
        check.errorText = VaneLocale::kErrorBadUpdateData()
            + QStringLiteral(" - The update packet is larger than %1 bytes.").arg(kMaxPacketBytes);
        return check;
    }
    const QString text = QString::fromUtf8(body);
    QString firstLine;
    QString payload;
    SeparatePacket(text, firstLine, payload);
    // Compared on the bytes: the UTF-8 decoder would drop a byte-order mark ahead of the marker.
    if (!body.startsWith("VANE ")) {
        check.status = PacketCheck::Status::BadMarker;
        check.errorText = VaneLocale::kErrorIncorrectPacketMarker();
        return check;
    }

    bool isValid = false;
    QByteArray signature;
    if (DecodeHex(firstLine.mid(5).trimmed(), signature)) {
        // The signature may cover other line ends than those that arrived, so the received text
        // and three uniform forms are tried. "\r\n" comes first in the pattern: otherwise "a\r\nb"
        // would turn into "a\n\nb".
        static const QRegularExpression kLineEnd(QStringLiteral("\\r\\n|\\r|\\n"));
        const QString forms[] = {
            payload,
            QString(payload).replace(kLineEnd, QStringLiteral("\n")),
            QString(payload).replace(kLineEnd, QStringLiteral("\r")),
            QString(payload).replace(kLineEnd, QStringLiteral("\r\n")),
        };
        for (const QString& form : forms) {
            if (RsaVerify(form.toUtf8(), signature, publicKeyHexDer)) {
                isValid = true;
                break;
            }
        }
    }
    qCDebug(lcUpdate) << "Vane.UpdateChecker.ProcessRaw" << (isValid ? " isValid = True" : " isValid = False");
    if (!isValid) {
        check.status = PacketCheck::Status::BadSignature;
        check.errorText = VaneLocale::kErrorIncorrectPacketSignature();
        return check;
    }
    check.status = PacketCheck::Status::Verified;
    // Returned as received, even when a converted form verified; the two differ in line ends
    // alone.
    check.payload = payload;
    return check;
}

PacketCheck CheckPacket(const QByteArray& body)
{
    return CheckPacket(body, PublisherKey());
}

} // namespace Vane
