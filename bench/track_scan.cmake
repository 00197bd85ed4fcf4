# The scan benchmark runs the program itself, as the user does.
target_compile_definitions(bench_track_scan PRIVATE QUILLORY_BINARY="$<TARGET_FILE:quillory>")
add_dependencies(bench_track_scan quillory)
