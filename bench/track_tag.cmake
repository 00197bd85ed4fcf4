# TagLib is the yardstick the tag reader is measured against; only this benchmark links it.
pkg_check_modules(TAGLIB REQUIRED IMPORTED_TARGET taglib)
target_link_libraries(bench_track_tag PRIVATE PkgConfig::TAGLIB)
# Its floor hashes covers with the library the program uses.
pkg_check_modules(NETTLE REQUIRED IMPORTED_TARGET nettle)
target_link_libraries(bench_track_tag PRIVATE PkgConfig::NETTLE)
# The command on a lying tag runs as the user runs it.
target_compile_definitions(bench_track_tag PRIVATE QUILLORY_BINARY="$<TARGET_FILE:quillory>")
add_dependencies(bench_track_tag quillory)
