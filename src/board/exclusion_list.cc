/*
 * Reads the list of excluded names either as plain lines in file order or as a hashed table, whose
 * stored and looked-up names pass through the same key.
 */
#include "board/exclusion_list.h"

#include "platform/files.h"
#include "platform/text_file.h"
#include "util/text.h"

namespace vossik {

std::string exclusionKey(std::string_view name) {
  return upperCase(capLength(name, kExclusionNameLength));
}

void ExclusionTable::add(std::string_view name) {
  names_.insert(exclusionKey(name));
}

bool ExclusionTable::contains(std::string_view name) const {
  return names_.count(exclusionKey(name)) != 0;
}

std::vector<std::string> readExcludeLines(Files& files) {
  std::vector<std::string> lines;
  if (files.fileMissing(kExcludeName)) return lines;
  TextReader reader(files, kExcludeName, kExcludeName);
  while (!reader.atEnd()) lines.push_back(capLength(reader.readLine(), kExclusionNameLength));
  return lines;
}

ExclusionTable readRatioExclusions(Files& files) {
  ExclusionTable table;
  if (files.fileMissing(kExcludeName)) return table;
  TextReader reader(files, kExcludeName, kExcludeName);
  do {
    std::string entry = exclusionKey(reader.readLine(kMaxTextLength));
    if (isEndMarker(entry)) break;
    // add() makes the key a second time, which is harmless here: the entry is already in capitals
    // and no longer than the key length.
    table.add(entry);
  } while (!reader.atEnd());
  return table;
}

}  // namespace vossik
