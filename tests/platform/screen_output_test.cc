/*
 * Checks how the kind of screen output is chosen from three facts: whether there is a terminal,
 * the value of TERM, and the codeset. The codeset comes from the locale variables, and separate
 * tests cover recognising UTF-8 names and cutting a codeset out of a locale name. The last test
 * changes the process environment, so it uses a guard object that restores it.
 */
#include "platform/screen_output.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

namespace vossik {
namespace {

TEST(ScreenOutput, ChosenByTerminalTermAndCodeset) {
  // Without a terminal the result is Transcript whatever the other two say. With one, an unknown
  // TERM or one starting with dumb also gives Transcript, while an unset TERM does not. After that
  // the codeset decides between the UTF-8 and the ASCII terminal.
  struct Case {
    const char* label;
    bool terminal;
    const char* term;
    const char* codeset;
    ScreenOutput expected;
  };
  const Case cases[] = {
      {"no terminal, as under cron", false, nullptr, "ANSI_X3.4-1968", ScreenOutput::Transcript},
      {"a pipe with a UTF-8 TERM", false, "xterm-256color", "UTF-8", ScreenOutput::Transcript},
      {"xterm in UTF-8", true, "xterm-256color", "UTF-8", ScreenOutput::Utf8Terminal},
      {"the Linux console in LANG=C", true, "linux", "ANSI_X3.4-1968", ScreenOutput::AsciiTerminal},
      {"an old xterm in Latin-1", true, "xterm", "ISO-8859-1", ScreenOutput::AsciiTerminal},
      {"TERM unset", true, nullptr, "UTF-8", ScreenOutput::Utf8Terminal},
      {"dumb", true, "dumb", "UTF-8", ScreenOutput::Transcript},
      {"Emacs' dumb terminal with colours", true, "dumb-emacs-ansi", "UTF-8", ScreenOutput::Transcript},
      {"unknown", true, "unknown", "ISO-8859-1", ScreenOutput::Transcript},
      {"a name merely holding dumb", true, "notdumb", "UTF-8", ScreenOutput::Utf8Terminal},
  };
  for (const Case& c : cases)
    EXPECT_EQ(screenOutputFor(c.terminal, c.term, c.codeset), c.expected) << c.label;
}

TEST(ScreenOutput, CodesetNames) {
  // Letter case and the hyphen make no difference, but the whole name has to match: utf8x is
  // refused.
  for (const char* name : {"UTF-8", "utf8", "UTF8", "utf-8"}) EXPECT_TRUE(isUtf8Codeset(name)) << name;
  for (const char* name : {"", "ANSI_X3.4-1968", "ISO-8859-1", "UTF-16", "utf8x"})
    EXPECT_FALSE(isUtf8Codeset(name)) << name;

  struct Case {
    const char* locale;
    const char* codeset;
  };
  // The codeset lies between the dot and any @ modifier, so de_DE.ISO-8859-15@euro gives
  // ISO-8859-15. Without a dot the result is empty.
  const Case cases[] = {
      {"en_US.UTF-8", "UTF-8"}, {"de_DE.ISO-8859-15@euro", "ISO-8859-15"},
      {"C.utf8", "utf8"},       {"C", ""},
      {"de_DE@euro", ""},       {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(codesetOfLocaleName(c.locale), c.codeset) << c.locale;
}

// Sets the locale variables for one test and puts them back afterwards.
class LocaleEnvironment {
 public:
  LocaleEnvironment() {
    for (int i = 0; i < 3; ++i) {
      const char* value = std::getenv(kNames[i]);
      // An entry stays nullopt when the variable was unset, which is not the same as set but
      // empty.
      if (value != nullptr) saved_[i] = value;
    }
  }
  // Runs even when a check fails or throws, so later tests find the variables as they were.
  ~LocaleEnvironment() {
    for (int i = 0; i < 3; ++i) set(kNames[i], saved_[i] ? saved_[i]->c_str() : nullptr);
  }
  // A null value removes the variable.
  void set(const char* name, const char* value) {
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }

 private:
  static constexpr const char* kNames[3] = {"LC_ALL", "LC_CTYPE", "LANG"};
  std::optional<std::string> saved_[3];
};

TEST(ScreenOutput, EnvironmentCodesetReadsTheLocaleAndLeavesTheProgramsOwn) {
  struct Case {
    const char* label;
    const char* all;
    const char* ctype;
    const char* lang;
    bool utf8;
  };
  // The first variable set, in the order LC_ALL, LC_CTYPE, LANG, decides. A locale that is not
  // installed is still judged by the codeset in its name.
  const Case cases[] = {
      {"nothing set is the C locale", nullptr, nullptr, nullptr, false},
      {"LANG=C", nullptr, nullptr, "C", false},
      {"LANG=C.UTF-8", nullptr, nullptr, "C.UTF-8", true},
      {"LC_ALL wins over LANG", "C", nullptr, "C.UTF-8", false},
      {"LC_CTYPE wins over LANG", nullptr, "C.UTF-8", "C", true},
      {"a UTF-8 locale that is not installed", "xx_XX.UTF-8", nullptr, nullptr, true},
      {"a Latin-1 locale that is not installed", nullptr, nullptr, "xx_XX.ISO-8859-1", false},
  };
  LocaleEnvironment environment;
  for (const Case& c : cases) {
    // All three are set or removed for each case, so nothing carries over from the case before.
    environment.set("LC_ALL", c.all);
    environment.set("LC_CTYPE", c.ctype);
    environment.set("LANG", c.lang);
    EXPECT_EQ(isUtf8Codeset(environmentCodeset()), c.utf8) << c.label;
    // With a null second argument setlocale only reports. The answer must still be "C", the locale
    // each C program starts in, since reading the environment may not switch it.
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C") << c.label;
  }
}

}  // namespace
}  // namespace vossik
