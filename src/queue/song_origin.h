#pragma once
// What a song download is of, kept as the note of its partial file's record
// (engine/partial_file.h), so that an unfinished download found in the download folder can be
// listed again and continued: the media address's key expires, so a continued download asks
// the service for a fresh address of the same song and quality.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarvex {

struct SongOrigin {
  int quality = 0;  // 1..4
  std::string id;
  std::string mid;
  std::string media_mid;
  std::string base_name;  // the name the download list shows (GBK)
  // The names as the service wrote them (GBK), for messages and the song's tags; notes of
  // earlier versions hold the song list's cleaned texts here.
  std::string title;
  std::string singer;  // the first singer
  std::string album;
  std::string album_mid;                  // names the album's cover
  std::vector<std::string> more_singers;  // the song's other singers, in the service's order

  bool operator==(const SongOrigin&) const = default;
};

// One line without control characters.
std::string encode_song_origin(const SongOrigin& origin);
// Nothing when the note is not a song's (a download of an address alone, a damaged note).
std::optional<SongOrigin> decode_song_origin(std::string_view note);

}  // namespace zarvex
