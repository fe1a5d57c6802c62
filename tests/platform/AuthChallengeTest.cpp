/*
 * Parses authentication header values and compares the resulting challenges, in order, with a
 * table of expected schemes, parameters and tokens.
 */
#include "platform/network/AuthChallenge.h"

#include <gtest/gtest.h>

namespace {

using Platform::AuthChallenge;

// A challenge carries either named parameters or one bare token; the part that is absent stays
// empty.
struct Expected {
    QByteArray scheme;
    QVariantHash parameters;
    QByteArray token68;
};

TEST(AuthChallenge, ReadsEveryChallengeOfAHeader)
{
    // A comma separates both parameters and challenges, so the parser must look at what follows
    // it, and a comma inside quotes, as in "auth,auth-int", splits nothing. Parameter names are
    // lowered (REALM becomes realm) while the scheme keeps its spelling. Blank headers give no
    // challenges, and an unclosed quote runs to the end.
    const struct {
        QByteArray header;
        QList<Expected> challenges;
    } cases[] = {
        {R"(Basic realm="Vane")", {{"Basic", {{"realm", "Vane"}}, {}}}},
        {R"(Basic realm="a \"quoted\" realm", charset="UTF-8")",
         {{"Basic", {{"realm", R"(a "quoted" realm)"}, {"charset", "UTF-8"}}, {}}}},
        {"basic REALM=Vane", {{"basic", {{"realm", "Vane"}}, {}}}},
        {"Basic", {{"Basic", {}, {}}}},
        {R"(Negotiate abc123+/==, Basic realm="x")", {{"Negotiate", {}, "abc123+/=="}, {"Basic", {{"realm", "x"}}, {}}}},
        {R"(Digest realm="d", nonce="n", qop="auth,auth-int", Basic realm="b")",
         {{"Digest", {{"realm", "d"}, {"nonce", "n"}, {"qop", "auth,auth-int"}}, {}}, {"Basic", {{"realm", "b"}}, {}}}},
        // Two headers of the name arrive joined by a comma.
        {R"(Newauth realm="apps", type=1, title="Login to \"apps\"", Basic realm="simple")",
         {{"Newauth", {{"realm", "apps"}, {"type", "1"}, {"title", R"(Login to "apps")"}}, {}},
          {"Basic", {{"realm", "simple"}}, {}}}},
        {"NTLM, Basic realm=\"w\"", {{"NTLM", {}, {}}, {"Basic", {{"realm", "w"}}, {}}}},
        {"", {}},
        {" , ,", {}},
        {R"(Basic realm="never closed)", {{"Basic", {{"realm", "never closed"}}, {}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header.toStdString());
        const QList<AuthChallenge> read = AuthChallenge::parse(c.header);
        // Fatal, because the loop indexes both lists by the same position.
        ASSERT_EQ(read.size(), c.challenges.size());
        for (qsizetype i = 0; i < read.size(); ++i) {
            EXPECT_EQ(read[i].scheme, c.challenges[i].scheme);
            EXPECT_EQ(read[i].parameters, c.challenges[i].parameters);
            EXPECT_EQ(read[i].token68, c.challenges[i].token68);
        }
    }
    // The scheme is stored as sent, so comparisons should go through isScheme(), which ignores
    // case.
    EXPECT_TRUE(AuthChallenge::parse("bAsIc realm=x").first().isScheme("Basic"));
    EXPECT_EQ(AuthChallenge::parse("Basic realm=x").first().realm(), QStringLiteral("x"));
}

} // namespace
