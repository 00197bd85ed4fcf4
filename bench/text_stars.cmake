# Demo31 and Demo33 frames are timed from one finished frame to the next (glFinish wrapped); the
# text's floor draws the word with FreeType alone, from a face fontconfig finds.
find_package(Freetype REQUIRED)
find_package(Fontconfig REQUIRED)
target_link_options(bench_text_stars PRIVATE "-Wl,--wrap=glFinish")
target_link_libraries(bench_text_stars PRIVATE Freetype::Freetype Fontconfig::Fontconfig)
# Beside the program, so that Demo33 finds star.bmp on the storage card there.
set_target_properties(bench_text_stars PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
