#pragma once
// The stand-in's hashes: everything it makes up (catalogue, media bytes, pictures) is derived
// from names through these, so it comes out the same in every run.

#include <cstdint>
#include <string_view>

namespace zarvex::standin {

// splitmix64's finaliser: cheap, and every word differs from its neighbours.
inline std::uint64_t mix(std::uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// 32-bit FNV-1a of a text.
inline std::uint32_t fnv1a32(std::string_view text) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : text) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

}  // namespace zarvex::standin
