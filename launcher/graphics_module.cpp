#include "launcher/graphics_module.h"

#include "platform/data_folders.h"
#include "platform/wide.h"

#include <cstdio>
#include <dlfcn.h>

std::filesystem::path GraphicsModulePath() {
    return (ExecutableFolder() / ".." / "lib" / "quillory" / "quillory-graphics.so")
        .lexically_normal();
}

int RunInGraphicsModule(int argc, char** argv, const CommandLine&) {
    std::filesystem::path path = GraphicsModulePath();
    // Its GL and EGL calls are looked up in the whole process first, so a library preloaded to
    // watch or change them sees every one; global, so that such a library finds the real ones
    // after itself (RTLD_NEXT) in the libraries the module brings. The module shows nothing else.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
    auto* entry = module ? reinterpret_cast<decltype(&QuilloryGraphicsMain)>(
                               dlsym(module, "QuilloryGraphicsMain"))
                         : nullptr;
    if (!entry) {
        // dlerror names the file or library that is missing, or the symbol.
        const char* why = dlerror();
        std::fprintf(stderr,
                     "quillory: cannot load the graphics module %s: %s; install the program "
                     "again, with the libraries it depends on\n",
                     EscapeControls(path.string()).c_str(),
                     why ? EscapeControls(why).c_str() : "no entry in it");
        return 1;
    }
    // Never unloaded: the GL driver's threads and the module's exit handlers outlive the run.
    return entry(argc, argv);
}
