// Text as a JSON string literal, for the reports the program writes.
#pragma once

#include <string>
#include <string_view>

// Quotes included; quotes and backslashes escaped, and control characters as \u00XX. Other bytes
// are passed on as they are: the text must already be the UTF-8 it is to be read as.
std::string JsonQuoted(std::string_view utf8);
