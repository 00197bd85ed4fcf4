// The option table (launcher/option_table.h) written out for readers: the option lines of
// --help, the README's option table and the manual page's option entries.
#pragma once

#include <string>

// --help's option lines, then the rules on repeated options and commands; 79 columns.
std::string OptionsHelp();

// A Markdown table of the options, then the same rules.
std::string OptionsReadme();

// The manual page's option entries (roff), after a paragraph with the same rules.
std::string OptionsManual();
