# The capture benchmark renders its frames with the program itself and encodes with libpng.
find_package(PNG REQUIRED)
target_link_libraries(bench_capture PRIVATE PNG::PNG)
target_compile_definitions(bench_capture PRIVATE QUILLORY_BINARY="$<TARGET_FILE:quillory>")
add_dependencies(bench_capture quillory)
