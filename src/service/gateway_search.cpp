/*
 * Builds the gateway's song search request, sends it without an account, and reads the first page
 * of songs into SongRow records through the path table handed to read_song_list.
 */
#include "service/gateway_search.h"

#include "service/gateway.h"
#include "service/service_answer.h"
#include "text/text_codecs.h"

namespace zarvex {
namespace {

// The call's member name; the reader looks the answer up under the same name.
constexpr std::string_view kCall = "req_1";

// The gateway names the two MP3 sizes size_128mp3 and size_320mp3; numbers, 0 when absent.
constexpr SongField gateway_fields[] = {
    {"].title", &SongRow::title},
    {"].singer[0].name", &SongRow::singer},
    {"].album.name", &SongRow::album},
    {"].album.mid", &SongRow::album_mid},
    {"].file.size_ape", &SongRow::size_ape},
    {"].file.size_flac", &SongRow::size_flac},
    {"].file.size_320mp3", &SongRow::size_320},
    {"].file.size_128mp3", &SongRow::size_128},
    {"].mid", &SongRow::mid},
    {"].file.media_mid", &SongRow::media_mid},
    {"].id", &SongRow::id},
};

}  // namespace

std::string gateway_search_param(std::string_view keyword) {
  // The GBK keyword is converted to UTF-8 before quoting; the request always asks for page 1 with
  // 40 songs.
  return R"({"query":)" + json_quoted(gbk_to_utf8(keyword)) +
         R"(,"num_per_page":40,"page_num":1,"search_type":0})";
}

bool read_gateway_search(const JsonDocument& answer, std::vector<SongRow>& rows) {
  const std::string call(kCall);
  // Both the top-level code and the call's own code must be "0"; otherwise nothing is appended and
  // the result is false.
  if (answer.get_text("code") != "0" || answer.get_text(call + ".code") != "0") return false;
  return read_song_list(answer, call + ".data.body.song.list", gateway_fields, rows);
}

bool gateway_search_songs(std::string_view keyword, const Endpoints& endpoints,
                          std::vector<SongRow>& rows, ServiceOutcome* outcome) {
  const GatewayCall call{kCall, "music.search.SearchCgiService", "DoSearchForQQMusicDesktop",
                         gateway_search_param(keyword)};
  JsonDocument answer;
  // A default-constructed SessionRecord sends the search with no account.
  const SessionRecord nobody;
  if (!call_gateway(nobody, std::span(&call, 1), endpoints, answer, outcome)) return false;
  const bool read = read_gateway_search(answer, rows);
  // parsed is set from the reader's verdict after call_gateway has filled in the rest of the
  // outcome.
  if (outcome != nullptr) outcome->parsed = read;
  return read;
}

}  // namespace zarvex
