#include "platform/temp_folder.h"

#include "platform/signal_cleanup.h"
#include "platform/wide.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdlib.h>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

TempFolder::TempFolder() {
    const char* variable = std::getenv("TMPDIR");
    bool named = variable && *variable;
    fs::path base = named ? variable : "/tmp";
    std::string name = (base / "quillory-XXXXXX").string();
    // Absolute, so that the signal's clean-up finds it wherever the program has gone since.
    if (std::error_code ec; !fs::path(name).is_absolute())
        name = (fs::absolute(base, ec) / "quillory-XXXXXX").string();
    WatchEndingSignals();
    EndingSignalsHeld held;
    CleanupSlot* slot = ClaimCleanup(Leftover::Folder);
    if (!EndingOnSignal() && mkdtemp(name.data())) {
        m_slot = MarkMade(slot, name);
        m_path = name;
        return;
    }
    int error = EndingOnSignal() ? EINTR : errno;
    ReleaseCleanup(slot);
    errno = error;
    m_error = "cannot make a temporary folder in " + EscapeControls(base.string()) +
              (named ? " (TMPDIR)" : "") + ": " + std::strerror(errno) +
              "; set TMPDIR to a folder that can be written";
}

TempFolder::~TempFolder() {
    if (m_path.empty())
        return;
    std::error_code ec;
    fs::remove_all(m_path, ec);
    EndingSignalsHeld held;
    ReleaseCleanup(m_slot);
}
