// A fresh temporary directory per test, removed with everything in it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vossik::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // Host path of a file below the directory ("a/b.txt").
  std::string file(std::string_view relative) const;
  // Writes bytes, making the directories on the way.
  void write(std::string_view relative, std::string_view bytes) const;
  void writeBytes(std::string_view relative, const std::vector<uint8_t>& bytes) const;
  std::string read(std::string_view relative) const;
  std::vector<uint8_t> readBytes(std::string_view relative) const;
  bool exists(std::string_view relative) const;
  void makeDirectory(std::string_view relative) const;

 private:
  std::string path_;
};

}  // namespace vossik::testing
