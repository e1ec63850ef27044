/*
 * Builds the services of a run on the real system and hands them out as one Platform of
 * references. The kind of screen output is found once and decides both the sink and whether lines
 * may follow the transcript, unless the run is quiet. Keys pass from standard input through the
 * decoder to the console, which is tied to that sink.
 */
#include "platform/real_platform.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/key_decoder.h"
#include "platform/posix_terminal.h"
#include "platform/printer.h"
#include "platform/quiet_sink.h"
#include "platform/screen_output.h"
#include "platform/speaker.h"
#include "platform/text_mode/terminal_renderer.h"
#include "platform/text_mode/transcript.h"

namespace vossik {

namespace {

void toStandardOutput(std::string_view bytes) {
  writeFully(1, bytes);
}
void toStandardError(std::string_view bytes) {
  writeFully(2, bytes);
}

// The renderer, told of a new terminal size before each flush.
class ResizingRenderer : public ScreenSink {
 public:
  // 80 by 25 only gets the renderer constructed: resize() sets the terminal's size before the
  // first flush.
  explicit ResizingRenderer(TerminalGlyphs glyphs) : renderer_(toStandardOutput, 80, 25, glyphs) { resize(); }
  void flush(Screen& screen) override {
    // Reading the flag clears it, so several resizes between two flushes cost one query of the
    // size.
    if (terminalResized()) resize();
    renderer_.flush(screen);
  }
  void beforeWholeClear(Screen& screen) override { renderer_.beforeWholeClear(screen); }
  void showRunError(Screen& screen, const std::string& line) override {
    renderer_.showRunError(screen, line);
  }
  void finish(Screen& screen) override { renderer_.finish(screen); }

 private:
  void resize() {
    int columns = 80, rows = 25;
    terminalSize(columns, rows);
    renderer_.resize(columns, rows);
  }
  TerminalRenderer renderer_;
};

// Outside a UTF-8 locale the transcript is ASCII, as the terminal's screen
// would be.
TranscriptGlyphs transcriptGlyphs() {
  return isUtf8Codeset(environmentCodeset()) ? TranscriptGlyphs::Utf8 : TranscriptGlyphs::Ascii;
}

std::unique_ptr<ScreenSink> makeSink(ScreenOutput output, bool quiet) {
  // Tested before the output kind, so a quiet run gets no renderer even on a terminal.
  if (quiet) return std::make_unique<QuietSink>(toStandardError, transcriptGlyphs());
  switch (output) {
    case ScreenOutput::Utf8Terminal:
      return std::make_unique<ResizingRenderer>(TerminalGlyphs::Utf8);
    case ScreenOutput::AsciiTerminal:
      return std::make_unique<ResizingRenderer>(TerminalGlyphs::AsciiLineDrawing);
    case ScreenOutput::Transcript:
      break;
  }
  return std::make_unique<TranscriptWriter>(toStandardOutput, toStandardError, transcriptGlyphs());
}

std::function<void(std::string_view)> afterTranscript(ScreenOutput output, bool quiet) {
  if (quiet || output != ScreenOutput::Transcript) return nullptr;
  return toStandardOutput;
}

// Where the program's documentation may be installed, most likely first:
// beside the program (PREFIX/bin/vossik, PREFIX/share/doc/vossik), then
// where the build was configured to install it.
std::vector<std::string> documentationCandidates() {
  std::vector<std::string> candidates;
  char program[4096];
  // readlink() adds no terminating null, so the returned length bounds the string; on failure it
  // is -1 and this candidate is left out.
  ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
  if (length > 0) {
    std::string path(program, static_cast<size_t>(length));
    std::string bin = path.substr(0, path.rfind('/'));
    // Cuts the path twice: /opt/bin/vossik gives /opt/bin, then /opt/share/doc/vossik.
    candidates.push_back(bin.substr(0, bin.rfind('/')) + "/share/doc/vossik");
  }
#ifdef VOSSIK_DOC_DIR
  candidates.push_back(VOSSIK_DOC_DIR);
#endif
  return candidates;
}

// readme.1st where the program's documentation is installed; empty when no
// candidate has one.
std::string installedReadme() {
  for (const std::string& directory : documentationCandidates()) {
    const std::string candidate = directory + "/readme.1st";
    if (access(candidate.c_str(), R_OK) == 0) return candidate;
  }
  return "";
}

std::string printerDevice() {
  // Unset and empty come to the same: makeSystemPrinter() takes an empty device as the choice of
  // the spooler.
  const char* device = std::getenv("VOSSIK_PRINTER");
  return device != nullptr ? device : "";
}

}  // namespace

std::string documentationDirectory() {
  const std::vector<std::string> candidates = documentationCandidates();
  for (const std::string& directory : candidates)
    if (access(directory.c_str(), F_OK) == 0) return directory;
  // With no candidate present the last one is named, the configured directory if the build has
  // one; the literal serves only when the list is empty.
  return candidates.empty() ? "/usr/share/doc/vossik" : candidates.back();
}

// Members are initialized in the order declared, and later ones use earlier ones: `output` picks
// the sink, the console needs sink, keyboard and clock, and `platform` refers to them all.
// Destruction runs in reverse, so users go before what they use. Keep this order when adding a
// member.
struct RealPlatform::Parts {
  Parts(RunUser runUser, bool quiet) : user(std::move(runUser)), quiet(quiet) {}
  RunUser user;
  bool quiet;
  ScreenOutput output = standardScreenOutput();
  std::unique_ptr<ScreenSink> sink = makeSink(output, quiet);
  std::unique_ptr<Clock> clock = makeSystemClock();
  std::unique_ptr<ByteSource> input = makeStandardInputSource();
  KeyDecoder keyboard{*input, standardInputIsTerminal() ? KeyInput::Terminal : KeyInput::Script};
  Console console{*sink, keyboard, *clock};
  std::unique_ptr<Speaker> speaker = makeBellSpeaker(console);
  std::unique_ptr<Printer> printer = makeSystemPrinter(printerDevice());
  std::unique_ptr<Files> files = makePosixFiles(".");
  Platform platform{
      console,           *printer, *speaker, *clock, *files, toStandardError, afterTranscript(output, quiet),
      installedReadme(), user};
};

RealPlatform::RealPlatform(RunUser user, bool quiet)
    : parts_(std::make_unique<Parts>(std::move(user), quiet)) {}
// Defined here because unique_ptr needs the complete Parts to delete it.
RealPlatform::~RealPlatform() = default;
Platform& RealPlatform::platform() {
  return parts_->platform;
}

}  // namespace vossik
