// Feeds raw answer headers and cookie texts to the cookie collection and merging. Besides
// crashes and sanitizer reports it aborts when a collected text holds a line feed, when the
// merged text keeps a blank, a deleted item or a repeated item, loses one of the answer's items,
// differs from what the cookie variable received, or changes when merged again with the same
// answer. The merge's properties are checked on well-formed GBK texts, which is what the
// program holds; other bytes are only merged.
//
// Input: raw headers, the stored cookie text and the new cookies, separated by FF FF.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_parts.h"
#include "net/cookies.h"
#include "text/text_gbk.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "net_cookies_fuzz: %s\n", what);
  std::abort();
}

std::string without_blanks(std::string text) {
  text = zarvex::gbk_replace_all(text, "\xA1\xA1", "");
  return zarvex::gbk_replace_all(text, " ", "");
}

// Texts the program holds are GBK (GB18030): a lead byte (81-FE) is followed by a trail byte
// (40-FE but 7F), or starts a four-byte sequence. Other bytes may join a separator to the
// character before it.
bool well_formed_gbk(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      ++i;
      continue;
    }
    if (zarvex::is_four_byte_char(text, i)) {
      i += 4;
      continue;
    }
    if (byte == 0x80 || byte == 0xFF || i + 1 == text.size()) return false;
    const auto trail = static_cast<unsigned char>(text[i + 1]);
    if (trail < 0x40 || trail == 0x7F || trail == 0xFF) return false;
    i += 2;
  }
  return true;
}

void check_merge(const std::string& stored, const std::string& fresh) {
  if (!well_formed_gbk(stored) || !well_formed_gbk(fresh)) {
    std::string cookie_text = stored;
    std::string new_cookies = fresh;
    zarvex::merge_cookies(cookie_text, new_cookies);
    return;
  }
  std::string cookie_text = stored;
  std::string new_cookies = fresh;
  const std::string merged = zarvex::merge_cookies(cookie_text, new_cookies);
  if (merged != cookie_text) fail("the returned text is not the stored one");
  const std::vector<std::string> items = zarvex::gbk_split(merged, "; ");
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].find(' ') != std::string::npos) fail("a blank is left");
    if (zarvex::gbk_contains(items[i], "\xA1\xA1")) fail("a full-width blank is left");
    if (zarvex::gbk_ends_with(items[i], "=deleted")) fail("a deleted item is kept");
    if (std::find(items.begin(), items.begin() + i, items[i]) != items.begin() + i) {
      fail("an item is repeated");
    }
  }
  for (const std::string& item : zarvex::gbk_split(without_blanks(fresh), ";")) {
    if (item.empty() || zarvex::gbk_ends_with(item, "=deleted")) continue;
    if (std::find(items.begin(), items.end(), item) == items.end()) fail("a new item is lost");
  }

  std::string again_text = merged;
  std::string again_new = fresh;
  if (zarvex::merge_cookies(again_text, again_new) != merged) fail("merging again changes it");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string_view> parts = zarvex::fuzz::split_parts(data, size, 3);
  const std::string collected = zarvex::collect_set_cookies(parts[0]);
  if (collected.find('\n') != std::string::npos) fail("a collected cookie holds a line break");

  check_merge(std::string(parts[1]), std::string(parts[2]));
  check_merge(std::string(parts[1]), collected);
  return 0;
}
