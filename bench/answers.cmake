# The commands that answer at once beside an empty program: libc only, no C++ run-time library
# to load, as a C program would be.
add_executable(quillory_empty_program empty_program.cpp)
target_link_options(quillory_empty_program PRIVATE -static-libstdc++ -static-libgcc)
target_compile_definitions(bench_answers PRIVATE
    QUILLORY_BINARY="$<TARGET_FILE:quillory>"
    QUILLORY_EMPTY_PROGRAM="$<TARGET_FILE:quillory_empty_program>")
add_dependencies(bench_answers quillory quillory_empty_program)
