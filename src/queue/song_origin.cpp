#include "queue/song_origin.h"

#include <vector>

namespace zarvex {
namespace {

constexpr std::string_view kTag = "song1";

// Blanks separate the fields; a blank, a control character (which a record would not keep)
// and "%" are written as "%XX".
void append_field(std::string& out, std::string_view field) {
  static constexpr char hex[] = "0123456789ABCDEF";
  out += ' ';
  for (char c : field) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7f || c == '%') {
      out += '%';
      out += hex[byte >> 4];
      out += hex[byte & 15];
    } else {
      out += c;
    }
  }
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> read_field(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hex_value(text[i + 1]);
    const int low = hex_value(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

}  // namespace

std::string encode_song_origin(const SongOrigin& origin) {
  std::string text(kTag);
  append_field(text, std::to_string(origin.quality));
  append_field(text, origin.id);
  append_field(text, origin.mid);
  append_field(text, origin.media_mid);
  append_field(text, origin.base_name);
  append_field(text, origin.title);
  append_field(text, origin.singer);
  append_field(text, origin.album);
  append_field(text, origin.album_mid);
  for (const std::string& singer : origin.more_singers)
    append_field(text, singer);
  return text;
}

std::optional<SongOrigin> decode_song_origin(std::string_view note) {
  std::vector<std::string> fields;
  while (true) {
    const std::size_t blank = note.find(' ');
    const auto field = read_field(note.substr(0, blank));
    if (!field) return std::nullopt;
    fields.push_back(*field);
    if (blank == std::string_view::npos) break;
    note.remove_prefix(blank + 1);
  }
  // Notes of the first form end with the title: such a song is continued without tags' names.
  // Those of the second end with the album's mid, or go on with the song's other singers.
  if ((fields.size() != 7 && fields.size() < 10) || fields[0] != kTag) return std::nullopt;
  SongOrigin origin;
  if (fields[1].size() != 1 || fields[1][0] < '1' || fields[1][0] > '4') return std::nullopt;
  origin.quality = fields[1][0] - '0';
  origin.id = fields[2];
  origin.mid = fields[3];
  origin.media_mid = fields[4];
  origin.base_name = fields[5];
  origin.title = fields[6];
  if (fields.size() >= 10) {
    origin.singer = fields[7];
    origin.album = fields[8];
    origin.album_mid = fields[9];
    origin.more_singers.assign(fields.begin() + 10, fields.end());
  }
  if (origin.mid.empty() || origin.media_mid.empty() || origin.base_name.empty())
    return std::nullopt;
  return origin;
}

}  // namespace zarvex
