// Writes the demos' records without their steps, as C++ (usage: facts_writer OUTPUT.cpp). The
// program's --list reads this copy, so that it need not load the graphics module where the
// records live beside their GL calls. What --list shows of a record must be written here.
#include "demos/demo_index.h"
#include "platform/safe_file.h"

#include <cstdio>
#include <string>

namespace {

// Octal escapes are used because C++ ends them after three digits: byte 1 followed by the
// character 7 becomes \0017 and still reads as two characters. Bytes from 0x80 up pass through
// unchanged.
std::string Literal(const char* text) {
    std::string out = "\"";
    for (const char* c = text; *c; ++c) {
        unsigned char byte = static_cast<unsigned char>(*c);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += *c;
        } else if (byte < 0x20 || byte == 0x7F) {
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", byte);
            out += octal;
        } else {
            out += *c;
        }
    }
    return out + "\"";
}

// The result is pasted as source text, so each Pacing value needs its case here. The empty
// fallback would leave ".pacing = ," in the output, which does not compile.
const char* PacingName(Pacing pacing) {
    switch (pacing) {
    case Pacing::Pause30:
        return "Pacing::Pause30";
    case Pacing::None:
        return "Pacing::None";
    }
    return "";
}

// The designated initialisers must stand in the order Demo declares its members, or the generated
// file is rejected. Demo 7 gets the name kDemo07, and main must format the same name for its
// pointer table.
std::string Record(const Demo& demo) {
    char name[16];
    std::snprintf(name, sizeof name, "kDemo%02d", demo.number);
    std::string out = "const Demo " + std::string(name) + " = {\n";
    out += "    .number = " + std::to_string(demo.number) + ",\n";
    out += "    .description = " + Literal(demo.description) + ",\n";
    out += "    .handler = nullptr,\n";
    out += "    .frames = " + std::to_string(demo.frames) + ",\n";
    out += "    .pacing = " + std::string(PacingName(demo.pacing)) + ",\n";
    out += "    .viewport = {" + std::to_string(demo.viewport.width) + ", " +
           std::to_string(demo.viewport.height) + "},\n";
    out += "    .galleryFrame = " + std::to_string(demo.galleryFrame) + ",\n";
    out += "    .checkedFrames = {";
    for (int i = 0; i < 3; ++i)
        out += (i ? ", " : "") + std::to_string(demo.checkedFrames[i]);
    out += "},\n";
    out += "    .features = " + Literal(demo.features) + ",\n";
    out += "};\n\n";
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: facts_writer OUTPUT.cpp\n");
        return 2;
    }
    std::string text =
        "// Written by demos/facts_writer from the demos' records: their facts, without their "
        "steps.\n#include \"demos/demo_index.h\"\n\nnamespace {\n\n";
    for (const Demo* demo : g_demos)
        text += Record(*demo);
    text += "} // namespace\n\nconst Demo* const g_demos[kDemoCount] = {\n";
    for (const Demo* demo : g_demos) {
        char line[32];
        std::snprintf(line, sizeof line, "    &kDemo%02d,\n", demo->number);
        text += line;
    }
    text += "};\n";
    std::string why;
    if (!WriteTextFileSafely(argv[1], text, why)) {
        std::fprintf(stderr, "facts_writer: cannot write %s: %s\n", argv[1], why.c_str());
        return 1;
    }
    return 0;
}
