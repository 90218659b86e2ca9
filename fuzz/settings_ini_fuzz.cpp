// Feeds INI files and written values to the INI reader and writer. Besides crashes and
// sanitizer reports it aborts when a read value holds a line break or a section lists a key
// twice; when a write that succeeds does not read back the value written, changes another key
// of the section or another section's keys, or when a refused write changes the file.
//
// Input: the file's contents, then section, key and value separated by FF FF. The file lives in
// a folder of this process under /tmp (or $TMPDIR).

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_parts.h"
#include "settings/ini_file.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "settings_ini_fuzz: %s\n", what);
  std::abort();
}

const std::string& file_path() {
  static const std::string path = [] {
    const char* tmp = std::getenv("TMPDIR");
    const std::filesystem::path folder = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") /
                                         ("zarvex-ini-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    return (folder / "zarvex.ini").string();
  }();
  return path;
}

void put_file(std::string_view contents) {
  std::ofstream out(file_path(), std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

std::string file_contents() {
  std::ifstream in(file_path(), std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

void check_entries(const zarvex::IniEntries& entries) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].second.find('\n') != std::string::npos) fail("a value spans lines");
    if (entries[i].first.empty()) fail("an empty key");
    if (zarvex::ini_entry_value(entries, entries[i].first, "\x01") != entries[i].second) {
      fail("a key is listed twice");
    }
  }
}

// The entries without `key`.
zarvex::IniEntries others(const zarvex::IniEntries& entries, std::string_view key) {
  // The file holds names without blanks at their ends.
  while (!key.empty() && (key.front() == ' ' || key.front() == '\t'))
    key.remove_prefix(1);
  while (!key.empty() && (key.back() == ' ' || key.back() == '\t'))
    key.remove_suffix(1);
  const zarvex::IniEntries alone{{std::string(key), "x"}};
  zarvex::IniEntries rest;
  for (const auto& entry : entries)
    if (zarvex::ini_entry_value(alone, entry.first) != "x") rest.push_back(entry);
  return rest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string_view> parts = zarvex::fuzz::split_parts(data, size, 4);
  const std::string section(parts[1]), key(parts[2]), value(parts[3]);
  put_file(parts[0]);
  const std::string& path = file_path();

  const zarvex::IniEntries before = zarvex::read_ini_section(path, section);
  check_entries(before);
  if (zarvex::read_ini_value(path, section, key, "\x01") !=
      zarvex::ini_entry_value(before, key, "\x01")) {
    fail("a value read alone differs from the section's");
  }
  const zarvex::IniEntries elsewhere_before = zarvex::read_ini_section(path, "elsewhere");

  const std::string old_contents = file_contents();
  if (!zarvex::write_ini_value(path, section, key, value)) {
    if (file_contents() != old_contents) fail("a refused write changed the file");
    return 0;
  }
  const zarvex::IniEntries after = zarvex::read_ini_section(path, section);
  check_entries(after);
  if (zarvex::read_ini_value(path, section, key, "\x01") != value) {
    fail("a written value does not read back");
  }
  if (others(after, key) != others(before, key)) fail("another key of the section changed");
  const bool same_section = zarvex::ini_entry_value({{"elsewhere", "x"}}, section) == "x";
  if (!same_section && zarvex::read_ini_section(path, "elsewhere") != elsewhere_before) {
    fail("another section changed");
  }
  return 0;
}
