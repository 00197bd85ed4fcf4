# TagLib is the yardstick the tag reader is measured against; only this benchmark links it.
pkg_check_modules(TAGLIB REQUIRED IMPORTED_TARGET taglib)
target_link_libraries(bench_track_tag PRIVATE PkgConfig::TAGLIB)
# The command on a lying tag, and over 1,000 files, runs as the user runs it, beside its floor.
target_compile_definitions(bench_track_tag PRIVATE
    QUILLORY_BINARY="$<TARGET_FILE:quillory>"
    QUILLORY_TAG_FLOOR="$<TARGET_FILE:quillory_tag_floor>")
add_dependencies(bench_track_tag quillory quillory_tag_floor)
