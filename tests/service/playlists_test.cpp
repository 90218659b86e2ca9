/*
 * Covers the playlist workers and the shared PlaylistList. The list worker fetches the user's
 * playlists, fills the list and the box listener with them reversed, and takes a Set-Cookie into
 * the owner's session. The songs worker loads a chosen item's songs once. Other tests cover
 * positions outside the list, a failed parse that empties the list while the box keeps its items,
 * replacing and reading at the same time, and cookies left alone when the owner's login changed.
 * The fake service serves fixed JSONP bodies by path and records each request.
 */
#include "service/playlists.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "fake_service.h"
#include "platform/codepage.h"
#include "support/recording_listener.h"

namespace zarvex {
namespace {

// The songs path is served with the full query prefix of each playlist, so only requests for the
// served tids get answers.
constexpr const char* list_path = "/rsc/fcgi-bin/fcg_user_created_diss";
constexpr const char* songs_path = "/qzone/fcg-bin/fcg_ucc_getcdinfo_byids_cp.fcg";

// A JSONP answer with three playlists, tids 11, 22 and 33. The last name is non-ASCII and comes
// back converted, as gbk_from_utf8 gives it.
const std::string three_playlists =
    "GetCdlistCallback({\"code\":0,\"data\":{\"hostuin\":1,\"disslist\":["
    "{\"diss_name\":\"Rock\",\"tid\":11},{\"diss_name\":\"Jazz\",\"tid\":22},"
    "{\"diss_name\":\"民谣\",\"tid\":33}]}})";

// One song named after the playlist. Its size320 is 5, sizeape and sizeflac are 0, and it has no
// 128 size, which the quality_tags check relies on.
std::string songs_answer(const std::string& name) {
  return "playlistinfoCallback({\"code\":0,\"cdlist\":[{\"dissname\":\"" + name +
         "\",\"songlist\":[{\"songname\":\"" + name +
         " song\",\"singer\":[{\"name\":\"S\"}],\"albumname\":\"A\",\"sizeape\":0,"
         "\"sizeflac\":0,\"size320\":5,\"songmid\":\"sm\",\"songid\":7,\"strMediaMid\":\"mm\"}]}]}"
         ")";
}

class PlaylistsTest : public ::testing::Test {
 protected:
  // The uin 12345 and g_tk 555 differ, so the requests show which one each query uses: the list
  // sends g_tk=555, the songs request g_tk=12345.
  void SetUp() override {
    ASSERT_TRUE(service.ok());
    endpoints.api_https = service.base();
    session.uin = "12345";
    session.g_tk = "555";
    session.cookie = "uin=o12345; skey=@abc";
  }
  // The owner Session is passed by address so the worker can merge cookies from the answer into
  // it.
  ServiceOutcome list_playlists() {
    return playlist_list_worker(session, &owner, endpoints, playlists, box, ui);
  }
  std::vector<std::string> box_names() const {
    std::vector<std::string> names;
    for (const Playlist& playlist : box.answer().value_or(std::vector<Playlist>{}))
      names.push_back(playlist.diss_name);
    return names;
  }

  test::FakeService service;
  Endpoints endpoints;
  SessionRecord session;
  Session owner;
  PlaylistList playlists;
  test::RecordingUi ui;
  // Both listeners record into the same ui, so statuses and "ended" calls from either worker
  // appear in one call log.
  test::RecordingListener<std::vector<Playlist>> box{ui};
  test::RecordingListener<std::vector<SongRow>> songs{ui};
};

TEST_F(PlaylistsTest, BoxShowsThePlaylistsReversedAndEachItemLoadsItsOwnSongs) {
  // Only the songs of tids 11 and 22 are served; tid 33 is shown first and is never requested.
  service.serve(list_path, three_playlists, "Set-Cookie: skey=@new; Path=/\r\n");
  for (const char* name : {"Rock", "Jazz"}) {
    service.serve(std::string(songs_path) + "?type=1&json=1&utf8=1&onlysong=0&disstid=" +
                      (name == std::string("Rock") ? "11" : "22") + "&",
                  songs_answer(name));
  }
  owner.set_cookie(session.cookie);

  ServiceOutcome outcome = list_playlists();
  EXPECT_TRUE(outcome.parsed);
  EXPECT_EQ(box_names(), (std::vector<std::string>{gbk_from_utf8("民谣"), "Jazz", "Rock"}));
  EXPECT_EQ(ui.status(status_service), gbk_from_utf8("获取歌单列表完成"));
  EXPECT_EQ(ui.calls().back().kind, "ended");
  // The merge puts the new skey first and keeps uin from the old cookie.
  EXPECT_EQ(owner.cookie(), "skey=@new; uin=o12345");
  EXPECT_EQ(service.request_lines().at(0),
            "GET /rsc/fcgi-bin/fcg_user_created_diss?hostuin=12345&sin=0&size=32"
            "&callback=GetCdlistCallback&r=1503903898909&g_tk=555"
            "&jsonpCallback=GetCdlistCallback&loginUin=12345&hostUin=0&format=jsonp"
            "&inCharset=utf8&outCharset=utf-8&notice=0&platform=yqq&needNewCode=0 HTTP/1.1");
  EXPECT_NE(service.requests().at(0).find("\r\nCookie: uin=o12345; skey=@abc\r\n"),
            std::string::npos);

  // The first item is the one counted as shown at start: choosing it loads nothing.
  EXPECT_FALSE(playlists.choice_loads_songs(0));
  struct Choice {
    int position;
    const char* name;
    const char* title;
  } choices[] = {{1, "Jazz", "Jazz song"}, {2, "Rock", "Rock song"}};
  for (const auto& c : choices) {
    SCOPED_TRACE(c.title);
    ASSERT_TRUE(playlists.choice_loads_songs(c.position));
    EXPECT_TRUE(playlist_songs_worker(session, endpoints, playlists, c.position, songs, ui).parsed);
    ASSERT_EQ(songs.answer()->size(), 1u);
    EXPECT_EQ(songs.answer()->at(0).title, c.title);
    // A playlist song carries no 128 size: the 128 download is always offered.
    EXPECT_EQ(quality_tags(songs.answer()->at(0)), "128mp3320mp3");
    EXPECT_FALSE(playlists.choice_loads_songs(c.position));
    EXPECT_EQ(ui.status(status_service), gbk_from_utf8("获取歌单完毕"));
    // Choosing a playlist leaves the user's clipboard alone.
    EXPECT_TRUE(ui.texts_of("clipboard").empty());
  }
  // The last request is for position 2, tid 11 ("Rock"), with the uin as its g_tk.
  EXPECT_NE(service.request_lines().back().find("&disstid=11&format=jsonp&g_tk=12345&"),
            std::string::npos);
}

TEST_F(PlaylistsTest, AListThatDoesNotParseKeepsTheBoxAndLoadsNothing) {
  service.serve(list_path, three_playlists);
  list_playlists();
  ASSERT_EQ(playlists.size(), 3u);

  // The trailing ";" makes the body fail to parse.
  service.serve(list_path, three_playlists + ";");
  const std::size_t arrivals = ui.texts_of("arrived").size();
  ServiceOutcome outcome = list_playlists();
  EXPECT_FALSE(outcome.parsed);
  // Nothing reaches the box, which keeps its items; the request still ends.
  EXPECT_EQ(ui.texts_of("arrived").size(), arrivals);
  EXPECT_EQ(playlists.size(), 0u);
  EXPECT_EQ(ui.calls().back().kind, "ended");

  // The box still offers items the list no longer has: choosing one requests nothing.
  const std::size_t requests = service.request_lines().size();
  // Position 2 was in the box but the list is now empty, so no request is sent, yet the finished
  // status is still set.
  EXPECT_FALSE(playlist_songs_worker(session, endpoints, playlists, 2, songs, ui).parsed);
  EXPECT_EQ(service.request_lines().size(), requests);
  EXPECT_EQ(ui.status(status_service), gbk_from_utf8("获取歌单完毕"));
}

TEST_F(PlaylistsTest, ItemPositionsOutsideTheListFindNoPlaylist) {
  // Positions count from the list's end: position 0 is tid "3", the last playlist given.
  playlists.replace({{"a", "1"}, {"b", "2"}, {"c", "3"}});
  struct Case {
    int position;
    const char* tid;  // nullptr: none
  } cases[] = {{0, "3"}, {1, "2"}, {2, "1"}, {3, nullptr}, {-1, nullptr}};
  const std::vector<Playlist> shown = playlists.shown();
  ASSERT_EQ(shown.size(), 3u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    auto found = playlists.shown_at(c.position);
    ASSERT_EQ(found.has_value(), c.tid != nullptr);
    if (found) {
      EXPECT_EQ(found->tid, c.tid);
      // The box's item at that position is the same playlist.
      EXPECT_EQ(shown[static_cast<std::size_t>(c.position)].tid, c.tid);
    }
  }
}

TEST_F(PlaylistsTest, ReadersNeverSeeAHalfReplacedList) {
  // One thread empties and refills the list as a playlist-list fetch does; another reads the
  // items a box shows meanwhile. Every read finds a whole playlist of one of the two lists.
  const std::vector<Playlist> first = {{"a", "1"}, {"b", "2"}, {"c", "3"}};
  const std::vector<Playlist> second = {{"x", "7"}, {"y", "8"}};
  // The reader keeps going until the writer is done and at least one read has been made, so the
  // loop is never skipped.
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < 2000; ++i) {
      playlists.clear();
      // clear() runs between replacements, so a read may find nothing; that is allowed. Only a
      // name paired with another playlist's tid fails.
      playlists.replace(i % 2 ? first : second);
    }
    done = true;
  });
  std::size_t reads = 0;
  while (!done || reads == 0) {
    for (int position = -1; position <= 3; ++position) {
      if (auto found = playlists.shown_at(position)) {
        const bool known = (found->diss_name == "a" && found->tid == "1") ||
                           (found->diss_name == "b" && found->tid == "2") ||
                           (found->diss_name == "c" && found->tid == "3") ||
                           (found->diss_name == "x" && found->tid == "7") ||
                           (found->diss_name == "y" && found->tid == "8");
        EXPECT_TRUE(known) << found->diss_name << " " << found->tid;
      }
      ++reads;
    }
  }
  writer.join();
}

// The owner has signed in as someone else since the fetch began, so the answer's Set-Cookie must
// not overwrite the new login.
TEST_F(PlaylistsTest, ANewLoginDuringTheFetchKeepsItsCookies) {
  service.serve(list_path, three_playlists, "Set-Cookie: skey=@new\r\n");
  owner.set_cookie("uin=o999; skey=@other");
  list_playlists();
  EXPECT_EQ(owner.cookie(), "uin=o999; skey=@other");
}

}  // namespace
}  // namespace zarvex
