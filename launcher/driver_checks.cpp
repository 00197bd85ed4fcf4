#include "launcher/driver_checks.h"

#include "platform/wide.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>

std::string GlErrorFault(const Demo& demo, const std::vector<GlErrorSeen>& seen) {
    std::string fault;
    auto add = [&fault](const std::string& text) { fault += (fault.empty() ? "" : "; ") + text; };
    auto purposeful = [&demo](unsigned code) {
        return std::any_of(std::begin(demo.glErrors), std::end(demo.glErrors),
                           [code](const PurposefulGlError& e) {
                               return e.error != GL_NO_ERROR && e.error == code;
                           });
    };
    for (const GlErrorSeen& e : seen) {
        if (purposeful(e.code))
            continue;
        std::string where =
            e.firstFrame < 0 ? "the set-up" : "frame " + std::to_string(e.firstFrame);
        add(GlErrorName(e.code) + " in " + where +
            (e.frameCount > 1 ? " and " + std::to_string(e.frameCount - 1) + " more frames" : "") +
            ", which the demo does not raise on purpose");
    }
    for (const PurposefulGlError& e : demo.glErrors) {
        if (e.error == GL_NO_ERROR)
            continue;
        bool raised = std::any_of(seen.begin(), seen.end(),
                                  [&e](const GlErrorSeen& s) { return s.code == e.error; });
        if (!raised)
            add("no " + GlErrorName(e.error) + " from " + e.call +
                ", which the demo raises on purpose");
    }
    return fault;
}

namespace {

struct SizeField {
    const char* name;
    int EglConfigSummary::*size;
};
constexpr SizeField kSizes[] = {
    {"red", &EglConfigSummary::red},     {"green", &EglConfigSummary::green},
    {"blue", &EglConfigSummary::blue},   {"alpha", &EglConfigSummary::alpha},
    {"depth", &EglConfigSummary::depth}, {"stencil", &EglConfigSummary::stencil}};

} // namespace

std::string ReferenceConfigText(const EglConfigSummary& config) {
    std::string text = "# The EGL configuration the reference frames beside this file were drawn "
                       "with; --make-references\n# writes it, and --validate asks its runs for "
                       "the same.\n";
    for (const SizeField& field : kSizes)
        text += std::string(field.name) + " " + std::to_string(config.*field.size) + ", ";
    return text + "surfaces " + (config.surfaces[0] ? config.surfaces : "none") + "\n";
}

bool ParseReferenceConfig(std::string_view text, EglConfigSummary& config, std::string& error) {
    config = EglConfigSummary{};
    bool found[std::size(kSizes)] = {};
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == '#')
            continue;
        // "name value" pairs separated by ", ".
        while (!line.empty()) {
            std::size_t comma = line.find(", ");
            std::string_view pair = line.substr(0, comma);
            line = comma == std::string_view::npos ? std::string_view() : line.substr(comma + 2);
            std::size_t space = pair.find(' ');
            std::string_view name = pair.substr(0, space);
            std::string_view value =
                space == std::string_view::npos ? std::string_view() : pair.substr(space + 1);
            if (name == "surfaces") {
                std::snprintf(config.surfaces, sizeof config.surfaces, "%.*s",
                              static_cast<int>(value.size()), value.data());
                continue;
            }
            for (std::size_t i = 0; i < std::size(kSizes); ++i) {
                if (name != kSizes[i].name)
                    continue;
                int& size = config.*kSizes[i].size;
                auto [at, failure] =
                    std::from_chars(value.data(), value.data() + value.size(), size);
                if (failure != std::errc() || at != value.data() + value.size() || size < 0) {
                    error = "the " + std::string(name) + " size \"" + std::string(value) +
                            "\" is not a number of bits";
                    return false;
                }
                found[i] = true;
            }
        }
    }
    for (std::size_t i = 0; i < std::size(kSizes); ++i)
        if (!found[i]) {
            error = "it names no " + std::string(kSizes[i].name) + " size";
            return false;
        }
    config.id = 1;
    return true;
}

bool ReadReferenceConfig(const std::filesystem::path& folder, EglConfigSummary& config,
                         std::string& error) {
    config = EglConfigSummary{};
    std::filesystem::path file = folder / kReferenceConfigFile;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return true;
    std::ifstream in(file, std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(in), {});
    std::string why = in.bad() || !in.is_open() ? "it cannot be read" : "";
    if (why.empty() && ParseReferenceConfig(text, config, why))
        return true;
    error = EscapeControls(file.string()) + ": " + why +
            "; make the references anew with --make-references, which writes it";
    return false;
}

std::vector<std::string> EglConfigOption(const EglConfigSummary& config) {
    std::string sizes;
    for (const SizeField& field : kSizes)
        sizes += (sizes.empty() ? "" : ",") + std::to_string(config.*field.size);
    return {"--egl-config", sizes};
}

std::string UncomparableFrames(const Demo& demo, const EglConfigSummary& drawn,
                               const EglConfigSummary& references) {
    if (!demo.readsDestinationAlpha || drawn.id == 0 || references.id == 0 ||
        drawn.alpha == references.alpha)
        return "";
    return "they blend by destination alpha, and the driver has no EGL configuration with "
           "alpha " +
           std::to_string(references.alpha) +
           " as the references were drawn with (it drew with alpha " + std::to_string(drawn.alpha) +
           ")";
}
