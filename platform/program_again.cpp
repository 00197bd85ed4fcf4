/*
 * Starts the running executable again and waits for its exit status, and separately makes and
 * removes a scratch folder. Neither part shares state with the other; both report failure as text
 * instead of throwing it.
 */
#include "platform/program_again.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <system_error>

extern char** environ;

namespace fs = std::filesystem;

int RunProgramAgain(const std::vector<std::string>& args, std::string& error) {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        error = "cannot find the program's own file: " + ec.message();
        return -1;
    }
    std::vector<std::string> strings{self.string()};
    strings.insert(strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : strings)
        argv.push_back(s.data());
    // The pointers are taken only after `strings` is complete, as a later insertion could move the
    // text. The list must end in null.
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        error = "cannot run " + self.string() + ": " + std::strerror(spawned);
        return -1;
    }
    int status = 0;
    // A signal handled here can interrupt the wait while the child still runs, so EINTR just waits
    // again.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            error = std::string("lost the child process: ") + std::strerror(errno);
            return -1;
        }
    }
    // An exit status is 0 to 255, so it cannot be confused with the -1 used for failure.
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    error = "the child process ended by signal " + std::to_string(WTERMSIG(status));
    return -1;
}

TempFolder::TempFolder() {
    const char* variable = std::getenv("TMPDIR");
    // A TMPDIR that is set but empty counts as unset.
    bool named = variable && *variable;
    fs::path base = named ? variable : "/tmp";
    std::string name = (base / "quillory-XXXXXX").string();
    // mkdtemp replaces the six X's in `name` itself and creates the folder for this user alone, so
    // `name` holds the real path only afterwards.
    if (mkdtemp(name.data())) {
        m_path = name;
        return;
    }
    m_error = "cannot make a temporary folder in " + base.string() + (named ? " (TMPDIR)" : "") +
              ": " + std::strerror(errno) + "; set TMPDIR to a folder that can be written";
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // The error code form keeps a failed removal from throwing out of the destructor.
    if (!m_path.empty())
        fs::remove_all(m_path, ec);
}
