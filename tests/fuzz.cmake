# The tag reader's fuzz target, built only with -DQUILLORY_FUZZ=ON and clang
# (CC=clang CXX=clang++). The reader's sources are compiled into the target itself so that they
# carry the fuzzer's coverage instrumentation. Run it from the build folder, for example:
#   tests/fuzz_track_tag -dict=../tests/fuzz/track_tag.dict -max_total_time=660 \
#       fuzz-corpus ../tests/fuzz/corpus
# and keep every crash input in tests/fuzz/crashers/, which the ordinary suite replays.
if(QUILLORY_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "QUILLORY_FUZZ needs clang: CC=clang CXX=clang++")
    endif()
    set(fuzz_flags -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
    add_executable(fuzz_track_tag
        ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/fuzz_track_tag.cpp
        ${CMAKE_SOURCE_DIR}/music/track_tag.cpp
        ${CMAKE_SOURCE_DIR}/music/genre_names.cpp
        ${CMAKE_SOURCE_DIR}/music/tag_report.cpp
        ${CMAKE_SOURCE_DIR}/platform/sha256.cpp
        ${CMAKE_SOURCE_DIR}/platform/codepage.cpp
        ${CMAKE_SOURCE_DIR}/platform/files.cpp
        ${CMAKE_SOURCE_DIR}/platform/wide.cpp
        ${CMAKE_SOURCE_DIR}/platform/system.cpp)
    target_include_directories(fuzz_track_tag PRIVATE ${CMAKE_SOURCE_DIR})
    target_compile_options(fuzz_track_tag PRIVATE ${fuzz_flags})
    target_link_options(fuzz_track_tag PRIVATE ${fuzz_flags})
endif()
