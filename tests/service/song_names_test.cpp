// Every song answer (the search, a playlist's songs, the gateway's search) gives the listed row
// its cleaned texts and, beside them, the names as the service wrote them: the title and album
// uncleaned and every singer, in any script.

#include <gtest/gtest.h>

#include "fake_service.h"
#include "platform/codepage.h"
#include "service/gateway_search.h"
#include "service/playlists.h"
#include "service/song_search.h"

namespace zarvex {
namespace {

// The fields of one song as the three answers name them (JSON, UTF-8); escapes as the service
// may write them: "\/" and "\u0026" in the title, a pair of \u escapes for an emoji.
const std::string kTitle = R"("夜曲\/Nocturne? Op.9 \u0026 No.2")";
const std::string kSingers =
    R"([{"name":"Kaito.K & The Dots"},{"name":"밤\/Night \ud83c\udfb5"},{"name":""}])";
const std::string kAlbum = R"("Vol.2 晨.光 𠮷")";

std::string search_answer() {
  return R"(callback({"code":0,"data":{"song":{"list":[{"id":1,"mid":"m1","title":)" + kTitle +
         R"(,"singer":)" + kSingers + R"(,"album":{"name":)" + kAlbum +
         R"(},"file":{"media_mid":"mm1","size_128":1,"size_320":0,"size_ape":0,"size_flac":0}},)"
         R"({"id":2,"mid":"m2","title":"无歌手","album":{"name":"A"},"file":{"media_mid":"mm2"}}]}}}))";
}

std::string playlist_answer() {
  return R"(playlistinfoCallback({"code":0,"cdlist":[{"songlist":[{"songname":)" + kTitle +
         R"(,"singer":)" + kSingers + R"(,"albumname":)" + kAlbum +
         R"(,"sizeape":0,"sizeflac":0,"size320":5,"songmid":"m1","songid":1,"strMediaMid":"mm1"},)"
         R"({"songname":"无歌手","albumname":"A","songmid":"m2","songid":2,"strMediaMid":"mm2"}]}]}))";
}

std::string gateway_answer() {
  return R"({"code":0,"req_1":{"code":0,"data":{"body":{"song":{"list":[{"id":1,"mid":"m1","title":)" +
         kTitle + R"(,"singer":)" + kSingers + R"(,"album":{"name":)" + kAlbum +
         R"(,"mid":"am"},"file":{"media_mid":"mm1","size_128mp3":1,"size_320mp3":0,"size_ape":0,)"
         R"("size_flac":0}},{"id":2,"mid":"m2","title":"无歌手","album":{"name":"A"},)"
         R"("file":{"media_mid":"mm2"}}]}}}}})";
}

std::string g(const char* utf8) {
  return gbk_from_utf8(utf8);
}

TEST(SongNames, EveryAnswerKeepsTheServicesNamesBesideTheListedTexts) {
  test::FakeService service;
  ASSERT_TRUE(service.ok());
  service.serve("/soso/", search_answer());
  service.serve("/qzone/", playlist_answer());
  Endpoints endpoints;
  endpoints.api_https = service.base();

  std::vector<SongRow> searched, playlist, gateway;
  ASSERT_TRUE(search_songs("x", endpoints, searched));
  ASSERT_TRUE(fetch_playlist_songs(SessionRecord{}, "7", endpoints, playlist));
  JsonDocument answer;
  ASSERT_EQ(answer.parse_text(gbk_from_utf8(gateway_answer())), 0);
  ASSERT_TRUE(read_gateway_search(answer, gateway));

  const SongNames expected{g("夜曲/Nocturne? Op.9 & No.2"),
                           g("Vol.2 晨.光 𠮷"),
                           {g("Kaito.K & The Dots"), g("밤/Night 🎵")}};
  for (const auto& [what, rows] : {std::pair{"search", &searched}, std::pair{"playlist", &playlist},
                                   std::pair{"gateway", &gateway}}) {
    SCOPED_TRACE(what);
    const std::vector<SongRow> listed = listed_songs(*rows);
    ASSERT_EQ(listed.size(), 2u);
    const SongRow& song = listed[0];
    // What the list shows, cleaned, with every character of the names.
    EXPECT_EQ(song.title, g("夜曲-Nocturne？ Op9  No2"));
    EXPECT_EQ(song.singer, g("KaitoK  The Dots"));
    EXPECT_EQ(song.album, g("Vol2 晨光 𠮷"));
    // What the tags get: the service's own names, every singer (an empty name is none).
    EXPECT_EQ(song.service_names, expected);
    EXPECT_EQ(tag_names(song), expected);
    // A song without a singer list has no singer; its title and album are still its own.
    EXPECT_EQ(listed[1].service_names, (SongNames{g("无歌手"), "A", {}}));
    EXPECT_EQ(utf8_from_gbk(listed[0].service_names.singers[1]), "밤/Night 🎵");
  }
}

TEST(SongNames, ARowMadeWithoutAnAnswerTagsWithItsOwnTexts) {
  SongRow row;
  row.title = "Song";
  row.singer = "Singer";
  row.album = "Album";
  EXPECT_EQ(tag_names(row), (SongNames{"Song", "Album", {"Singer"}}));
  row.singer.clear();
  EXPECT_EQ(tag_names(row), (SongNames{"Song", "Album", {}}));
  row.service_names.title = "Own";
  EXPECT_EQ(tag_names(row), (SongNames{"Own", "", {}}));
}

}  // namespace
}  // namespace zarvex
