#pragma once
// The four download qualities: 1 128 kbit/s MP3, 2 320 kbit/s MP3, 3 APE, 4 FLAC.

#include <string_view>

#include "platform/ui_port.h"
#include "service/song_row.h"

namespace zarvex {

struct QualityInfo {
  int number;
  std::string_view prefix;             // of the media file name in its address
  std::string_view address_extension;  // up to the vkey's "=" in the media address
  std::string_view file_extension;     // of the saved file
  std::string_view tag;                // in a song row's quality tag text
};

// nullptr for a number outside 1 to 4.
const QualityInfo* quality_info(int quality);

// The quality a user names: "128", "320", "ape", "flac" or its number "1" to "4"; 0 for any
// other word.
int quality_from_word(std::string_view word);

// Whether the song offers the quality: its quality tags hold the quality's tag. False without a
// song (nullptr: the user chose no row) or for an unknown quality.
bool quality_available(int quality, const SongRow* song);

// quality_available for the user's choice of a quality: when the song lacks it, shows the box
// "你要下载的音乐没有你选择的格式哟，请选择其他格式下载" (caption "提示") and returns false.
bool offer_quality(int quality, const SongRow* song, Ui& ui);

}  // namespace zarvex
