/*
 * Starts programs that go on after this one ends, through one starter shared by the whole process.
 * Callers reach it with programStarter(), and setProgramStarter() swaps in another and hands back
 * the old one.
 */
#include "platform/ProgramStarter.h"

#include "platform/Exceptions.h"
#include "platform/Log.h"

#include <QFileInfo>
#include <QProcess>

namespace Platform {
namespace {

class DetachedProgramStarter final : public ProgramStarter {
public:
    bool startProgram(const QString& program, const QStringList& arguments) override
    {
        const QFileInfo file(program);
        if (!file.isFile())
            return false;
        QProcess process;
        // The absolute path avoids a search through PATH and still holds when the child starts in
        // another working directory.
        process.setProgram(file.absoluteFilePath());
        process.setArguments(arguments);
        process.setWorkingDirectory(file.absolutePath());
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        qint64 pid = 0;
        const bool started = process.startDetached(&pid);
        qCDebug(lcApp) << "started" << file.fileName() << "as process" << pid << started;
        return started;
    }
};

std::shared_ptr<ProgramStarter>& slot()
{
    static std::shared_ptr<ProgramStarter> starter = std::make_shared<DetachedProgramStarter>();
    return starter;
}

} // namespace

// The reference is good only while someone owns that starter; after a swap, the caller of
// setProgramStarter holds the old one.
ProgramStarter& programStarter()
{
    return *slot();
}

std::shared_ptr<ProgramStarter> setProgramStarter(std::shared_ptr<ProgramStarter> starter)
{
    if (!starter)
        throw NilObjectException(QStringLiteral("A platform service cannot be Nil."));
    // After the swap the parameter holds the previous starter, which is what gets returned.
    std::swap(slot(), starter);
    return starter;
}

} // namespace Platform
