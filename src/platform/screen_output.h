// Where the screen goes, decided once at start from the process's
// surroundings: drawn on a terminal in UTF-8, drawn on a terminal whose
// character set is another (ASCII with line drawing), or written as a plain
// transcript when standard output is no terminal or a terminal that cannot
// place its cursor.
#pragma once

#include <string>
#include <string_view>

namespace vossik {

enum class ScreenOutput { Utf8Terminal, AsciiTerminal, Transcript };

// From whether standard output is a terminal, the value of TERM (null when
// unset) and the character set of the user's locale. TERM "dumb" (and its
// variants such as "dumb-emacs-ansi") and "unknown" name terminals without
// cursor addressing; an unset TERM says nothing, so a terminal is drawn on.
ScreenOutput screenOutputFor(bool outputIsTerminal, const char* term, std::string_view codeset);

// True for the names a C library gives UTF-8: "UTF-8", "utf8" and the like.
bool isUtf8Codeset(std::string_view codeset);

// The character set named in a locale name: "UTF-8" from "en_US.UTF-8",
// "ISO-8859-1" from "de_DE.ISO-8859-1@euro"; empty when it names none.
std::string codesetOfLocaleName(std::string_view name);

// The character set of the locale the environment (LC_ALL, LC_CTYPE, LANG)
// names: the C library's own answer once that locale is loaded; for a
// locale that is not installed, the set its name gives. The program's own
// locale is left as it was (the "C" locale).
std::string environmentCodeset();

// This process's screen output: standard output, TERM and the locale.
ScreenOutput standardScreenOutput();

}  // namespace vossik
