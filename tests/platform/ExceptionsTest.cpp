/*
 * Checks what an exception records when it is thrown and how the last-resort handler receives it.
 * Small functions throw from places that differ in how their symbols can be found: exported,
 * file-local, in an anonymous namespace, or inlined. framesOf() runs one of them and hands back
 * the recorded frames, innermost first, which the tests compare by name, module and ownership. The
 * guard tests install a process-wide handler and clear it again before they return.
 */
#include "platform/Exceptions.h"
#include "platform/Services.h"

#include <QObject>

#include <gtest/gtest.h>

#include <algorithm>

// Outside the anonymous namespace: in the test binary's dynamic symbol table.
namespace kvtest {
// Kept out of line so that it has a frame of its own; inlined, it would be found by another route
// than the one this case is for.
[[gnu::noinline]] void throwFromNamedFunction()
{
    throw KeyNotFoundException("missing key");
}
} // namespace kvtest

// File-local: neither is in the dynamic symbol table, whatever the link exports.
[[gnu::noinline]] static void throwFromStaticFunction()
{
    throw IOException("static");
}

namespace {
using kvtest::throwFromNamedFunction;

[[gnu::noinline]] void throwFromHiddenFunction()
{
    throw KeyNotFoundException("hidden");
}

// Forced inline, so no call frame exists for it: its name can come only from debug information
// about the code of callInlinedThrower().
[[gnu::always_inline]] inline void throwFromInlinedFunction()
{
    throw IOException("inlined");
}

[[gnu::noinline]] void callInlinedThrower()
{
    throwFromInlinedFunction();
}

// Copies the frames out, as the exception ends with the catch block. A function that throws
// nothing gives an empty list, and an exception of another kind than RuntimeException passes
// through to the test.
std::vector<Platform::StackFrame> framesOf(void (*raise)())
{
    try {
        raise();
    } catch (const RuntimeException& e) {
        return e.StackFrames();
    }
    return {};
}

TEST(ExceptionsTest, NamesTheRaisingFunctionFirstWhereverItsSymbolLives)
{
    // The expected names are the demangled forms, with the parameter list and the namespace where
    // there is one.
    const struct {
        void (*raise)();
        const char* function;
        const char* caller; // the frame after it, or nullptr
    } cases[] = {
        {throwFromHiddenFunction, "(anonymous namespace)::throwFromHiddenFunction()", nullptr},
        {throwFromStaticFunction, "throwFromStaticFunction()", nullptr},
        {throwFromNamedFunction, "kvtest::throwFromNamedFunction()", nullptr},
        // Inlined code still names the function it came from, then the one it was inlined
        // into. (Function-level debug information, as a Release build has, names no
        // namespaces of an inlined function.)
        {callInlinedThrower, "throwFromInlinedFunction()", "(anonymous namespace)::callInlinedThrower()"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function);
        const std::vector<Platform::StackFrame> frames = framesOf(c.raise);
        // An ASSERT, because frames[0] and, for the inlined case, frames[1] are read below.
        ASSERT_GE(frames.size(), 2u);
        // Takes the exact name or one that ends in "::" plus that name, so an inlined function
        // passes whether or not its namespace is known. A longer name that merely ends in the same
        // letters does not match.
        const auto named = [&](const QString& function) {
            return function == c.function || function.endsWith(QStringLiteral("::") + c.function);
        };
        EXPECT_TRUE(named(frames[0].function)) << frames[0].function.toStdString();
        EXPECT_TRUE(frames[0].own);
        EXPECT_EQ(frames[0].module.toStdString(), "test_platform");
        if (c.caller) {
            EXPECT_EQ(frames[1].function.toStdString(), c.caller);
        }
        // The text form names it too.
        try {
            // Thrown a second time because framesOf() returns only the frames, while Stack() has
            // to be read from the exception itself.
            c.raise();
        } catch (const RuntimeException& e) {
            EXPECT_TRUE(named(e.Stack().value(0))) << e.Stack().value(0).toStdString();
        }
    }
}

TEST(ExceptionsTest, TellsTheProgramsOwnFramesFromTheToolkitsThatCalledIt)
{
    QObject sender;
    std::vector<Platform::StackFrame> frames;
    // Without a receiver object the lambda is called directly inside setObjectName(), so frames is
    // filled when that call returns, and Qt's own functions lie between the throw and the test
    // body.
    QObject::connect(&sender, &QObject::objectNameChanged, [&] { frames = framesOf(throwFromHiddenFunction); });
    sender.setObjectName(QStringLiteral("go"));

    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.front().function.toStdString(), "(anonymous namespace)::throwFromHiddenFunction()");
    // A frame with a module but no function name is passed over; the search wants one that was
    // named and still counted as Qt's.
    const auto qt = std::find_if(frames.begin(), frames.end(), [](const Platform::StackFrame& f) {
        return f.module.startsWith("libQt6Core.so") && !f.function.isEmpty();
    });
    ASSERT_NE(qt, frames.end());
    EXPECT_FALSE(qt->own);
    // Qt's slot templates are compiled into the test binary, yet they are Qt's code.
    const auto glue = std::find_if(frames.begin(), frames.end(),
                                   [](const Platform::StackFrame& f) { return f.function.startsWith("QtPrivate::"); });
    // The module alone cannot decide ownership: this frame lies in the test binary and is still
    // not the program's own.
    ASSERT_NE(glue, frames.end());
    EXPECT_FALSE(glue->own) << glue->function.toStdString();
    const auto body = std::find_if(frames.begin(), frames.end(),
                                   [](const Platform::StackFrame& f) { return f.function.endsWith("_Test::TestBody()"); });
    ASSERT_NE(body, frames.end());
    EXPECT_TRUE(body->own);
    // Frames run from the innermost outwards, so the test body, which called into Qt, must come
    // after Qt's frame.
    EXPECT_GT(body, qt);
}

TEST(ExceptionsTest, AddressesNothingNamesStayUnnamedFrames)
{
    int onTheStack = 0;
    const auto heap = std::make_unique<int>(0);
    // A null pointer, an address too low to be mapped, one on the stack and one on the heap: none
    // points into code.
    const std::vector<void*> addresses{nullptr, reinterpret_cast<void*>(1), &onTheStack, heap.get()};
    const std::vector<Platform::StackFrame> frames = Platform::symbolizeStack(addresses);
    ASSERT_EQ(frames.size(), addresses.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_TRUE(frames[i].function.isEmpty()) << frames[i].function.toStdString();
        EXPECT_FALSE(frames[i].own);
        // Each address keeps its place and value in the result, so a frame without a name can
        // still be told by its number.
        EXPECT_EQ(frames[i].address, reinterpret_cast<quintptr>(addresses[i]));
    }
    EXPECT_TRUE(Platform::symbolizeStack({}).empty());
}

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
    // The handler holds a reference to the local seen, so it must be cleared before this test
    // returns.
    Platform::setUnhandledExceptionHandler([&](const RuntimeException& e) {
        seen << e.className() + ":" + e.Message();
        return true;
    });
    Platform::guard([] { throw IOException("disk"); });
    // A standard exception reaches the handler as a RuntimeException with its what() text. The
    // thrown int below carries no text and gets a fixed message.
    Platform::guard([] { throw std::runtime_error("std"); });
    Platform::guard([] { throw 42; });
    Platform::setUnhandledExceptionHandler({});
    EXPECT_EQ(seen, QStringList({"IOException:disk", "RuntimeException:std", "RuntimeException:Unknown exception"}));
}

TEST(ExceptionsTest, AHandlerThatThrowsDoesNotEscape)
{
    // guard() is the last stop before the event loop or a thread's end, so an exception from the
    // handler itself must stop there too.
    Platform::setUnhandledExceptionHandler([](const RuntimeException&) -> bool { throw std::logic_error("again"); });
    EXPECT_NO_THROW(Platform::guard([] { throw IOException("x"); }));
    Platform::setUnhandledExceptionHandler({});
}

} // namespace
