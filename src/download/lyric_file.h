#pragma once
// The bytes of a ".lrc" file. Linux players and terminals read text as UTF-8, so lyrics are
// written so by default, without a byte-order mark; the setting lrccode "gbk" keeps the
// program's own form for players that want code page 936: GB18030, which is GBK byte for byte
// wherever GBK has the character, so no character of the lyrics is lost in either form.

#include <string>
#include <string_view>

namespace zarvex {

// `gbk_lyrics` as the file holds them under `lrccode` ("gbk", else UTF-8).
std::string lyric_file_bytes(std::string_view gbk_lyrics, std::string_view lrccode);

}  // namespace zarvex
