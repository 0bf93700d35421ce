// TExec: starts another program from a command line, optionally waits for it
// to end or for a time limit, and reports the outcome in read-only properties
// instead of raising errors.
#pragma once

#include "core/helpers/bounded.h"
#include "platform/exec/exec.h"

#include <QObject>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TExec : public QObject {
    Q_OBJECT
public:
    enum Tshow { Normal, Minimized, Maximized };
    Q_ENUM(Tshow)

private:
    Q_PROPERTY(std::string ProgName READ progName WRITE setProgName)
    Q_PROPERTY(std::string ProgParams READ progParams WRITE setProgParams)
    Q_PROPERTY(Tshow Show READ show WRITE setShow)
    Q_PROPERTY(bool Wait READ wait WRITE setWait)
    Q_PROPERTY(quint16 Timeout READ timeout WRITE setTimeout)
    Q_PROPERTY(qint16 Returncode READ returncode)
    Q_PROPERTY(qint16 Reasoncode READ reasoncode)
    Q_PROPERTY(quint16 Instance READ instance)
    Q_PROPERTY(std::string Message READ message)

public:
    explicit TExec(QObject* owner = nullptr);
    ~TExec() override;

    const std::string& progName() const { return progName_; }
    void setProgName(const std::string& s) { progName_ = s; }
    const std::string& progParams() const { return progParams_; }
    void setProgParams(const std::string& s) { progParams_ = s; }
    // Kept as callers set it; a host program picks its own window state.
    Tshow show() const { return show_; }
    void setShow(Tshow s) { show_ = s; }
    bool wait() const { return wait_; }
    void setWait(bool w) { wait_ = w; }
    std::uint16_t timeout() const { return timeout_; }
    void setTimeout(std::uint16_t seconds) { timeout_ = seconds; }

    std::int16_t returncode() const { return returncode_; }
    std::int16_t reasoncode() const { return reasoncode_; }
    std::uint16_t instance() const { return instance_; }
    const std::string& message() const { return message_; }

    // The program and its arguments, one element each, for a caller that has
    // them apart: Execute() then starts exactly these, and ProgName and
    // ProgParams only show the command line as text; nothing is split from
    // them. Empty (the default): the command line is split at its blanks.
    const std::vector<std::string>& arguments() const { return arguments_; }
    void setArguments(std::vector<std::string> args) { arguments_ = std::move(args); }
    // Descriptors the program gets (each one's number in its environment
    // variable), to report on its work, say; and what runs on each turn of
    // the wait, to read them; unset by default.
    void setReports(std::vector<exec::Report> reports) { reports_ = std::move(reports); }
    // Variables ("NAME=value") the program gets besides ours.
    void setEnvironment(std::vector<std::string> variables) { environment_ = std::move(variables); }
    void setWaiting(std::function<void()> waiting) { waiting_ = std::move(waiting); }
    // Asked on each turn of the wait: true stops the program (SIGTERM, then
    // SIGKILL when it lingers) and ends the wait once it has ended.
    void setStopping(std::function<bool()> stopping) { stopping_ = std::move(stopping); }
    // The program's standard error is kept (its first 16 KiB) rather than
    // passed on to ours; read it with errorOutput() after the wait.
    void setKeepErrors(bool keep) { keepErrors_ = keep; }
    const std::string& errorOutput() const { return errors_; }
    // How a program waited for ended: its exit code, or the signal that ended it.
    const exec::Ending& ending() const { return ending_; }

    // Starts ProgName with ProgParams; waits when Wait is set, and a program
    // waited for ends when this process dies. A failed start is reported
    // through Returncode 1, Reasoncode and Message, never raised.
    void Execute();

    // The failure text for a start failure code (0 to 31).
    static std::string messageFor(int reasoncode);

private:
    ShortString<255> progName_;
    ShortString<255> progParams_;
    std::vector<std::string> arguments_;
    std::vector<exec::Report> reports_;
    std::vector<std::string> environment_;
    std::function<void()> waiting_;
    std::function<bool()> stopping_;
    bool keepErrors_ = false;
    std::string errors_;
    exec::Ending ending_;
    Tshow show_ = Normal;
    bool wait_ = false;
    std::uint16_t timeout_ = 0;
    std::int16_t returncode_ = 0;
    std::int16_t reasoncode_ = 0;
    std::uint16_t instance_ = 0;
    ShortString<255> message_;
};
