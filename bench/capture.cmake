# The capture benchmark renders its frames with the program itself and encodes them as the writer
# did before: with libpng, and with libdeflate.
find_package(PNG REQUIRED)
target_link_libraries(bench_capture PRIVATE PNG::PNG ${LIBDEFLATE_ARCHIVE})
target_compile_definitions(bench_capture PRIVATE QUILLORY_BINARY="$<TARGET_FILE:quillory>")
add_dependencies(bench_capture quillory)
