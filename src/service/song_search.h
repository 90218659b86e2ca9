#pragma once
// Song search: the first 40 matches of a keyword, handed to the front end that asked.

#include <string>
#include <string_view>
#include <vector>

#include "net/http.h"
#include "platform/ui_port.h"
#include "service/endpoints.h"
#include "service/service_outcome.h"
#include "service/song_row.h"

namespace zarvex {

std::string search_address(std::string_view keyword, const Endpoints& endpoints);

// One search for `keyword` (GBK); appends one row per match, in the answer's order. True when
// the answer is a search answer: it parses and holds the song list (which may be empty).
bool search_songs(std::string_view keyword, const Endpoints& endpoints, std::vector<SongRow>& rows,
                  HttpOutcome* outcome = nullptr);

// The user asks for a search: refuses with a message when not signed in; otherwise tells the
// listener the search started (the front end disables its search control) and shows the
// progress text. True when the worker is to start.
bool begin_search(bool logged_in, SongListListener& listener, Ui& ui);

// The search worker: searches; when that answer is no search answer or holds no song, searches
// once more through the gateway (today the older search is empty on some days). Hands the
// listed songs to the listener when either gave a search answer and shows "搜索完毕"; else
// shows "搜索失败" with the reason and hands nothing over. Tells the listener the search ended.
// Runs on its own thread in the desktop program and directly in the terminal client.
ServiceOutcome search_worker(const std::string& keyword, const Endpoints& endpoints,
                             SongListListener& listener, Ui& ui);

}  // namespace zarvex
