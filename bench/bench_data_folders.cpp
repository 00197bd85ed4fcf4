// The data folders' search list built from XDG_DATA_DIRS of many entries, all different or
// mostly repeats: the time should grow with the entries, not with their square (17,000 entries
// took 3.2 s when each was looked up in the list so far).
#include "micro_bench.h"
#include "platform/data_folders.h"

#include <string>

namespace {

std::string Entries(int count, int different) {
    std::string dirs;
    for (int i = 0; i < count; ++i)
        dirs += (i ? ":/usr/share/x" : "/usr/share/x") + std::to_string(i % different);
    return dirs;
}

void Search(bench::MicroRun& run, const std::string& name, int count, int different) {
    const DataSearchEnvironment environment = {"/opt/q/bin", "/home/u", "",
                                               Entries(count, different)};
    bench::RunMicro(run, name, [&](bench::Sample& sample) {
        while (sample.Next())
            bench::KeepAlive(DataFoldersFor(environment));
        sample.Figure("entries", count);
    });
}

} // namespace

int main(int argc, char** argv) {
    bench::MicroRun run = bench::ReadMicroOptions(argc, argv);
    Search(run, "DataFolders1000", 1000, 1000);
    Search(run, "DataFolders17000", 17000, 17000);
    Search(run, "DataFolders17000Repeats", 17000, 100);
    return run.failed ? 1 : 0;
}
