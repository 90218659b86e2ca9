#pragma once
// One song of a search or playlist answer, as the workers hand it to the front ends: they show
// such records in their song lists and hand the one the user chose back to the download.

#include <string>
#include <vector>

#include "service/request_listener.h"

namespace zarvex {

// A song's names as the service wrote them: uncleaned, every singer. What the song's tags
// carry, so a music player's library shows the names the service shows.
struct SongNames {
  std::string title;
  std::string album;
  std::vector<std::string> singers;  // in the answer's order; the first is the row's singer

  bool operator==(const SongNames&) const = default;
};

struct SongRow {
  std::string title;
  std::string mid;        // used by the download-key request
  std::string media_mid;  // used in the media address
  std::string id;         // numeric song id, used by the lyrics request
  std::string singer;     // the first singer
  std::string album;
  bool has_ape = false;  // size_ape is not "0" (an empty or missing size counts as present)
  bool has_flac = false;
  bool has_320 = false;
  std::string size_ape;
  std::string size_flac;
  std::string size_320;
  std::string size_128;   // empty for playlist songs: their answers carry no such size
  std::string album_mid;  // names the album's cover picture; empty when the answer has none
  // The names as the answer has them, kept beside the cleaned texts a song list shows.
  SongNames service_names;
};

// A song-list request's answer: the songs in the answer's order, made by listed_songs.
using SongListListener = RequestListener<std::vector<SongRow>>;

// The quality mark a song shows.
enum SongMark : int { song_mark_none = -1, song_mark_hq = 0, song_mark_sq = 1 };

// Sets has_ape, has_flac and has_320 from the size texts.
void derive_quality_flags(SongRow& row);

// The mark a row shows: SQ for APE or FLAC, else HQ for 320 kbit/s, else none.
int quality_mark(const SongRow& row);

// "128mp3", "320mp3", "ape", "flac" for each size that is not "0", in this order, unseparated.
std::string quality_tags(const SongRow& row);

// The records as a song list holds them: title, singer, album, mid, id and media mid cleaned
// with clean_row_text, since they become parts of file names and addresses of the download;
// the service's names stay as they are.
std::vector<SongRow> listed_songs(std::vector<SongRow> rows);

// The names a song's tags carry: the service's own, or for a row that has none of them (made
// without an answer) the row's texts.
SongNames tag_names(const SongRow& row);

}  // namespace zarvex
