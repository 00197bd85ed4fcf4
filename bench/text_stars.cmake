# The text's floor draws the word with FreeType alone, from a face fontconfig finds.
find_package(Freetype REQUIRED)
find_package(Fontconfig REQUIRED)
target_link_libraries(bench_text_stars PRIVATE Freetype::Freetype Fontconfig::Fontconfig)

