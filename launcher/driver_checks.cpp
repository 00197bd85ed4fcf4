#include "launcher/driver_checks.h"

#include <algorithm>
#include <iterator>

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
