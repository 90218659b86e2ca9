#pragma once
// The cookies a request to the stand-in carries, for the routes that check who asks.

#include <map>
#include <string>

namespace httplib {
struct Request;
}

namespace zarvex::standin {

// The cookies of a request's Cookie header, by name (the first of a name wins).
std::map<std::string, std::string> request_cookies(const httplib::Request& req);

}  // namespace zarvex::standin
