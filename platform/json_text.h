// Text as a JSON string literal, for the reports the program writes.
#pragma once

#include <string>
#include <string_view>

// Quotes included. Escapes what JSON must (quote, backslash, C0 controls) and what a terminal
// would act on (DEL and the C1 controls) as \u escapes; the UTF-8 is kept, and every byte that is
// not part of it is written as \udcHH, HH its value, as Python's "surrogateescape" reads it back.
std::string JsonQuoted(std::string_view utf8);
