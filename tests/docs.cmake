# The README's option table is the one launcher/option_table.h gives; tools/update_docs.sh
# writes it. (The manual page's is written by the build.)
add_test(NAME OptionTable.IsTheReadmes
         COMMAND quillory_docs check-readme ${CMAKE_SOURCE_DIR}/README.md)

# The manual page as the build writes it reads without a warning from troff: no line of an entry
# taken for a request, no font left open (groff-base).
add_test(NAME OptionTable.ManualPageReadsWithoutWarnings
         COMMAND sh -c "! groff -k -man -Tutf8 -ww -z \"$1\" 2>&1 | grep ." sh
                 ${CMAKE_BINARY_DIR}/packaging/quillory.1)
