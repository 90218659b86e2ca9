#pragma once
// What every request of the transport needs to know besides its address.

#include <string>

namespace zarvex {

struct HttpOptions {
  // An extra PEM bundle of trusted certificate authorities (UTF-8 path), trusted beside the
  // system store; empty for the system store alone.
  std::string ca_file;
  // Every request to the service ends within this time, however slowly its answer trickles
  // in (a stall guard alone lets a byte a second through).
  long deadline_ms = 30000;
};

}  // namespace zarvex
