// Writes the option table into the documents that show it:
//   quillory_docs manual PAGE.in PAGE     the manual page, its options put in at the marker line
//   quillory_docs readme README.md        the README's option table, rewritten between markers
//   quillory_docs check-readme README.md  status 1 when the README's table is not the table's
#include "launcher/option_docs.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kManualMarker[] =
    ".\\\" The options: put here by the build from launcher/option_table.h\n";
const char kReadmeStart[] = "<!-- The option table is written from launcher/option_table.h by "
                            "tools/update_docs.sh; edit it there. -->\n";
const char kReadmeEnd[] = "<!-- End of the option table. -->\n";

bool ReadText(const char* path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    text = content.str();
    return in.good() || in.eof();
}

// Written to a file of its own beside the target and renamed over it, so that a failed write
// leaves the old file.
bool WriteText(const char* path, const std::string& text) {
    std::string temporary = std::string(path) + ".XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0)
        return false;
    // A document for everyone to read, as the file it replaces.
    bool written = fchmod(fd, 0644) == 0 &&
                   write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    written = close(fd) == 0 && written;
    if (written && std::rename(temporary.c_str(), path) == 0)
        return true;
    std::remove(temporary.c_str());
    return false;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "quillory_docs: %s\n", message.c_str());
    return 1;
}

// The README with its table replaced by the one the option table gives; false when a marker
// is missing.
bool ReadmeWithTable(const std::string& readme, std::string& result) {
    std::size_t start = readme.find(kReadmeStart);
    std::size_t end = readme.find(kReadmeEnd);
    if (start == std::string::npos || end == std::string::npos || end < start)
        return false;
    start += std::string_view(kReadmeStart).size();
    result = readme.substr(0, start) + OptionsReadme() + readme.substr(end);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::string_view command = argc > 1 ? argv[1] : "";
    std::string text;
    if (command == "manual" && argc == 4) {
        if (!ReadText(argv[2], text))
            return Fail(std::string("cannot read ") + argv[2]);
        std::size_t at = text.find(kManualMarker);
        if (at == std::string::npos)
            return Fail(std::string(argv[2]) + " has no line marking where the options go");
        text.replace(at, std::string_view(kManualMarker).size(), OptionsManual());
        if (!WriteText(argv[3], text))
            return Fail(std::string("cannot write ") + argv[3]);
        return 0;
    }
    if ((command == "readme" || command == "check-readme") && argc == 3) {
        std::string updated;
        if (!ReadText(argv[2], text))
            return Fail(std::string("cannot read ") + argv[2]);
        if (!ReadmeWithTable(text, updated))
            return Fail(std::string(argv[2]) + " lacks the lines that mark its option table");
        if (command == "check-readme") {
            if (updated == text)
                return 0;
            return Fail(std::string(argv[2]) +
                        ": the option table is not the one launcher/option_table.h gives; run "
                        "tools/update_docs.sh and commit the README");
        }
        if (updated != text && !WriteText(argv[2], updated))
            return Fail(std::string("cannot write ") + argv[2]);
        return 0;
    }
    return Fail("usage: quillory_docs manual PAGE.in PAGE | readme README.md | check-readme "
                "README.md");
}
