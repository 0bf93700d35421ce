#include "core/backup/dexec.h"

#include "platform/exec/exec.h"
#include "platform/pump/pump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>

namespace {

// The most of a program's standard error kept.
constexpr std::size_t kErrorsKept = 16 * 1024;

// One turn of the wait: handle what is pending, then sleep in the event loop
// until something arrives or a short while has passed, so a long wait keeps
// the windows alive without spinning a core. With no windows, until the
// program ends or that while has passed.
void pumpAndPause(int instance)
{
    constexpr auto pause = std::chrono::milliseconds(25);
    ui::processMessages();
    if (!QCoreApplication::instance()) {
        exec::awaitEnd(instance, int(pause.count()));
        return;
    }
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(pause);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace

TExec::TExec(QObject* owner) : QObject(owner) {}

TExec::~TExec() = default;

std::string TExec::messageFor(int reasoncode)
{
    switch (reasoncode) {
    case 0: return "Out Of Memory";
    case 3: return "Path Not Found";
    case 5: return "Sharing Violation";
    case 6: return "Library/Segment Error";
    case 8: return "Out of Memory";
    case 10: return "Incorrect Windows Version";
    case 11: return "Invalid File";
    case 12: return "Incorrect DOS Version";
    case 13: return "Incorrect DOS Version";
    case 14: return "No Association for File Type";
    case 15: return "Incorrect Windows Version";
    case 16: return "Program Already Running";
    case 19: return "File is Compressed";
    case 20: return "Invalid DLL";
    case 21: return "Program Requires 32-bit Extensions";
    default: return "File Not Found";
    }
}

void TExec::Execute()
{
    message_ = "";
    returncode_ = 0;
    reasoncode_ = 0;
    instance_ = 0;
    errors_.clear();
    ending_ = {};

    // A monotonic clock: a wait that runs past midnight still ends.
    const auto start = std::chrono::steady_clock::now();
    const ShortString<255> cmdLine(progName_.str() + " " + progParams_.str());

    const exec::Lifetime lifetime = wait_ ? exec::Lifetime::EndsWithUs : exec::Lifetime::Own;
    exec::ReportPipe errors(keepErrors_ && wait_);
    const auto r = static_cast<std::uint16_t>(exec::startProgram(
        arguments_.empty() ? exec::splitCommandLine(cmdLine) : arguments_, lifetime, reports_, errors.writeEnd(),
        environment_));
    errors.closeWriteEnd();
    if (r < 32) {
        returncode_ = 1;
        reasoncode_ = static_cast<std::int16_t>(r);
        message_ = messageFor(r);
        return;
    }
    instance_ = r;
    if (!wait_) return;
    for (;;) {
        errors.readInto(errors_, kErrorsKept);
        if (exec::getModuleUsage(instance_) <= 0) break;
        if (stopping_ && stopping_()) {
            exec::stopProgram(instance_);
            break;
        }
        pumpAndPause(instance_);
        if (waiting_) waiting_();
        const auto elapsed = std::chrono::steady_clock::now() - start;
        const auto s = static_cast<std::uint16_t>(
            std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
        if (timeout_ != 0 && timeout_ < s) {
            returncode_ = 2;
            break;
        }
    }
    errors.readInto(errors_, kErrorsKept);
    ending_ = exec::programEnding(instance_);
}
