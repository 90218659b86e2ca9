#pragma once
// How a block worker reads the Content-Range of a 206 answer: "bytes first-last/length", the
// length "*" when the server does not know it. Pure; any thread.

#include <cstdint>
#include <string_view>

namespace zarvex {

// True when `value` is such a range (unit without regard to case, blanks and tabs around the
// parts, numbers decimal and not negative); then `first` and `last` hold the byte positions and
// `length` the whole size, -1 for "*". On false the outputs may hold partial values.
bool parse_content_range(std::string_view value, std::int64_t& first, std::int64_t& last,
                         std::int64_t& length);

}  // namespace zarvex
