#include "platform/screen_output.h"

#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>

namespace vossik {

ScreenOutput screenOutputFor(bool outputIsTerminal, const char* term, std::string_view codeset) {
  if (!outputIsTerminal) return ScreenOutput::Transcript;
  if (term != nullptr) {
    std::string_view name = term;
    if (name.starts_with("dumb") || name == "unknown") return ScreenOutput::Transcript;
  }
  return isUtf8Codeset(codeset) ? ScreenOutput::Utf8Terminal : ScreenOutput::AsciiTerminal;
}

bool isUtf8Codeset(std::string_view codeset) {
  std::string letters;
  for (char c : codeset) {
    if (c == '-' || c == '_') continue;
    letters += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return letters == "utf8";
}

std::string codesetOfLocaleName(std::string_view name) {
  size_t dot = name.find('.');
  if (dot == std::string_view::npos) return "";
  std::string_view codeset = name.substr(dot + 1);
  return std::string(codeset.substr(0, codeset.find('@')));
}

std::string environmentCodeset() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  std::string previous = current != nullptr ? current : "C";
  std::string codeset;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    codeset = nl_langinfo(CODESET);
  } else {
    // The locale named is not installed: its name still says what the
    // terminal was set up for. The first variable set wins, as in setlocale.
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const char* value = std::getenv(variable);
      if (value != nullptr && *value != '\0') {
        codeset = codesetOfLocaleName(value);
        break;
      }
    }
  }
  // The rest of the program keeps the "C" locale: nothing else is to
  // change with the user's settings.
  std::setlocale(LC_CTYPE, previous.c_str());
  return codeset;
}

ScreenOutput standardScreenOutput() {
  bool terminal = isatty(STDOUT_FILENO) == 1;
  if (!terminal) return ScreenOutput::Transcript;
  return screenOutputFor(terminal, std::getenv("TERM"), environmentCodeset());
}

}  // namespace vossik
