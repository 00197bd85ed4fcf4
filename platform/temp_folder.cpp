/*
 * Makes a uniquely named folder on construction and deletes it on destruction.
 */
#include "platform/temp_folder.h"

#include <stdlib.h>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

TempFolder::TempFolder() {
    std::error_code ec;
    fs::path pattern = fs::temp_directory_path(ec) / "quillory-XXXXXX";
    if (ec)
        return;
    std::string name = pattern.string();
    // mkdtemp replaces the six X's inside name itself.
    if (mkdtemp(name.data()))
        m_path = name;
}

TempFolder::~TempFolder() {
    std::error_code ec;
    if (!m_path.empty())
        fs::remove_all(m_path, ec);
}
