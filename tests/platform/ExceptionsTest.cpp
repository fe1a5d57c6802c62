#include "platform/Exceptions.h"
#include "platform/Services.h"

#include <gtest/gtest.h>

// Outside the anonymous namespace, so the symbol is exported and named in the stack.
namespace kvtest {
[[gnu::noinline]] void throwFromNamedFunction()
{
    throw KeyNotFoundException("missing key");
}
} // namespace kvtest

namespace {
using kvtest::throwFromNamedFunction;

TEST(ExceptionsTest, RecordsADemangledStackAndItsClassName)
{
    try {
        throwFromNamedFunction();
        FAIL();
    } catch (const RuntimeException& e) {
        EXPECT_EQ(e.className(), "KeyNotFoundException");
        EXPECT_STREQ(e.what(), "missing key");
        const QStringList stack = e.Stack();
        ASSERT_FALSE(stack.isEmpty());
        EXPECT_TRUE(stack.join("\n").contains("throwFromNamedFunction")) << stack.join("\n").toStdString();
    }
}

TEST(ExceptionsTest, GuardHandsEveryKindOfExceptionToTheHandler)
{
    QStringList seen;
    Platform::setUnhandledExceptionHandler([&](const RuntimeException& e) {
        seen << e.className() + ":" + e.Message();
        return true;
    });
    Platform::guard([] { throw IOException("disk"); });
    Platform::guard([] { throw std::runtime_error("std"); });
    Platform::guard([] { throw 42; });
    Platform::setUnhandledExceptionHandler({});
    EXPECT_EQ(seen, QStringList({"IOException:disk", "RuntimeException:std", "RuntimeException:Unknown exception"}));
}

TEST(ExceptionsTest, AHandlerThatThrowsDoesNotEscape)
{
    Platform::setUnhandledExceptionHandler([](const RuntimeException&) -> bool { throw std::logic_error("again"); });
    EXPECT_NO_THROW(Platform::guard([] { throw IOException("x"); }));
    Platform::setUnhandledExceptionHandler({});
}

} // namespace
