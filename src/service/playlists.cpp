/*
 * Fetches the user's own playlists and the songs of one of them, and keeps the list the playlist
 * box shows. The list worker clears the shared PlaylistList and fetches with a copy of the
 * session's cookie text. It writes the merged cookies back only if the session's text is
 * unchanged, and on a parsed answer it replaces the list and gives the listener the reversed
 * order. The songs worker maps a box position back to a playlist through shown_at, fetches its
 * songs and records that position for choice_loads_songs. Every PlaylistList method takes the
 * mutex and returns copies.
 */
#include "service/playlists.h"

#include "json/json_document.h"
#include "net/cookies.h"
#include "platform/codepage.h"
#include "service/service_answer.h"

namespace zarvex {
namespace {

// The status texts are held in GBK. Each is converted from UTF-8 once, when texts() is first
// called.
struct PlaylistTexts {
  std::string list_loading = gbk_from_utf8("正在获取歌单列表中ing");
  std::string list_done = gbk_from_utf8("获取歌单列表完成");
  std::string songs_loading = gbk_from_utf8("正在获取歌单中ing");
  std::string songs_done = gbk_from_utf8("获取歌单完毕");
};

const PlaylistTexts& texts() {
  // A function-local static is initialised once, and the language makes that initialisation
  // thread-safe, so workers on several threads can share it.
  static const PlaylistTexts t;
  return t;
}

// Each entry pairs a member path, written after an element's index, with the SongRow member that
// path fills.
constexpr SongField playlist_song_fields[] = {
    {"].songname", &SongRow::title},        {"].singer[0].name", &SongRow::singer},
    {"].albumname", &SongRow::album},       {"].sizeape", &SongRow::size_ape},
    {"].sizeflac", &SongRow::size_flac},    {"].size320", &SongRow::size_320},
    {"].songmid", &SongRow::mid},           {"].songid", &SongRow::id},
    {"].strMediaMid", &SongRow::media_mid}, {"].albummid", &SongRow::album_mid},
};

}  // namespace

void PlaylistList::clear() {
  std::lock_guard lock(mutex_);
  playlists_.clear();
}

void PlaylistList::replace(std::vector<Playlist> playlists) {
  std::lock_guard lock(mutex_);
  playlists_ = std::move(playlists);
}

std::vector<Playlist> PlaylistList::snapshot() const {
  std::lock_guard lock(mutex_);
  return playlists_;
}

std::size_t PlaylistList::size() const {
  std::lock_guard lock(mutex_);
  return playlists_.size();
}

std::optional<Playlist> PlaylistList::shown_at(int position) const {
  std::lock_guard lock(mutex_);
  const auto n = static_cast<long long>(playlists_.size());
  // Box item 0 shows the answer's last playlist. With 5 playlists, position 0 gives index 4 and
  // position 4 gives index 0. Position 5 gives index -1, and a negative position is refused; both
  // give nullopt. The long long arithmetic keeps the empty list from wrapping.
  const long long index = n - 1 - position;
  if (position < 0 || index < 0 || index >= n) return std::nullopt;
  return playlists_[static_cast<std::size_t>(index)];
}

std::vector<Playlist> PlaylistList::shown() const {
  std::lock_guard lock(mutex_);
  return {playlists_.rbegin(), playlists_.rend()};
}

void PlaylistList::set_shown_position(int position) {
  std::lock_guard lock(mutex_);
  shown_position_ = position;
}

bool PlaylistList::choice_loads_songs(int position) const {
  std::lock_guard lock(mutex_);
  // shown_position_ starts at 0, so choosing item 0 loads nothing until another item has been
  // loaded.
  return position != shown_position_;
}

std::string playlist_list_address(const SessionRecord& session, const Endpoints& endpoints) {
  return endpoints.api_https + "/rsc/fcgi-bin/fcg_user_created_diss?hostuin=" + session.uin +
         "&sin=0&size=32&callback=GetCdlistCallback&r=1503903898909&g_tk=" + session.g_tk +
         "&jsonpCallback=GetCdlistCallback&loginUin=" + session.uin +
         "&hostUin=0&format=jsonp&inCharset=utf8&outCharset=utf-8&notice=0&platform=yqq"
         "&needNewCode=0";
}

std::string playlist_songs_address(std::string_view tid, const SessionRecord& session,
                                   const Endpoints& endpoints) {
  // This interface takes the account number in its g_tk key, not the g_tk hash.
  return endpoints.api_https +
         "/qzone/fcg-bin/fcg_ucc_getcdinfo_byids_cp.fcg?type=1&json=1&utf8=1&onlysong=0"
         "&disstid=" +
         std::string(tid) + "&format=jsonp&g_tk=" + session.uin +
         "&jsonpCallback=playlistinfoCallback&loginUin=0&hostUin=0&format=jsonp&inCharset=utf8"
         "&outCharset=utf-8&notice=0&platform=yqq&needNewCode=0";
}

bool fetch_playlists(const SessionRecord& session, std::string& cookie_text,
                     const Endpoints& endpoints, std::vector<Playlist>& playlists,
                     HttpOutcome* outcome) {
  std::string body = fetch_with_cookies(playlist_list_address(session, endpoints), &cookie_text,
                                        endpoints.http, outcome);
  JsonDocument document;
  // A nonzero result means the answer did not parse. playlists is then left as given, while
  // cookie_text already holds the request's merge.
  if (document.parse_text(answer_text(body, "GetCdlistCallback")) != 0) return false;
  // The paths are built per element: with 3 members, k runs 0 to 2, reading
  // "data.disslist[k].diss_name" and ".tid". Each playlist is appended after whatever the vector
  // already held.
  const int32_t count = document.get_member_count("data.disslist");
  for (int32_t k = 0; k < count; ++k) {
    const std::string element = "data.disslist[" + std::to_string(k);
    playlists.push_back(
        {document.get_text(element + "].diss_name"), document.get_text(element + "].tid")});
  }
  return true;
}

bool fetch_playlist_songs(const SessionRecord& session, std::string_view tid,
                          const Endpoints& endpoints, std::vector<SongRow>& rows,
                          HttpOutcome* outcome, std::string* answer) {
  std::string body = fetch_with_cookies(playlist_songs_address(tid, session, endpoints), nullptr,
                                        endpoints.http, outcome);
  std::string text = answer_text(body, "playlistinfoCallback");
  // The unwrapped text is handed out before parsing, so a caller sees it even when it does not
  // parse.
  if (answer != nullptr) *answer = text;
  JsonDocument document;
  if (document.parse_text(text) != 0) return false;
  read_song_list(document, "cdlist[0].songlist", playlist_song_fields, rows);
  return true;
}

void begin_playlist_list(PlaylistListener& listener) {
  listener.started();
}

ServiceOutcome playlist_list_worker(const SessionRecord& session, Session* cookie_owner,
                                    const Endpoints& endpoints, PlaylistList& playlists,
                                    PlaylistListener& listener, Ui& ui) {
  ServiceOutcome outcome;
  ui.set_status_text(status_service, texts().list_loading);
  // The list is emptied before the request. During the fetch, and after a failed parse, shown_at
  // finds nothing, so a songs worker for an old box item loads nothing.
  playlists.clear();

  // The request works on a copy, which leaves session.cookie as the text the update below compares
  // against.
  std::string cookie = session.cookie;
  std::vector<Playlist> found;
  outcome.parsed = fetch_playlists(session, cookie, endpoints, found, &outcome.http);
  if (cookie_owner != nullptr) {
    // The merged text replaces the one the request was made with; a cookie text that a new
    // login put in meanwhile stays.
    cookie_owner->update_cookie(
        [&](const std::string& current) { return current == session.cookie ? cookie : current; });
  }

  if (outcome.parsed) {
    // The list first: an item of the refilled box always finds its playlist.
    playlists.replace(std::move(found));
    listener.arrived(playlists.shown());
  }
  ui.set_status_text(status_service, texts().list_done);
  listener.ended();
  return outcome;
}

ServiceOutcome playlist_songs_worker(const SessionRecord& session, const Endpoints& endpoints,
                                     PlaylistList& playlists, int position,
                                     SongListListener& listener, Ui& ui) {
  ServiceOutcome outcome;
  ui.set_status_text(status_service, texts().songs_loading);
  // An item the list holds no playlist for (after a fetch that did not parse, the box keeps
  // its items while the list is empty) loads nothing.
  if (std::optional<Playlist> playlist = playlists.shown_at(position)) {
    std::vector<SongRow> rows;
    outcome.parsed = fetch_playlist_songs(session, playlist->tid, endpoints, rows, &outcome.http);
    if (outcome.parsed) {
      // The position is recorded only after a parsed answer, so choosing the same item again after
      // a failed load still loads it.
      playlists.set_shown_position(position);
      listener.arrived(listed_songs(std::move(rows)));
    }
  }
  ui.set_status_text(status_service, texts().songs_done);
  listener.ended();
  return outcome;
}

}  // namespace zarvex
