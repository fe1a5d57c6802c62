/*
 * Signs payloads with an RSA key generated at run time, hands the resulting packets, intact or
 * damaged, to Vane::CheckPacket and compares status, payload and error text. A packet is the
 * marker "VANE ", the signature in hex, a line break and the payload. publisher() supplies one key
 * to the whole run and its public half reaches the check as hex, so a case can differ from a good
 * packet in a single detail. SeparatePacket, which splits off the first line, is tested without a
 * key.
 */
#include "update/engine/UpdatePacket.h"
#include "update/engine/VaneLocale.h"

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Status = Vane::PacketCheck::Status;

// A publisher's key pair made for the test run.
class SigningKey {
public:
    SigningKey() : mKey(EVP_RSA_gen(2048), &EVP_PKEY_free) {}

    // i2d_PUBKEY allocates the buffer itself because der starts out null. QByteArray copies the
    // bytes, so the buffer can be freed before the hex text is built.
    QString publicKeyHex() const
    {
        unsigned char* der = nullptr;
        const int size = i2d_PUBKEY(mKey.get(), &der);
        const QByteArray bytes(reinterpret_cast<const char*>(der), size);
        OPENSSL_free(der);
        return QString::fromLatin1(bytes.toHex()).toUpper();
    }

    // EVP signs with PKCS #1 v1.5 padding unless told otherwise, which has no random part, so the
    // same data gives the same signature each time. A 2048-bit key yields 256 bytes, or 512 hex
    // digits in a packet.
    QByteArray sign(const QByteArray& data) const
    {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, mKey.get());
        size_t size = 0;
        // With a null buffer this call only reports the space needed; the second one signs and
        // sets size to the true length.
        EVP_DigestSign(ctx.get(), nullptr, &size, reinterpret_cast<const unsigned char*>(data.constData()),
                       size_t(data.size()));
        QByteArray signature(qsizetype(size), '\0');
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                       reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()));
        signature.resize(qsizetype(size));
        return signature;
    }

private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> mKey;
};

// Made on the first call and then kept, so that signatures and public key match across calls and
// the slow key generation runs once.
const SigningKey& publisher()
{
    static const SigningKey key;
    return key;
}

const QByteArray kPayload = QByteArrayLiteral("[\n  {\"Version\": \"1.2.3\", \"Security Token\": \"x\"}\n]\n");

QByteArray packet(const QByteArray& signedPayload, const QByteArray& sentPayload, const QByteArray& lineBreak = "\n")
{
    return "VANE " + publisher().sign(signedPayload).toHex() + lineBreak + sentPayload;
}

TEST(UpdatePacket, VerifiesAPacketSignedByThePublisher)
{
    const QString key = publisher().publicKeyHex();
    struct Case {
        const char* what;
        QByteArray body;
        QByteArray expectedPayload;
    };
    QByteArray crlf = kPayload;
    crlf.replace("\n", "\r\n");
    QByteArray cr = kPayload;
    cr.replace("\n", "\r");
    // The expected payload is the one sent, not the one signed: the signature holds across LF, CR
    // LF and CR, yet the text comes back with the line ends it arrived with.
    const Case cases[] = {
        {"as signed", packet(kPayload, kPayload), kPayload},
        {"first line ends in CR LF", packet(kPayload, kPayload, "\r\n"), kPayload},
        {"first line ends in CR", packet(kPayload, kPayload, "\r"), kPayload},
        {"signed with LF, sent with CR LF", packet(kPayload, crlf), crlf},
        {"signed with LF, sent with CR", packet(kPayload, cr), cr},
        {"signed with CR LF, sent with LF", packet(crlf, kPayload), kPayload},
        {"blanks around the digits", "VANE   " + publisher().sign(kPayload).toHex() + "  \n" + kPayload, kPayload},
        {"upper-case digits", "VANE " + publisher().sign(kPayload).toHex().toUpper() + "\n" + kPayload, kPayload},
        {"empty array", packet("[]", "[]"), "[]"},
    };
    for (const Case& c : cases) {
        const Vane::PacketCheck check = Vane::CheckPacket(c.body, key);
        EXPECT_EQ(check.status, Status::Verified) << c.what;
        EXPECT_EQ(check.payload, QString::fromUtf8(c.expectedPayload)) << c.what;
        EXPECT_TRUE(check.errorText.isEmpty()) << c.what;
    }
}

TEST(UpdatePacket, RefusesEveryPacketThatIsNotThePublishers)
{
    const QString key = publisher().publicKeyHex();
    const QByteArray good = packet(kPayload, kPayload);
    const QByteArray hex = publisher().sign(kPayload).toHex();

    QByteArray flippedPayload = good;
    // The fifth byte from the end is the quote after x. Flipping its lowest bit turns 0x22 into
    // 0x23, a # sign, so no line break is touched.
    flippedPayload[flippedPayload.size() - 5] = flippedPayload.at(flippedPayload.size() - 5) ^ 0x01;
    QByteArray flippedSignature = good;
    // Index 10 is the sixth hex digit, as the marker and its blank take five bytes. The swap gives
    // another valid digit, so only the signature's value changes.
    flippedSignature[10] = flippedSignature.at(10) == 'a' ? 'b' : 'a';
    QByteArray junkInHex = hex;
    // The digit count stays even. A decoder that skips foreign characters, as QByteArray::fromHex
    // does, would recover the intact signature, so this case demands a strict reading.
    junkInHex.insert(20, "zz");

    const SigningKey stranger;
    struct Case {
        const char* what;
        QByteArray body;
        QString key;
        Status status;
    };
    // Only a body of no bytes counts as NoData; blanks already fail on the marker, which must
    // stand at the very start, in upper case, with a blank after it. Past the marker, faults in
    // the digits, the payload or the key end as BadSignature, even when the key is empty or cannot
    // be decoded.
    const Case cases[] = {
        {"empty body", QByteArray(), key, Status::NoData},
        {"blanks only", "   ", key, Status::BadMarker},
        {"no marker line", kPayload, key, Status::BadMarker},
        {"lower-case marker", "vane " + hex + "\n" + kPayload, key, Status::BadMarker},
        {"marker without blank", "VANE" + hex + "\n" + kPayload, key, Status::BadMarker},
        {"blank before marker", " VANE " + hex + "\n" + kPayload, key, Status::BadMarker},
        {"byte-order mark before marker", "\xEF\xBB\xBFVANE " + hex + "\n" + kPayload, key, Status::BadMarker},
        {"HTML error page", "<html>Server error</html>", key, Status::BadMarker},
        {"flipped payload byte", flippedPayload, key, Status::BadSignature},
        {"flipped signature digit", flippedSignature, key, Status::BadSignature},
        {"signed by another key", "VANE " + stranger.sign(kPayload).toHex() + "\n" + kPayload, key, Status::BadSignature},
        {"checked with another key", good, stranger.publicKeyHex(), Status::BadSignature},
        {"truncated signature", "VANE " + hex.left(hex.size() - 2) + "\n" + kPayload, key, Status::BadSignature},
        {"odd number of digits", "VANE " + hex.left(hex.size() - 1) + "\n" + kPayload, key, Status::BadSignature},
        {"non-hex characters in signature", "VANE " + junkInHex + "\n" + kPayload, key, Status::BadSignature},
        {"empty signature", "VANE \n" + kPayload, key, Status::BadSignature},
        {"no line break", "VANE " + hex, key, Status::BadSignature},
        {"no key configured", good, QString(), Status::BadSignature},
        {"key that is not DER", good, QStringLiteral("00112233"), Status::BadSignature},
        {"key that is not hex", good, QStringLiteral("not a key"), Status::BadSignature},
    };
    for (const Case& c : cases) {
        const Vane::PacketCheck check = Vane::CheckPacket(c.body, c.key);
        EXPECT_EQ(check.status, c.status) << c.what;
        EXPECT_TRUE(check.payload.isEmpty()) << c.what;
        EXPECT_FALSE(check.errorText.isEmpty()) << c.what;
    }
}

TEST(UpdatePacket, NamesEachRefusalWithItsOwnText)
{
    const QString key = publisher().publicKeyHex();
    EXPECT_EQ(Vane::CheckPacket(QByteArray(), key).errorText, QStringLiteral("No update data was available."));
    EXPECT_EQ(Vane::CheckPacket("VANX 00\n[]", key).errorText,
              QStringLiteral("The update packet signature marker was incorrect."));
    // Only the publisher's key opens the door, never one made elsewhere.
    EXPECT_EQ(Vane::CheckPacket(packet(kPayload, kPayload)).status, Status::BadSignature);
    // One byte is well-formed hex but far too short for an RSA signature, so the text names the
    // signature and not the marker.
    EXPECT_EQ(Vane::CheckPacket("VANE 00\n[]", key).errorText,
              QStringLiteral("The RSA signature of the update packet cannot be verified."));
}

TEST(UpdatePacket, SeparatesTheFirstLineAtTheFirstBreak)
{
    struct Case {
        const char* text;
        const char* firstLine;
        const char* payload;
    };
    // CR LF counts as one break, while the second LF of a pair already belongs to the payload.
    // Without a break the whole text is the first line.
    const Case cases[] = {
        {"VANE ab\r\n[1]\r\n", "VANE ab", "[1]\r\n"},
        {"VANE ab\n\n[1]", "VANE ab", "\n[1]"},
        {"VANE ab\r[1]", "VANE ab", "[1]"},
        {"VANE ab", "VANE ab", ""},
        {"\n[1]", "", "[1]"},
    };
    for (const Case& c : cases) {
        QString firstLine;
        QString payload;
        Vane::SeparatePacket(QString::fromUtf8(c.text), firstLine, payload);
        EXPECT_EQ(firstLine, QString::fromUtf8(c.firstLine)) << c.text;
        EXPECT_EQ(payload, QString::fromUtf8(c.payload)) << c.text;
    }
}

} // namespace

namespace {

TEST(UpdatePacket, RefusesAnOversizedPacketUnread)
{
    // Twenty mebibytes of line breaks once took the check half a minute and 600 MB.
    const QByteArray body = "VANE 00\n" + QByteArray(20 * 1024 * 1024, '\n');
    const Vane::PacketCheck check = Vane::CheckPacket(body, publisher().publicKeyHex());
    // The signature 00 would otherwise earn BadSignature, so this status shows that the size is
    // judged first.
    EXPECT_EQ(check.status, Status::TooLarge);
    EXPECT_TRUE(check.errorText.startsWith(VaneLocale::kErrorBadUpdateData() + QStringLiteral(" - ")));
    EXPECT_TRUE(check.payload.isEmpty());

    // The padded packet is cut to exactly kMaxPacketBytes, so the limit itself is still allowed.
    // The padding was not signed, hence the test asks only that the status is not TooLarge.
    const QByteArray atTheCap = packet(kPayload, kPayload + QByteArray(Vane::kMaxPacketBytes, ' ')).left(Vane::kMaxPacketBytes);
    EXPECT_NE(Vane::CheckPacket(atTheCap, publisher().publicKeyHex()).status, Status::TooLarge);
}

} // namespace
