# Fuzz targets, in memory, one per parser: each is a function of fuzz/fuzz_targets.cpp. The
# ordinary suite replays every target's seed corpus and saved crash inputs through the same
# functions. With -DQUILLORY_FUZZ=ON and clang (CC=clang CXX=clang++), the whole build carries
# the fuzzer's coverage instrumentation under AddressSanitizer and UndefinedBehaviorSanitizer,
# and each target also becomes a libFuzzer executable, fuzz_NAME; tools/fuzz.sh NAME SECONDS
# builds one and runs a campaign.
target_sources(quillory_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/fuzz/fuzz_targets.cpp)

if(QUILLORY_FUZZ)
    foreach(name TrackTag TrackTagFile Imaging BitmapFile ReferenceFrame)
        string(REGEX REPLACE "([a-z])([A-Z])" "\\1_\\2" file_name ${name})
        string(TOLOWER "fuzz_${file_name}" target)
        add_executable(${target} ${CMAKE_CURRENT_LIST_DIR}/fuzz/fuzz_main.cpp
                                 ${CMAKE_CURRENT_LIST_DIR}/fuzz/fuzz_targets.cpp)
        target_compile_definitions(${target} PRIVATE QUILLORY_FUZZ_ENTRY=${name})
        target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_LIST_DIR})
        target_link_libraries(${target} PRIVATE quillory_core)
        target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    endforeach()
endif()
