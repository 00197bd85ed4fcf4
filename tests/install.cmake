# The program installed: `cmake --install` into a temporary prefix and the Debian package made by
# tools/package.sh, each run from another folder with no build folder in reach; and the manual
# page and README against --help.
add_executable(quillory_install_tests install/test_install.cpp support/test_support.cpp)
target_link_libraries(quillory_install_tests PRIVATE quillory_core GTest::gtest GTest::gtest_main)
target_include_directories(quillory_install_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(quillory_install_tests PRIVATE
    QUILLORY_BINARY="$<TARGET_FILE:quillory>"
    QUILLORY_BUILD_DIR="${CMAKE_BINARY_DIR}"
    QUILLORY_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    QUILLORY_CMAKE="${CMAKE_COMMAND}")
add_dependencies(quillory_install_tests quillory)
gtest_discover_tests(quillory_install_tests DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600)
