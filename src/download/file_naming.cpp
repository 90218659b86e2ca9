#include "download/file_naming.h"

#include <algorithm>
#include <vector>

#include "platform/codepage.h"
#include "text/text_gbk.h"

namespace zarvex {

std::string build_base_name(int nametype, std::string_view customname, std::string_view song,
                            std::string_view singer, std::string_view album) {
  static const std::string singer_tag = gbk_from_utf8("%歌手%");
  static const std::string song_tag = gbk_from_utf8("%歌曲名%");
  static const std::string album_tag = gbk_from_utf8("%专辑名%");
  const std::string dash = "-";
  std::string name;
  switch (nametype) {
    case 1:
      name = song;
      break;
    case 2:
      name = std::string(singer) + dash + std::string(song);
      break;
    case 3:
      name = std::string(song) + dash + std::string(singer);
      break;
    case 4:
      name = std::string(song) + dash + std::string(singer) + dash + std::string(album);
      break;
    case 5:
      name = gbk_replace_all(customname, singer_tag, singer);
      name = gbk_replace_all(name, song_tag, song);
      name = gbk_replace_all(name, album_tag, album);
      break;
    default:
      return "";
  }
  name = gbk_replace_all(name, "/", "-");
  // Service texts may carry any byte. A control character would cut the name at a NUL or split
  // a terminal's progress line, and neither it nor "/" is ever a byte of a two- or four-byte
  // character, so each such byte is replaced wherever it stands.
  for (char& c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/') {
      c = '-';
    } else if (byte < 0x20 || byte == 0x7F) {
      c = ' ';
    }
  }
  // "." and ".." name a folder, not a file.
  if (name == "." || name == "..") name.assign(name.size(), '-');
  return name;
}

std::string join_folder(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

std::string fit_base_name(std::string_view base_name, std::string_view extension) {
  const std::size_t ext_bytes = std::max<std::size_t>(utf8_from_gbk(extension).size(), 4);
  if (ext_bytes >= kMaxFileNameBytes) return "";
  const std::size_t room = kMaxFileNameBytes - ext_bytes;
  if (utf8_from_gbk(base_name).size() <= room) return std::string(base_name);
  std::size_t used = 0;
  std::size_t pos = 0;
  std::vector<std::size_t> starts;
  while (pos < base_name.size()) {
    const std::size_t n = gbk_char_size(base_name, pos);
    const std::size_t bytes = utf8_from_gbk(base_name.substr(pos, n)).size();
    if (used + bytes > room) break;
    used += bytes;
    starts.push_back(pos);
    pos += n;
  }
  // Bytes that make no character convert otherwise in the whole name than one by one, so the
  // cut is checked as the file system will see it.
  while (!starts.empty() && utf8_from_gbk(base_name.substr(0, pos)).size() > room) {
    pos = starts.back();
    starts.pop_back();
  }
  // A cut may leave "." or "..", which name a folder.
  if (base_name.substr(0, pos) == "." || base_name.substr(0, pos) == "..") pos = 0;
  return std::string(base_name.substr(0, pos));
}

}  // namespace zarvex
