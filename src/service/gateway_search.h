#pragma once
// Today's other way into the catalogue: the gateway's song search (40 songs a page), read
// into the same song records as the older search.

#include <string>
#include <string_view>
#include <vector>

#include "json/json_document.h"
#include "service/endpoints.h"
#include "service/service_outcome.h"
#include "service/song_row.h"

namespace zarvex {

// The request's "param" for a keyword (GBK).
std::string gateway_search_param(std::string_view keyword);

// Appends one record per song of an answer already parsed into `answer`; false when the
// answer is not a search answer.
bool read_gateway_search(const JsonDocument& answer, std::vector<SongRow>& rows);

// One gateway search for `keyword` (GBK), asked without an account. True when the answer is a
// search answer (which may hold no song).
bool gateway_search_songs(std::string_view keyword, const Endpoints& endpoints,
                          std::vector<SongRow>& rows, ServiceOutcome* outcome = nullptr);

}  // namespace zarvex
