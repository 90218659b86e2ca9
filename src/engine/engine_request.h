#pragma once
// What every request of the download engine carries: the engine's header lines (plus a Range
// line for a block) and the engine's fields of the transport's transfer set-up, shared by the
// size request and the block workers; and the comparison their answers' header names and
// values are read with.

#include <string>
#include <string_view>
#include <vector>

#include "net/transfer_setup.h"

namespace zarvex {

// The engine's header lines, with `range_line` appended when it is not empty.
std::vector<std::string> engine_header_lines(const std::string& range_line);

// The set-up of an engine request for `url` with the header list `headers` (owned by the
// caller): redirects (at most 5, http and https), a 15 s connect time-out, and a minute
// without a byte gives the connection up.
TransferSetup engine_transfer(const std::string& url, curl_slist* headers);

// True when a and b are the same text without regard to ASCII case.
bool equals_ignoring_case(std::string_view a, std::string_view b);

// A header value or part of one without the blanks and tabs before it and the blanks, tabs and
// line ends after it.
std::string_view trim_header_text(std::string_view s);

}  // namespace zarvex
