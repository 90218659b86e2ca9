#pragma once
// Writing a song's names, cover and lyrics into its finished file, and reading them back. A song
// of several singers carries each as one value of the artist field, as players list them: the
// values of one ID3v2.4 TPE1 frame, one Vorbis comment ARTIST each, the values of the APEv2 item
// Artist.
//
// write_song_tags never damages the song: on any failure the file keeps exactly the bytes it had.
// It writes the tagged song beside the file (".NAME.tagging" in the same folder) and renames it
// over the file only when every write succeeded; an APE song without tags instead gets its tag
// appended in place, and a failure cuts the file back to its downloaded length. Call it from a
// worker thread: it reads and writes the whole song. Texts are UTF-8; paths are native (UTF-8)
// paths.

#include <string>
#include <vector>

namespace zarvex {

struct SongTags {
  std::string title;
  std::string artist;                     // the first singer
  std::vector<std::string> more_artists;  // the others: each one more value of the artist field
  std::string album;
  std::string comment;  // the service's song id
  std::string lyrics;   // LRC text; empty writes no lyrics
  std::string cover;    // JPEG bytes; empty writes no picture
};

// The format is taken from the extension (.mp3, .flac, .ape, any case). Returns "" when the tags
// were written, else why not (the file is then unchanged).
std::string write_song_tags(const std::string& path, const SongTags& tags);

// What a file holds, for checks: the fields above as TagLib reads them back. False when the
// file cannot be read as its extension's format.
bool read_song_tags(const std::string& path, SongTags& tags);

}  // namespace zarvex
