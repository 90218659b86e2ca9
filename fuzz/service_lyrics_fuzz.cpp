// Feeds lyrics and song-list cells to the character-reference decoding and the row-text
// cleaning. Besides crashes and sanitizer reports it aborts when the decoding differs from one
// left-to-right reading of the references (so no replacement makes a new reference), and when
// a cleaned cell keeps a "?", "&", "." or "/" character or differs from a character-by-character
// cleaning.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "service/lyrics.h"
#include "text/text_codecs.h"
#include "text/text_gbk.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "service_lyrics_fuzz: %s\n", what);
  std::abort();
}

std::string read_references(std::string_view lyric) {
  static constexpr std::string_view references[][2] = {
      {"&#58;", ":"}, {"&#10;", "\r\n"}, {"&#46;", "."}, {"&#32;", " "}, {"&#45;", "-"},
      {"&#13;", ""},  {"&#40;", "("},    {"&#41;", ")"}, {"&#39;", "'"}, {"&#38;", "&"},
  };
  std::string out;
  for (std::size_t i = 0; i < lyric.size();) {
    bool replaced = false;
    for (const auto& [reference, replacement] : references) {
      if (lyric.substr(i, reference.size()) == reference) {
        out += replacement;
        i += reference.size();
        replaced = true;
        break;
      }
    }
    if (replaced) continue;
    const std::size_t n = zarvex::gbk_char_size(lyric, i);
    out += lyric.substr(i, n);
    i += n;
  }
  return out;
}

std::string clean_by_character(std::string_view cell) {
  std::string out;
  for (std::size_t i = 0; i < cell.size();) {
    const std::size_t n = zarvex::gbk_char_size(cell, i);
    const std::string_view c = cell.substr(i, n);
    i += n;
    if (c == "?") {
      out += "\xA3\xBF";
    } else if (c == "/") {
      out += "-";
    } else if (c != "&" && c != ".") {
      out += c;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (zarvex::decode_lyric_references(text) != read_references(text)) {
    fail("the decoding differs from one reading of the references");
  }

  const std::string cleaned = zarvex::clean_row_text(text);
  for (std::string_view c : {"?", "&", ".", "/"}) {
    if (zarvex::gbk_contains(cleaned, c)) fail("a cleaned cell keeps a removed character");
  }
  if (cleaned != clean_by_character(text)) fail("the cleaning differs from a character walk");
  return 0;
}
