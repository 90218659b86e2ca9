// Tagging an MP3 song whatever tags it came with: afterwards it is one ID3v2.4 tag holding the
// song's fields, then the song's sound byte for byte; an old ID3v2 tag's other frames stay, old
// ID3v1 and APE tags go, and bytes before an old ID3v2 tag stay before the new one.

#include <gtest/gtest.h>
#include <taglib/apetag.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <fstream>
#include <sstream>
#include <string>

#include "cover_picture.h"
#include "media_host.h"
#include "support/scratch_folder.h"
#include "tags/song_tags.h"

namespace zarvex {
namespace {

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string media(const std::string& name) {
  std::string bytes(static_cast<std::size_t>(standin::media_file_size(name)), '\0');
  standin::media_file_bytes(name, 0, bytes.data(), bytes.size());
  return bytes;
}

std::string text(const TagLib::ByteVector& data) {
  return std::string(data.data(), data.size());
}

// Old tags as other programs leave them: an ID3v2.3 tag with a genre this program never writes,
// an ID3v1 tag, an APEv2 tag.
std::string old_id3v2() {
  TagLib::ID3v2::Tag tag;
  tag.setTitle("old title");
  tag.setGenre("Pop");
  return text(tag.render(TagLib::ID3v2::v3));
}

std::string old_id3v1() {
  TagLib::ID3v1::Tag tag;
  tag.setTitle("old v1 title");
  return text(tag.render());
}

std::string old_ape() {
  TagLib::APE::Tag tag;
  tag.setTitle("old ape title");
  return text(tag.render());
}

// The size of the ID3v2 tag that starts at `at`: its 10-byte header with a sync-safe length.
std::size_t id3v2_size(const std::string& file, std::size_t at) {
  std::size_t size = 0;
  for (std::size_t i = 6; i < 10; ++i)
    size = (size << 7) | (static_cast<unsigned char>(file[at + i]) & 0x7f);
  return 10 + size;
}

TEST(SongTagsTest, Mp3BecomesOneId3v24TagThenItsSound) {
  test::ScratchFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string sound = media("M500songtagsmp3.mp3");
  ASSERT_FALSE(sound.empty());
  SongTags tags;
  tags.title = "雨后的城市";
  tags.artist = "林晓雨";
  tags.album = "城市";
  tags.comment = "1000001";
  tags.lyrics = "[00:01.00]雨后的城市\n[00:05.00]霓虹\n";
  tags.cover = standin::cover_jpeg("003Zarvex0001");

  const std::string junk(16, '\0');
  struct Case {
    const char* name;
    std::string before;  // the file as downloaded
    std::string lead;    // what stays before the new tag
    const char* genre;   // an old ID3v2 frame that stays
  };
  const Case cases[] = {
      {"untagged", sound, "", ""},
      {"id3v2", old_id3v2() + sound, "", "Pop"},
      {"id3v1", sound + old_id3v1(), "", ""},
      {"id3v2 and id3v1", old_id3v2() + sound + old_id3v1(), "", "Pop"},
      {"ape", sound + old_ape(), "", ""},
      {"bytes before id3v2", junk + old_id3v2() + sound, junk, "Pop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.put_text(std::string(c.name) + ".mp3", c.before);
    ASSERT_EQ(write_song_tags(path, tags), "");

    const std::string after = read_all(path);
    const std::size_t at = c.lead.size();
    ASSERT_GT(after.size(), at + 10);
    EXPECT_TRUE(after.compare(0, at, c.lead) == 0);
    ASSERT_EQ(after.substr(at, 4), std::string("ID3\x04", 4));
    const std::size_t tag_end = at + id3v2_size(after, at);
    ASSERT_LE(tag_end, after.size());
    EXPECT_EQ(after.size() - tag_end, sound.size());
    EXPECT_TRUE(after.compare(tag_end, std::string::npos, sound) == 0) << "sound changed";

    SongTags read;
    ASSERT_TRUE(read_song_tags(path, read));
    EXPECT_EQ(read.title, tags.title);
    EXPECT_EQ(read.artist, tags.artist);
    EXPECT_EQ(read.album, tags.album);
    EXPECT_EQ(read.comment, tags.comment);
    EXPECT_EQ(read.lyrics, tags.lyrics);
    EXPECT_TRUE(read.cover == tags.cover);
    TagLib::MPEG::File file(path.c_str(), false);
    ASSERT_NE(file.ID3v2Tag(), nullptr);
    EXPECT_EQ(file.ID3v2Tag()->genre().to8Bit(true), c.genre);
    EXPECT_FALSE(file.hasID3v1Tag());
    EXPECT_FALSE(file.hasAPETag());
  }
}

}  // namespace
}  // namespace zarvex
