/*
 * Runs a song search by building the search address, fetching and unwrapping the JSONP answer, and
 * reading its song list. The worker falls back to the gateway search when that yields no songs,
 * then reports to the listener and the status bar. begin_search runs first on the user's thread,
 * then search_worker, which calls ended() last on every path.
 */
#include "service/song_search.h"

#include "json/json_document.h"
#include "platform/codepage.h"
#include "service/gateway_search.h"
#include "service/service_answer.h"
#include "text/text_codecs.h"

namespace zarvex {
namespace {

// GBK texts for the message box and status bar; the static in texts() converts them once.
struct SearchTexts {
  std::string not_signed_in = gbk_from_utf8("请点击头像登录后使用");
  std::string searching = gbk_from_utf8("正在搜索，请稍后");
  std::string done = gbk_from_utf8("搜索完毕");
  std::string failed = gbk_from_utf8("搜索失败：");
  std::string no_answer = gbk_from_utf8("没有收到回答");
  std::string status = gbk_from_utf8("服务器回答 ");
  std::string not_songs = gbk_from_utf8("回答不是搜索结果");
};

const SearchTexts& texts() {
  static const SearchTexts t;
  return t;
}

// Suffixes follow "data.song.list[k", so each starts with "]" to close the index; read_song_list
// reads them in this order.
constexpr SongField search_fields[] = {
    {"].title", &SongRow::title},
    {"].singer[0].name", &SongRow::singer},
    {"].album.name", &SongRow::album},
    {"].album.mid", &SongRow::album_mid},
    {"].file.size_ape", &SongRow::size_ape},
    {"].file.size_flac", &SongRow::size_flac},
    {"].file.size_320", &SongRow::size_320},
    {"].file.size_128", &SongRow::size_128},
    {"].mid", &SongRow::mid},
    {"].file.media_mid", &SongRow::media_mid},
    {"].id", &SongRow::id},
};

// Why a search gave no search answer, for the status bar (GBK).
std::string failure_reason(const HttpOutcome& http) {
  // With no answer at all, the HTTP error text, when there is one, follows in parentheses.
  if (!http.answered) {
    return texts().no_answer + (http.error.empty() ? "" : " (" + http.error + ")");
  }
  // A status other than 200 shows its number; a 200 answer that did not parse or held no song list
  // shows not_songs.
  if (http.status != 200) return texts().status + std::to_string(http.status);
  return texts().not_songs;
}

}  // namespace

std::string search_address(std::string_view keyword, const Endpoints& endpoints) {
  // The keyword is URL-encoded into w=; n=40 with p=1 asks for the first 40 matches.
  return endpoints.api_https +
         "/soso/fcgi-bin/client_search_cp?ct=24&qqmusic_ver=1298&new_json=1"
         "&remoteplace=txt.yqq.center&t=0&aggr=1&cr=1&catZhida=1&lossless=0&flag_qc=0&p=1&n=40"
         "&w=" +
         url_encode(keyword) +
         "&&jsonpCallback=searchCallbacksong2020&format=jsonp&inCharset=utf8&outCharset=utf-8"
         "&notice=0&platform=yqq&needNewCode=0";
}

bool search_songs(std::string_view keyword, const Endpoints& endpoints, std::vector<SongRow>& rows,
                  HttpOutcome* outcome) {
  std::string body =
      fetch_with_cookies(search_address(keyword, endpoints), nullptr, endpoints.http, outcome);
  // The answer's function is named "searchCallbacksong2020", but only the length of the name
  // given here counts when the call is cut off.
  JsonDocument document;
  // A non-zero result means the text did not parse; the outcome still holds what the fetch saw.
  if (document.parse_text(answer_text(body, "callback")) != 0) return false;
  return read_song_list(document, "data.song.list", search_fields, rows);
}

bool begin_search(bool logged_in, SongListListener& listener, Ui& ui) {
  if (!logged_in) {
    ui.message(texts().not_signed_in, {}, MessageIcon::none);
    return false;
  }
  listener.started();
  ui.set_status_text(status_service, texts().searching);
  return true;
}

ServiceOutcome search_worker(const std::string& keyword, const Endpoints& endpoints,
                             SongListListener& listener, Ui& ui) {
  ServiceOutcome outcome;
  std::vector<SongRow> rows;
  outcome.parsed = search_songs(keyword, endpoints, rows, &outcome.http);
  // A readable but empty list also triggers the gateway. The gateway's outcome replaces the first
  // only when it succeeds, so a failed gateway leaves the first search's outcome and rows for the
  // report.
  if (!outcome.parsed || rows.empty()) {
    std::vector<SongRow> found;
    ServiceOutcome gateway;
    if (gateway_search_songs(keyword, endpoints, found, &gateway)) {
      outcome = gateway;
      rows = std::move(found);
    }
  }
  // A parsed answer with no rows still hands over an empty list and shows done.
  if (outcome.parsed) {
    listener.arrived(listed_songs(std::move(rows)));
    ui.set_status_text(status_service, texts().done);
  } else {
    ui.set_status_text(status_service, texts().failed + failure_reason(outcome.http));
  }
  listener.ended();
  return outcome;
}

}  // namespace zarvex
