/*
 * Puts recording doubles in place of the program starter and the document closer, so a test can
 * follow a hand-over without starting a process or closing a document. Both doubles write to one
 * shared log, which is how a test checks the order of steps across the two services. A scoped
 * object installs them when built and restores what it replaced when destroyed.
 */
#pragma once

#include "platform/DocumentCloser.h"
#include "platform/ProgramStarter.h"

#include <QFileInfo>
#include <QList>
#include <QStringList>

#include <memory>

namespace TestSupport {

// What happened at a hand-over, in order: "close", "reopen", "start <file>".
struct HandOverLog {
    QStringList steps;
};

class FakeProgramStarter final : public Platform::ProgramStarter {
public:
    explicit FakeProgramStarter(std::shared_ptr<HandOverLog> log) : mLog(std::move(log)) {}
    bool startProgram(const QString& program, const QStringList& arguments) override
    {
        // Logged before the answer is given, so a start that returns false is still in the log.
        mLog->steps << QStringLiteral("start ") + program;
        programs << program;
        argumentLists << arguments;
        // Looked up during the call, because the file may be gone when the test reads the list.
        existedWhenStarted << QFileInfo::exists(program);
        return answer;
    }
    bool answer = true;
    QStringList programs;
    QList<QStringList> argumentLists;
    QList<bool> existedWhenStarted;

private:
    std::shared_ptr<HandOverLog> mLog;
};

class FakeDocumentCloser final : public Platform::DocumentCloser {
public:
    explicit FakeDocumentCloser(std::shared_ptr<HandOverLog> log) : mLog(std::move(log)) {}
    bool closeDocument() override
    {
        mLog->steps << QStringLiteral("close");
        return answer;
    }
    void reopenDocument() override { mLog->steps << QStringLiteral("reopen"); }
    bool answer = true;

private:
    std::shared_ptr<HandOverLog> mLog;
};

// Installs both fakes and puts the previous services back on exit.
class ScopedHandOverFakes {
public:
    ScopedHandOverFakes()
        : mStarter(Platform::setProgramStarter(starter)), mCloser(Platform::setDocumentCloser(closer))
    {
    }
    ~ScopedHandOverFakes()
    {
        Platform::setProgramStarter(mStarter);
        Platform::setDocumentCloser(mCloser);
    }
    ScopedHandOverFakes(const ScopedHandOverFakes&) = delete;
    ScopedHandOverFakes& operator=(const ScopedHandOverFakes&) = delete;

    // Declared first: members are built in this order, and both fakes take the log.
    std::shared_ptr<HandOverLog> log = std::make_shared<HandOverLog>();
    std::shared_ptr<FakeProgramStarter> starter = std::make_shared<FakeProgramStarter>(log);
    std::shared_ptr<FakeDocumentCloser> closer = std::make_shared<FakeDocumentCloser>(log);

private:
    std::shared_ptr<Platform::ProgramStarter> mStarter;
    std::shared_ptr<Platform::DocumentCloser> mCloser;
};

} // namespace TestSupport
