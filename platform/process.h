// Other programs run as child processes: started with their input, output and environment
// chosen, waited for with or without a time limit, signalled, and killed if still running when
// the object goes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Every member has an initializer, so that a designated initializer may leave any out.
struct ProcessOptions {
    // "NAME=value" entries over the environment the child inherits.
    std::vector<std::string> environment = {};
    // Files for standard input, output and error ("/dev/null" to discard); an empty path shares
    // this process's own. Other descriptors that are not close-on-exec are passed on as they are.
    std::filesystem::path input = {}, output = {}, errors = {};
    // Signals the child takes in the default way even if this process ignores them: a shell may
    // have started this one with SIGINT ignored.
    std::vector<int> defaultSignals = {};
    // Standard input and output are pipes to this process (Send, ReadLine) in place of `input`
    // and `output`: a child that works through requests one after another.
    bool pipes = false;
};

struct ProcessEnd {
    int status = -1;       // the exit status; -1 when it ended by a signal or did not run
    int signal = 0;        // the signal that ended it, else 0
    double cpuSeconds = 0; // user and system time
    long peakKilobytes = 0;
    long minorFaults = 0; // pages it touched for the first time
};

class Process {
  public:
    // Runs args[0], looked for in PATH when it holds no slash.
    explicit Process(const std::vector<std::string>& args, const ProcessOptions& options = {});
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool started() const { return m_started; }
    // Its process number while it runs, else -1.
    int id() const { return m_id; }
    // Why it could not be started or waited for.
    const std::string& error() const { return m_error; }

    ProcessEnd Wait();
    // Nothing when it is still running after `seconds` (0: just looks).
    std::optional<ProcessEnd> Wait(double seconds);
    // Sent only while it runs.
    void Signal(int signal);
    void Kill();

    // With pipes. Send writes to the child's standard input; false once the child no longer
    // reads it. CloseInput lets the child see its input end.
    bool Send(std::string_view text);
    void CloseInput();
    // The next line of the child's standard output, without its newline, waiting up to `seconds`
    // (negative: for as long as it takes).
    enum class Reading { Line, NotYet, Ended };
    Reading ReadLine(std::string& line, double seconds);

  private:
    bool Reap(bool block);

    int m_id = -1; // while running
    int m_input = -1, m_output = -1;
    std::string m_received; // output read but not yet taken as a line
    bool m_started = false;
    ProcessEnd m_end;
    std::string m_error;
};

// The file of the program running now; empty, with the reason in `error`, when it cannot be found.
std::filesystem::path ThisProgramFile(std::string& error);
