# The README's option table is the one launcher/option_table.h gives; tools/update_docs.sh
# writes it. (The manual page's is written by the build.)
add_test(NAME OptionTable.IsTheReadmes
         COMMAND quillory_docs check-readme ${CMAKE_SOURCE_DIR}/README.md)
