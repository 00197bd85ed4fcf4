# The layers of layers.txt: the tree and the link lists checked against them, and the check shown
# failing on a copy of the tree with a fault put in.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME layers
         COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/check_layers.py
                 ${CMAKE_SOURCE_DIR} --links ${CMAKE_BINARY_DIR}/layers/links.txt)
add_test(NAME layers.CheckFailsOnFaults
         COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/layers/test_check_layers.py
                 ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/layers/links.txt)
