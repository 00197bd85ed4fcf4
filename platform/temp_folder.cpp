#include "platform/temp_folder.h"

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
    if (mkdtemp(name.data())) {
        m_path = name;
        return;
    }
    m_error = "cannot make a temporary folder in " + EscapeControls(base.string()) +
              (named ? " (TMPDIR)" : "") + ": " + std::strerror(errno) +
              "; set TMPDIR to a folder that can be written";
}

TempFolder::~TempFolder() {
    std::error_code ec;
    if (!m_path.empty())
        fs::remove_all(m_path, ec);
}
