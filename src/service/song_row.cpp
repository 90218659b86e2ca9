/*
 * Derives a row's quality flags, mark and tag text from its size texts, cleans the texts a song
 * list shows, and chooses the names written into tags.
 */
#include "service/song_row.h"

#include "text/text_codecs.h"

namespace zarvex {
namespace {

bool present(const std::string& size) {
  // Only the literal "0" counts as absent, so an empty size counts as present.
  return size != "0";
}

}  // namespace

void derive_quality_flags(SongRow& row) {
  row.has_ape = present(row.size_ape);
  row.has_flac = present(row.size_flac);
  row.has_320 = present(row.size_320);
}

int quality_mark(const SongRow& row) {
  // APE or FLAC outranks 320: a row with both has_320 and has_flac shows SQ.
  if (row.has_ape || row.has_flac) return song_mark_sq;
  if (row.has_320) return song_mark_hq;
  return song_mark_none;
}

std::string quality_tags(const SongRow& row) {
  std::string tags;
  if (present(row.size_128)) tags += "128mp3";
  if (present(row.size_320)) tags += "320mp3";
  if (present(row.size_ape)) tags += "ape";
  if (present(row.size_flac)) tags += "flac";
  return tags;
}

std::vector<SongRow> listed_songs(std::vector<SongRow> rows) {
  for (SongRow& row : rows) {
    for (std::string SongRow::*text :
         {&SongRow::title, &SongRow::singer, &SongRow::album, &SongRow::mid, &SongRow::id,
          &SongRow::media_mid, &SongRow::album_mid}) {
      row.*text = clean_row_text(row.*text);
    }
  }
  return rows;
}

SongNames tag_names(const SongRow& row) {
  const SongNames& own = row.service_names;
  // Any non-empty part of service_names means the row came from an answer; otherwise the row's
  // texts stand in, its single singer as a one-item list.
  if (!own.title.empty() || !own.album.empty() || !own.singers.empty()) return own;
  SongNames names{row.title, row.album, {}};
  if (!row.singer.empty()) names.singers.push_back(row.singer);
  return names;
}

}  // namespace zarvex
