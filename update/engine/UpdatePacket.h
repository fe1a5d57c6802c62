#pragma once

#include <QByteArray>
#include <QString>

namespace Vane {

// The outcome of checking a received update packet: "VANE " and the hex RSA
// signature on the first line, the signed payload after it.
struct PacketCheck {
    enum class Status { Verified, NoData, BadMarker, BadSignature, TooLarge };
    Status status = Status::NoData;
    // The payload exactly as received; set only when Verified.
    QString payload;
    // The text for the checker's error handling; empty when Verified.
    QString errorText;

    bool isVerified() const { return status == Status::Verified; }
};

// Splits at the first line break (CR LF, LF or CR); without one the whole text is the first line.
void SeparatePacket(const QString& text, QString& firstLine, QString& payload);

// Strict hexadecimal: an even number of digits and nothing else. False otherwise.
bool DecodeHex(const QString& text, QByteArray& bytes);

// True only when `signature` is a valid RSA PKCS#1 v1.5 SHA-256 signature of `data`
// under the key given as hexadecimal DER SubjectPublicKeyInfo. Never raises.
bool RsaVerify(const QByteArray& data, const QByteArray& signature, const QString& publicKeyHexDer);

// The largest packet read at all; a larger one is refused before it is split or verified.
inline constexpr qsizetype kMaxPacketBytes = 1024 * 1024;

// Checks size, marker and signature. The payload is trusted only when one of its
// line-ending forms (as received, LF, CR, CR LF) verifies.
PacketCheck CheckPacket(const QByteArray& body, const QString& publicKeyHexDer);
// The same with the build's own publisher key.
PacketCheck CheckPacket(const QByteArray& body);

} // namespace Vane
