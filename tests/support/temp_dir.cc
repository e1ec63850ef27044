/*
 * Gives a test its own directory on disk and byte-exact file access below it. The constructor
 * creates the directory and keeps its path, the file methods join their relative names to that
 * path through file(), and the destructor deletes the whole tree.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vossik::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string base = fs::temp_directory_path().string() + "/vossik-test-XXXXXX";
  // mkdtemp replaces the trailing XXXXXX in place, so it needs a writable, NUL-terminated buffer
  // rather than the string itself.
  std::vector<char> name(base.begin(), base.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = name.data();
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code form reports a failed removal without throwing; an exception leaving a
  // destructor would end the test program.
  fs::remove_all(path_, ignored);
}

std::string TempDir::file(std::string_view relative) const {
  return path_ + "/" + std::string(relative);
}

void TempDir::write(std::string_view relative, std::string_view bytes) const {
  fs::path target = file(relative);
  fs::create_directories(target.parent_path());
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // This also catches a failed open, because writing to a stream that never opened leaves it in a
  // failed state.
  if (!out) throw std::runtime_error("cannot write " + target.string());
}

void TempDir::writeBytes(std::string_view relative, const std::vector<uint8_t>& bytes) const {
  write(relative, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string TempDir::read(std::string_view relative) const {
  std::ifstream in(file(relative), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file(relative));
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> TempDir::readBytes(std::string_view relative) const {
  std::string bytes = read(relative);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

bool TempDir::exists(std::string_view relative) const {
  return fs::exists(file(relative));
}

void TempDir::makeDirectory(std::string_view relative) const {
  fs::create_directories(file(relative));
}

}  // namespace vossik::testing
