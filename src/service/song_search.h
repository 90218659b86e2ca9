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
// the answer could be parsed (an empty answer is an empty, parsed document).
bool search_songs(std::string_view keyword, const Endpoints& endpoints, std::vector<SongRow>& rows,
                  HttpOutcome* outcome = nullptr);

// The user asks for a search: refuses with a message when not signed in; otherwise tells the
// listener the search started (the front end disables its search control) and shows the
// progress text. True when the worker is to start.
bool begin_search(bool logged_in, SongListListener& listener, Ui& ui);

// The search worker: searches, hands the listed songs to the listener when the answer parsed,
// shows the final status text and tells the listener the search ended. Runs on its own thread
// in the desktop program and directly in the terminal client.
ServiceOutcome search_worker(const std::string& keyword, const Endpoints& endpoints,
                             SongListListener& listener, Ui& ui);

}  // namespace zarvex
