# Fuzz targets, in memory, one per parser: each is a function of fuzz/fuzz_targets.cpp. The
# ordinary suite replays every target's seed corpus and saved crash inputs through the same
# functions. With -DQUILLORY_FUZZ=ON and clang (CC=clang CXX=clang++) each also becomes a
# libFuzzer executable, fuzz_NAME, under AddressSanitizer and UndefinedBehaviorSanitizer;
# tools/fuzz.sh NAME SECONDS builds one and runs a campaign. The parsers' sources are compiled
# into each target itself, so that they carry the fuzzer's coverage instrumentation.
target_sources(quillory_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/fuzz/fuzz_targets.cpp)

if(QUILLORY_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "QUILLORY_FUZZ needs clang: CC=clang CXX=clang++")
    endif()
    find_package(JPEG REQUIRED)
    find_package(PNG REQUIRED)
    pkg_check_modules(NETTLE REQUIRED IMPORTED_TARGET nettle)
    set(fuzz_flags -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
    file(GLOB imaging_sources ${CMAKE_SOURCE_DIR}/platform/imaging/*.cpp)
    set(fuzz_platform_sources
        ${CMAKE_SOURCE_DIR}/platform/codepage.cpp ${CMAKE_SOURCE_DIR}/platform/files.cpp
        ${CMAKE_SOURCE_DIR}/platform/wide.cpp ${CMAKE_SOURCE_DIR}/platform/system.cpp
        ${CMAKE_SOURCE_DIR}/platform/sha256.cpp ${imaging_sources})
    set(fuzz_music_sources
        ${CMAKE_SOURCE_DIR}/music/track_tag.cpp ${CMAKE_SOURCE_DIR}/music/genre_names.cpp
        ${CMAKE_SOURCE_DIR}/music/tag_report.cpp)
    foreach(name TrackTag Imaging)
        string(REGEX REPLACE "([a-z])([A-Z])" "\\1_\\2" file_name ${name})
        string(TOLOWER "fuzz_${file_name}" target)
        add_executable(${target} ${CMAKE_CURRENT_LIST_DIR}/fuzz/fuzz_main.cpp
                       ${CMAKE_CURRENT_LIST_DIR}/fuzz/fuzz_targets.cpp ${fuzz_platform_sources}
                       ${fuzz_music_sources})
        target_compile_definitions(${target} PRIVATE QUILLORY_FUZZ_ENTRY=${name})
        target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_LIST_DIR})
        target_compile_options(${target} PRIVATE ${fuzz_flags})
        target_link_options(${target} PRIVATE ${fuzz_flags})
        target_link_libraries(${target} PRIVATE JPEG::JPEG PNG::PNG PkgConfig::NETTLE)
    endforeach()
endif()
