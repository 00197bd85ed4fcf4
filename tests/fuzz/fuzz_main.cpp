// One libFuzzer target; the build names the entry it drives (QUILLORY_FUZZ_ENTRY).
#include "fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return fuzz::QUILLORY_FUZZ_ENTRY(data, size);
}
