// Feeds texts in UTF-8 (as the service, the terminal and file names give them) to the code-page
// conversion and to every routine that steps through the program's text character by character.
// Besides crashes and sanitizer reports it aborts when:
// - a valid UTF-8 text does not come back from the program's text unchanged (private-use
//   characters aside: GB18030 gave 24 of them to standard characters), or any text's program
//   form is not made of whole characters;
// - a routine's result holds part of a character (a four-byte sequence split or cut): the
//   search, split and replacement helpers, text_between, trim, the row cleaning, the JSON
//   string reader (whole and in pieces) and its escape decoding, the lyric reference decoding,
//   and the file name's rule and cut at the file system's limit;
// - for a text that comes back unchanged, text_between, the split, the replacement, trim and the
//   row cleaning differ from the same routine done plainly on the UTF-8 text (where a byte
//   search finds only whole characters).
//
// Input: the text, FF FF, a marker, FF FF, a second marker (all UTF-8).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "download/file_naming.h"
#include "fuzz_parts.h"
#include "json/json_document.h"
#include "json/json_string_decode.h"
#include "platform/codepage.h"
#include "service/lyrics.h"
#include "text/text_codecs.h"
#include "text/text_gbk.h"

namespace {

using namespace zarvex;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "codecs_fuzz: %s\n", what);
  std::abort();
}

// Made of whole characters: converting to UTF-8 and back changes nothing (a piece of a
// character converts to "?").
bool whole(std::string_view program_text) {
  return gbk_from_utf8(utf8_from_gbk(program_text)) == program_text;
}

void expect_whole(std::string_view program_text, const char* what) {
  if (!whole(program_text)) fail(what);
}

// A private-use character (U+E000-U+F8FF), E0 80 80 to EF A3 BF in UTF-8.
bool has_private_use(std::string_view utf8) {
  for (std::size_t i = 0; i + 2 < utf8.size(); ++i) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const auto second = static_cast<unsigned char>(utf8[i + 1]);
    if ((lead == 0xEE) || (lead == 0xEF && second <= 0xA3)) return true;
  }
  return false;
}

std::vector<std::string> plain_split(std::string_view text, std::string_view separator) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t hit = text.find(separator, start);
    if (hit == std::string_view::npos) {
      pieces.emplace_back(text.substr(start));
      break;
    }
    pieces.emplace_back(text.substr(start, hit - start));
    start = hit + separator.size();
  }
  return pieces;
}

std::string plain_replace(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t start = 0;
  for (std::size_t hit = text.find(from); hit != std::string_view::npos;
       hit = text.find(from, start)) {
    out.append(text.substr(start, hit - start));
    out.append(to);
    start = hit + from.size();
  }
  out.append(text.substr(start));
  return out;
}

std::string plain_between(std::string_view text, std::string_view left, std::string_view right) {
  const std::size_t at = text.find(left);
  if (at == std::string_view::npos) return {};
  const std::size_t end = text.find(right, at + left.size());
  if (end == std::string_view::npos) return {};
  return std::string(text.substr(at + left.size(), end - at - left.size()));
}

// Blanks and ideographic blanks (U+3000, the program's A1 A1) off both ends.
std::string plain_trim(std::string_view text) {
  constexpr std::string_view wide = "\xE3\x80\x80";
  for (bool more = true; more;) {
    more = false;
    if (text.starts_with(' ')) text.remove_prefix(1), more = true;
    if (text.starts_with(wide)) text.remove_prefix(wide.size()), more = true;
    if (text.ends_with(' ')) text.remove_suffix(1), more = true;
    if (text.ends_with(wide)) text.remove_suffix(wide.size()), more = true;
  }
  return std::string(text);
}

std::string plain_clean(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '?') {
      out += "\xEF\xBC\x9F";  // the full-width question mark
    } else if (c == '/') {
      out += '-';
    } else if (c != '&' && c != '.') {
      out += c;
    }
  }
  return out;
}

void check_routines(const std::string& text, const std::string& left, const std::string& right) {
  for (const std::string& piece : gbk_split(text, left))
    expect_whole(piece, "a split piece holds part of a character");
  expect_whole(gbk_replace_all(text, left, right), "a replacement holds part of a character");
  expect_whole(text_between(text, left, right), "text_between holds part of a character");
  expect_whole(trim(text), "trim holds part of a character");
  expect_whole(clean_row_text(text), "a cleaned cell holds part of a character");
  expect_whole(ascii_lower(text), "a lowercased text holds part of a character");
  const std::size_t found = gbk_find(text, left);
  if (found != std::string_view::npos && !whole(std::string_view(text).substr(0, found)))
    fail("a marker is found inside a character");
  expect_whole(decode_lyric_references(text), "decoded lyrics hold part of a character");
  expect_whole(decode_json_string(text), "a decoded JSON string holds part of a character");

  const std::string name = build_base_name(1, "", text, "", "");
  expect_whole(name, "a file name holds part of a character");
  const std::string cut = fit_base_name(name, ".flac");
  expect_whole(cut, "a cut file name holds part of a character");
  if (utf8_from_gbk(cut).size() + 5 > kMaxFileNameBytes) fail("a cut file name is too long");

  // The JSON string reader takes the text as it stands when nothing in it ends or escapes it,
  // whole and in two pieces split anywhere in it.
  if (text.find_first_of("\"\\\t\r\n") == std::string::npos &&
      text.find('\0') == std::string::npos) {
    const std::string json = "{\"a\":\"" + text + "\"}";
    JsonDocument document;
    if (document.parse_text(json) != 0 || document.get_text("a") != text)
      fail("the JSON string reader changes a string");
    const std::size_t split = 6 + (left.size() * 131 + right.size()) % (text.size() + 1);
    JsonDocument pieces;
    pieces.add_bytes(std::string_view(json).substr(0, split), false, true);
    pieces.add_bytes(std::string_view(json).substr(split));
    pieces.finish();
    if (pieces.get_text("a") != text) fail("the JSON string reader changes a string fed in pieces");
  }
}

// The routines on the program's text give what the plain routines give on the UTF-8 text.
void check_against_utf8(const std::string& utf8, const std::string& text,
                        const std::string& left_utf8, const std::string& left,
                        const std::string& right_utf8, const std::string& right) {
  if (!left.empty()) {
    std::vector<std::string> pieces;
    for (const std::string& piece : plain_split(utf8, left_utf8))
      pieces.push_back(gbk_from_utf8(piece));
    if (gbk_split(text, left) != pieces) fail("the split differs from the UTF-8 text's");
    if (utf8_from_gbk(gbk_replace_all(text, left, right)) !=
        plain_replace(utf8, left_utf8, right_utf8))
      fail("the replacement differs from the UTF-8 text's");
    if (!right.empty() && utf8_from_gbk(text_between(text, left, right)) !=
                              plain_between(utf8, left_utf8, right_utf8))
      fail("text_between differs from the UTF-8 text's");
  }
  if (utf8_from_gbk(trim(text)) != plain_trim(utf8)) fail("trim differs from the UTF-8 text's");
  if (utf8_from_gbk(clean_row_text(text)) != plain_clean(utf8))
    fail("the row cleaning differs from the UTF-8 text's");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string_view> parts = fuzz::split_parts(data, size, 3);
  std::string utf8s[3];
  std::string texts[3];
  bool same = true;  // every part comes back from the program's text unchanged
  for (int k = 0; k < 3; ++k) {
    utf8s[k] = std::string(parts[k]);
    texts[k] = gbk_from_utf8(utf8s[k]);
    expect_whole(texts[k], "a converted text holds part of a character");
    const std::string back = utf8_from_gbk(texts[k]);
    if (!is_valid_utf8(back)) fail("a program text converts to bytes that are not UTF-8");
    const bool valid = is_valid_utf8(utf8s[k]);
    if (valid && !has_private_use(utf8s[k]) && back != utf8s[k])
      fail("a valid UTF-8 text does not come back unchanged");
    same = same && valid && back == utf8s[k];
  }
  check_routines(texts[0], texts[1], texts[2]);
  // Markers that end a text inside a character are not the UTF-8 routines' markers.
  if (same && utf8s[0].find('\0') == std::string::npos)
    check_against_utf8(utf8s[0], texts[0], utf8s[1], texts[1], utf8s[2], texts[2]);
  return 0;
}
