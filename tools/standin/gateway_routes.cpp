/*
 * Answers the service's JSON gateway. One POST body holds a shared "comm" object and any number of
 * named requests, each with module, method and param, and the reply holds one object per name. The
 * caller is worked out once per body from cookies and comm. Each request is then dispatched in
 * turn: login requests, the media key request, code 1000 when the caller's key has expired, song
 * search, and code 500001 for anything else.
 */
#include "gateway_routes.h"

#include <httplib.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <ctime>
#include <string_view>

#include "catalogue.h"
#include "json_writer.h"
#include "login_gateway.h"
#include "login_registry.h"
#include "random_text.h"
#include "request_cookies.h"

namespace zarvex::standin {

namespace {

const char kJsonType[] = "application/json; charset=utf-8";
constexpr int kNoRights = 104003;

// Returns a string member as it is and a 64-bit integer member as its decimal text; anything else,
// or a missing member, gives empty.
std::string text_member(const rapidjson::Value& object, const char* name) {
  if (!object.IsObject()) return {};
  const auto it = object.FindMember(name);
  if (it == object.MemberEnd()) return {};
  if (it->value.IsString()) return it->value.GetString();
  if (it->value.IsInt64()) return std::to_string(it->value.GetInt64());
  return {};
}

// Only integer members count; a number sent as a string gives the fallback.
long long number_member(const rapidjson::Value& object, const char* name, long long fallback) {
  if (!object.IsObject()) return fallback;
  const auto it = object.FindMember(name);
  if (it == object.MemberEnd() || !it->value.IsInt64()) return fallback;
  return it->value.GetInt64();
}

// Digits without a leading zero: the account number as the gateway wants it.
bool plain_account_number(const std::string& uin) {
  // "10001" passes; "", "0123", letters or more than 15 digits fail.
  return !uin.empty() && uin.front() != '0' && uin.size() <= 15 &&
         std::all_of(uin.begin(), uin.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Who asks: whether the request is signed with the site's key of the account it names.
struct Caller {
  bool signed_with_key = false;
  bool expired_key = false;  // the key it carries was issued here and is past its lifetime
  std::string uin;
};

Caller caller_of(const httplib::Request& req, const rapidjson::Value& comm) {
  const auto cookies = request_cookies(req);
  std::string key;
  // qqmusic_key wins when it is non-empty; otherwise qm_keyst is used even if empty.
  if (auto it = cookies.find("qqmusic_key"); it != cookies.end() && !it->second.empty()) {
    key = it->second;
  } else if (auto it2 = cookies.find("qm_keyst"); it2 != cookies.end()) {
    key = it2->second;
  }
  Caller caller;
  caller.uin = text_member(comm, "uin");
  const long long token = gateway_token(key);
  caller.expired_key = LoginRegistry::instance().key_state(key) == KeyState::expired;
  // The caller is signed only when the key is present and not expired, uin is a plain account
  // number, and g_tk equals the key's token. g_tk_new_20200303 must equal the token too, but a
  // missing one defaults to the token and passes.
  caller.signed_with_key = !key.empty() && !caller.expired_key &&
                           plain_account_number(caller.uin) &&
                           number_member(comm, "g_tk", -1) == token &&
                           number_member(comm, "g_tk_new_20200303", token) == token;
  return caller;
}

// The quality whose file `filename` names for this song, when the song offers it.
bool offers_file(const Song& song, const std::string& filename) {
  // Compares against names built from media_mid, not mid. For a song whose media mid differs, a
  // name built from its mid is refused.
  return std::any_of(all_qualities.begin(), all_qualities.end(), [&](Quality q) {
    return song.size(q) > 0 && media_file_name(q, song.media_mid) == filename;
  });
}

void write_keys(JsonWriter& json, const rapidjson::Value& param, const Caller& caller,
                const GatewayOptions& options) {
  const std::string guid = text_member(param, "guid");
  std::vector<std::string> mids, filenames;
  for (const char* name : {"songmid", "filename"}) {
    auto& out = name[0] == 's' ? mids : filenames;
    const auto it = param.IsObject() ? param.FindMember(name) : param.MemberEnd();
    if (!param.IsObject() || it == param.MemberEnd() || !it->value.IsArray()) continue;
    // Non-string items are kept as empty strings so that positions in the two arrays stay aligned.
    for (const auto& item : it->value.GetArray())
      out.push_back(item.IsString() ? item.GetString() : "");
  }
  json.member("code", 0).key("data").begin_object();
  json.key("sip").begin_array().value(options.media_base + "/").end_array();
  json.member("expiration", 80400).key("midurlinfo").begin_array();
  // Writes one entry per songmid, in request order; extra filenames are ignored.
  for (std::size_t i = 0; i < mids.size(); ++i) {
    // When no filename is given, the default "C400<mid>.m4a" is used. Its prefix matches none of
    // media_file_name's, so that entry is always refused.
    const std::string filename = i < filenames.size() ? filenames[i] : "C400" + mids[i] + ".m4a";
    const Song* song = Catalogue::instance().find_by_mid(mids[i]);
    // A key needs a signed caller, a known song that isn't paid-only, and an offered file. A
    // refused entry gets an empty purl and vkey and result 104003.
    const bool given = caller.signed_with_key && song != nullptr && !song->paid_only &&
                       offers_file(*song, filename);
    const std::string vkey = given ? random_hex_upper(112) : std::string();
    const std::string purl = given ? filename + "?guid=" + guid + "&vkey=" + vkey +
                                         "&uin=" + caller.uin + "&fromtag=120032"
                                   : std::string();
    json.begin_object()
        .member("songmid", mids[i])
        .member("filename", filename)
        .member("purl", purl)
        .member("vkey", vkey)
        .member("result", given ? 0 : kNoRights)
        .end_object();
  }
  json.end_array().end_object();
}

void write_search(JsonWriter& json, const rapidjson::Value& param) {
  const std::string query = text_member(param, "query");
  // The page is at least 1 and per_page is 1..100; both take their defaults when missing or not an
  // integer.
  const long long page = std::clamp<long long>(number_member(param, "page_num", 1), 1, 1000000);
  const long long per_page =
      std::clamp<long long>(number_member(param, "num_per_page", 10), 1, 100);
  const auto found = Catalogue::instance().search(query);
  const auto total = static_cast<long long>(found.size());
  // Takes a slice of the results. With 25 found, page 3 and 10 per page, it gives 20..25, five
  // songs. Page 4 gives first = last = 25, an empty list, while estimate_sum still says 25.
  const long long first = std::min(total, (page - 1) * per_page);
  const long long last = std::min(total, first + per_page);
  json.member("code", 0).key("data").begin_object();
  json.key("meta")
      .begin_object()
      .member("curpage", static_cast<std::int64_t>(page))
      .member("estimate_sum", static_cast<std::int64_t>(total))
      .member("query", query)
      .end_object();
  json.key("body").begin_object().key("song").begin_object().key("list").begin_array();
  for (long long i = first; i < last; ++i) {
    const Song& song = *found[static_cast<std::size_t>(i)];
    json.begin_object().member("id", song.id).member("mid", song.mid);
    json.member("title", song.title).member("name", song.title);
    json.key("singer").begin_array();
    for (const Named& singer : song.singers)
      json.begin_object().member("name", singer.name).member("mid", singer.mid).end_object();
    json.end_array();
    json.key("album")
        .begin_object()
        .member("name", song.album.name)
        .member("mid", song.album.mid)
        .end_object();
    // Sizes are 0 for the qualities the song doesn't offer.
    json.key("file")
        .begin_object()
        .member("media_mid", song.media_mid)
        .member("size_128mp3", song.size(Quality::mp3_128))
        .member("size_320mp3", song.size(Quality::mp3_320))
        .member("size_ape", song.size(Quality::ape))
        .member("size_flac", song.size(Quality::flac))
        .end_object();
    json.member("interval", song.interval).end_object();
  }
  json.end_array().end_object().end_object().end_object();
}

void gateway(const httplib::Request& req, httplib::Response& res, const GatewayOptions& options) {
  rapidjson::Document body;
  body.Parse(req.body.data(), req.body.size());
  JsonWriter json;
  // An unparsable or non-object body gets a single top-level error and no per-request answers.
  if (body.HasParseError() || !body.IsObject()) {
    json.begin_object().member("code", 500001).member("msg", "bad request").end_object();
    res.set_content(json.text(), kJsonType);
    return;
  }
  const auto comm = body.FindMember("comm");
  static const rapidjson::Value no_comm(rapidjson::kObjectType);
  // Without comm an empty object is used, so the caller is unsigned and has no uin.
  const rapidjson::Value& comm_value = comm != body.MemberEnd() ? comm->value : no_comm;
  const Caller caller = caller_of(req, comm_value);
  const auto cookies = request_cookies(req);

  json.begin_object().member("code", 0).member("ts", static_cast<std::int64_t>(std::time(nullptr)));
  // Each member except comm gets an answer object under the same name, in body order.
  for (const auto& request : body.GetObject()) {
    const std::string name = request.name.GetString();
    if (name == "comm") continue;
    json.key(name).begin_object();
    const std::string module = text_member(request.value, "module");
    const std::string method = text_member(request.value, "method");
    // When the request is not an object, param is never dereferenced, and p falls back to the
    // empty no_param.
    const auto param =
        request.value.IsObject() ? request.value.FindMember("param") : body.MemberEnd();
    static const rapidjson::Value no_param(rapidjson::kObjectType);
    const rapidjson::Value& p =
        request.value.IsObject() && param != request.value.MemberEnd() ? param->value : no_param;
    // Login and key requests are answered before the expiry check. So an expired key still gets a
    // login answer and a refused key list, while search and unknown requests get 1000.
    if (write_login_request(json, module, method, comm_value, p, cookies)) {
      // the login requests: answered from the login registry
    } else if (module == "music.vkey.GetVkey" && method == "UrlGetVkey") {
      // An aged key is answered like a paid song: no key, 104003.
      write_keys(json, p, caller, options);
    } else if (caller.expired_key) {
      json.member("code", 1000);
    } else if (module == "music.search.SearchCgiService" && method == "DoSearchForQQMusicDesktop") {
      write_search(json, p);
    } else {
      json.member("code", 500001);
    }
    json.end_object();
  }
  json.end_object();
  res.set_content(json.text(), kJsonType);
}

}  // namespace

// Gives the token that g_tk must equal for this key.
long long gateway_token(const std::string& key) {
  return login_hash33(key, 5381);
}

void add_gateway_routes(httplib::Server& server, const GatewayOptions& options) {
  // options is captured by copy, so the handler keeps its own copy after the caller's object is
  // gone.
  server.Post(R"(/cgi-bin/musicu\.fcg)",
              [options](const httplib::Request& req, httplib::Response& res) {
                gateway(req, res, options);
              });
}

}  // namespace zarvex::standin
