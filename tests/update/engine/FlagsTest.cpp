#include "update/engine/VaneFlags.h"

#include <gtest/gtest.h>

namespace {

using B = Vane::BitTypes;

TEST(VaneFlags, OnlyWholeArgumentsAfterTheProgramAreFlags)
{
    struct Case {
        QStringList arguments;
        bool succeeded;
        const char* version;
        B bits;
        bool failed;
    };
    const Case cases[] = {
        {{"/opt/--vane-fail/kestrovane"}, false, "kept", B::Is32bit, false},
        {{"kestrovane", "/home/r/my--vane-fail notes.kvdblite"}, false, "kept", B::Is32bit, false},
        {{"kestrovane", "/home/r/--vane-success 1.0.kvdblite"}, false, "kept", B::Is32bit, false},
        {{"kestrovane", "--vane-success", "1.1.2", "--vane-fail"}, true, "1.1.2", B::Unspecified, true},
        {{"kestrovane", "--vane-success", "1.3.4", "(232)_64-bit", "--other"}, true, "1.3.4 (232)", B::Is64bit, false},
        {{"kestrovane", "--vane-success=1.1.2_32-bit", "--vane-fail"}, true, "1.1.2", B::Is32bit, true},
        {{"kestrovane", "--vane-fail", "--vane-success"}, true, "", B::Unspecified, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(" | ").toStdString());
        QString version = QStringLiteral("kept");
        B bits = B::Is32bit;
        EXPECT_EQ(Vane::DidLastUpdateSucceed(c.arguments, version, bits), c.succeeded);
        EXPECT_EQ(version, QString::fromUtf8(c.version));
        EXPECT_EQ(bits, c.bits);
        EXPECT_EQ(Vane::DidLastUpdateFail(c.arguments), c.failed);
    }
}

} // namespace
