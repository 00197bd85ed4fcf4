# The capture benchmark renders its frames with the program itself and encodes them as the writer
# did before: with libpng, and with libdeflate. Its writer's timings still run on Google Benchmark.
find_package(PNG REQUIRED)
find_package(benchmark REQUIRED)
target_link_libraries(bench_capture PRIVATE PNG::PNG ${LIBDEFLATE_ARCHIVE} benchmark::benchmark)
target_compile_definitions(bench_capture PRIVATE QUILLORY_BINARY="$<TARGET_FILE:quillory>")
add_dependencies(bench_capture quillory)
