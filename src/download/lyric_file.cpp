/*
 * Gives a lyric file's bytes: the GBK text unchanged under "gbk", otherwise converted to UTF-8.
 */
#include "download/lyric_file.h"

#include "platform/codepage.h"

namespace zarvex {

std::string lyric_file_bytes(std::string_view gbk_lyrics, std::string_view lrccode) {
  if (lrccode == "gbk") return std::string(gbk_lyrics);
  return utf8_from_gbk(gbk_lyrics);
}

}  // namespace zarvex
