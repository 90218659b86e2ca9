/*
 * Checks how a song row's four size texts become quality flags, a mark and a tag string. It also
 * checks that listed_songs cleans a row's texts without losing those flags, and when a quality
 * number counts as available for the chosen song. The song helper sets sizes first and then calls
 * derive_quality_flags, so every row used here already carries its flags.
 */
#include <gtest/gtest.h>

#include "service/quality.h"
#include "service/song_row.h"

namespace zarvex {
namespace {

SongRow song(const char* ape, const char* flac, const char* s320, const char* s128) {
  SongRow row;
  row.title = "T";
  row.size_ape = ape;
  row.size_flac = flac;
  row.size_320 = s320;
  row.size_128 = s128;
  derive_quality_flags(row);
  return row;
}

// In these cases "0" means absent and any other text present. Tags always come in the order
// 128mp3, 320mp3, ape, flac. The mark is sq when ape or flac is present, hq with only mp3 sizes,
// and none otherwise.
TEST(SongList, MarkAndTagsFollowTheSizes) {
  struct Case {
    SongRow row;
    int mark;
    const char* tags;
  } cases[] = {
      {song("0", "0", "0", "0"), song_mark_none, ""},
      {song("0", "0", "9", "4"), song_mark_hq, "128mp3320mp3"},
      {song("0", "30", "9", "4"), song_mark_sq, "128mp3320mp3flac"},
      {song("50", "0", "0", "0"), song_mark_sq, "ape"},
      {song("50", "30", "9", "4"), song_mark_sq, "128mp3320mp3apeflac"},
      // A size the answer did not carry counts as present; so does a playlist song's 128.
      {song("", "", "", ""), song_mark_sq, "128mp3320mp3apeflac"},
      {song("0", "0", "9", ""), song_mark_hq, "128mp3320mp3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tags);
    EXPECT_EQ(quality_mark(c.row), c.mark);
    EXPECT_EQ(quality_tags(c.row), c.tags);
  }
}

TEST(SongList, ListedSongsHaveTheirTextsCleanedAndKeepTheirQualities) {
  SongRow a = song("0", "0", "9", "4");
  // Expected cleaning: "/" becomes "-", "&" and "." are dropped (leaving the two spaces around
  // "&"), and "?" becomes a two-byte replacement.
  a.title = "AC/DC & Co. ?";
  a.singer = "\xD6\xDC.\xBD\xDC\xC2\xD7";  // a name with a dot between GBK characters
  a.album = "Back/In.Black";
  a.mid = "001a.b";
  a.id = "123";
  a.media_mid = "m/m";
  SongRow b = song("1", "0", "0", "0");
  b.title = "Second";

  const std::vector<SongRow> listed = listed_songs({a, b});
  ASSERT_EQ(listed.size(), 2u);
  const SongRow& first = listed[0];
  EXPECT_EQ(first.title, "AC-DC  Co \xA3\xBF");
  // The dot between the two-byte characters is removed while their bytes stay intact.
  EXPECT_EQ(first.singer, "\xD6\xDC\xBD\xDC\xC2\xD7");
  EXPECT_EQ(first.album, "Back-InBlack");
  EXPECT_EQ(first.mid, "001ab");
  EXPECT_EQ(first.id, "123");
  // id is kept as is, while media_mid gets the same "/" to "-" rewrite.
  EXPECT_EQ(first.media_mid, "m-m");
  EXPECT_EQ(quality_tags(first), "128mp3320mp3");
  EXPECT_EQ(quality_mark(first), song_mark_hq);
  EXPECT_EQ(listed[1].title, "Second");
  EXPECT_EQ(quality_tags(listed[1]), "ape");
  EXPECT_EQ(quality_mark(listed[1]), song_mark_sq);
  EXPECT_TRUE(listed_songs({}).empty());
}

// Qualities 1 to 4 pair with the tags 128mp3, 320mp3, ape and flac. For example, song 1 has flac
// (30) and an empty 128 size, so 1 and 4 are available but 2 and 3 are not. The numbers 0 and 5
// and a null song are never available.
TEST(SongList, QualityIsAvailableOnlyWhenTheChosenSongCarriesItsTag) {
  const SongRow songs[] = {song("0", "0", "9", "4"), song("0", "30", "0", "")};
  struct Case {
    int chosen;  // -1: no song chosen
    int quality;
    bool available;
  } cases[] = {
      {0, 1, true}, {0, 2, true},  {0, 3, false},  {0, 4, false},  {1, 1, true},  {1, 2, false},
      {1, 4, true}, {1, 3, false}, {-1, 3, false}, {-1, 1, false}, {0, 0, false}, {0, 5, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "song " << c.chosen << " quality " << c.quality);
    const SongRow* chosen = c.chosen < 0 ? nullptr : &songs[c.chosen];
    EXPECT_EQ(quality_available(c.quality, chosen), c.available);
  }
}

}  // namespace
}  // namespace zarvex
