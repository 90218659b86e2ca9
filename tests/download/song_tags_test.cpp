// Tagging an MP3 song whatever tags it came with: afterwards it is one ID3v2.4 tag holding the
// song's fields, then the song's sound byte for byte; an old ID3v2 tag's other frames stay, old
// ID3v1 and APE tags go, and bytes before an old ID3v2 tag stay before the new one. Songs of
// every format carry each of several singers as one value of the artist field.

#include <gtest/gtest.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/flacfile.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/xiphcomment.h>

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

// A song of several singers carries each as one value of its format's artist field, in the
// service's own spelling, and a song tagged again keeps only the new values.
TEST(SongTagsTest, EverySingerIsOneValueOfTheArtistField) {
  test::ScratchFolder folder;
  ASSERT_FALSE(folder.path().empty());
  SongTags tags;
  tags.title = "🎵 音乐盒/Music Box?";
  tags.artist = "Kaito.K & The Dots";
  tags.more_artists = {"밤/Night", "𠮷野家"};
  tags.album = "Vol.2 晨.光";
  tags.lyrics = "[00:01.00]밤의 夜曲 🎵\r\n";
  const TagLib::StringList expected = [&] {
    TagLib::StringList list;
    for (const char* name : {"Kaito.K & The Dots", "밤/Night", "𠮷野家"})
      list.append(TagLib::String(name, TagLib::String::UTF8));
    return list;
  }();

  for (const char* media_name :
       {"M500songtagsartists.mp3", "F000songtagsartists.flac", "A000songtagsartists.ape"}) {
    SCOPED_TRACE(media_name);
    const std::string path = folder.put_text(media_name, media(media_name));
    ASSERT_EQ(write_song_tags(path, tags), "");
    // As the format itself holds them: one TPE1 frame of ID3v2.4 with three values, three
    // Vorbis ARTIST fields, one APEv2 "Artist" item of three values.
    const std::string extension = path.substr(path.rfind('.'));
    if (extension == ".mp3") {
      TagLib::MPEG::File file(path.c_str(), false);
      ASSERT_NE(file.ID3v2Tag(), nullptr);
      EXPECT_EQ(file.ID3v2Tag()->header()->majorVersion(), 4u);
      const TagLib::ID3v2::FrameList frames = file.ID3v2Tag()->frameList("TPE1");
      ASSERT_EQ(frames.size(), 1u);
      EXPECT_EQ(dynamic_cast<TagLib::ID3v2::TextIdentificationFrame*>(frames.front())->fieldList(),
                expected);
    } else if (extension == ".flac") {
      TagLib::FLAC::File file(path.c_str(), false);
      ASSERT_NE(file.xiphComment(), nullptr);
      EXPECT_EQ(file.xiphComment()->fieldListMap()["ARTIST"], expected);
    } else {
      TagLib::APE::File file(path.c_str(), false);
      ASSERT_NE(file.APETag(), nullptr);
      const TagLib::APE::Item item = file.APETag()->itemListMap()["ARTIST"];
      EXPECT_EQ(item.key(), "Artist");
      EXPECT_EQ(item.values(), expected);
    }
    SongTags read;
    ASSERT_TRUE(read_song_tags(path, read));
    EXPECT_EQ(read.title, tags.title);
    EXPECT_EQ(read.artist, tags.artist);
    EXPECT_EQ(read.more_artists, tags.more_artists);
    EXPECT_EQ(read.album, tags.album);
    EXPECT_EQ(read.lyrics, tags.lyrics);

    SongTags one = tags;
    one.more_artists.clear();
    ASSERT_EQ(write_song_tags(path, one), "");
    ASSERT_TRUE(read_song_tags(path, read));
    EXPECT_EQ(read.artist, tags.artist);
    EXPECT_TRUE(read.more_artists.empty());
  }
}

}  // namespace
}  // namespace zarvex
