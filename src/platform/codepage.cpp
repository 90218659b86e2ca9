#include "platform/codepage.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

namespace zarvex {
namespace {

// The program's text: GB18030, which holds every GBK character with GBK's bytes.
constexpr const char* kProgramText = "GB18030";
constexpr const char* kUtf8 = "UTF-8";

// Bytes an undecodable sequence at the start of `rest` takes, so that one "?" stands for it.
std::size_t undecodable_size(std::string_view rest, bool from_utf8) {
  if (!from_utf8) return gbk_char_size(rest, 0);
  // A well-formed UTF-8 character that the target lacks goes whole; else only its first byte.
  const auto lead = static_cast<unsigned char>(rest[0]);
  const std::size_t want = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  std::size_t i = 1;
  while (i < want && i < rest.size() && (static_cast<unsigned char>(rest[i]) & 0xC0) == 0x80)
    ++i;
  return (i == want && lead >= 0xC2) ? want : 1;
}

// Converts with iconv, replacing each undecodable input sequence and each unrepresentable
// character by "?" so the whole input is always converted.
std::string convert(std::string_view in, const char* to, const char* from) {
  std::string out;
  if (in.empty()) return out;
  iconv_t cd = ::iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
  const bool from_utf8 = std::string_view(from) == kUtf8;
  out.reserve(in.size() * 2);
  char* src = const_cast<char*>(in.data());
  size_t src_left = in.size();
  char buffer[4096];
  while (src_left > 0) {
    char* dst = buffer;
    size_t dst_left = sizeof buffer;
    size_t rc = ::iconv(cd, &src, &src_left, &dst, &dst_left);
    out.append(buffer, sizeof buffer - dst_left);
    if (rc != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    size_t skip = src_left;  // EINVAL: an incomplete sequence at the end
    if (errno == EILSEQ) {
      if (!from_utf8 && static_cast<unsigned char>(*src) == 0x80) {
        // Code page 936's one-byte euro sign, which GB18030 writes as A2 E3: texts saved by
        // earlier versions (a record's file name) keep their meaning.
        out.append("\xE2\x82\xAC");
        ++src;
        --src_left;
        continue;
      }
      skip = std::min(undecodable_size(std::string_view(src, src_left), from_utf8), src_left);
    }
    out.push_back('?');
    src += skip;
    src_left -= skip;
  }
  ::iconv_close(cd);
  return out;
}

}  // namespace

std::string gbk_from_utf8(std::string_view utf8) {
  return convert(utf8, kProgramText, kUtf8);
}
std::string utf8_from_gbk(std::string_view gbk) {
  return convert(gbk, kUtf8, kProgramText);
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;   // overlong
      if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;   // overlong
      if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
    } else {
      return false;
    }
    if (i + length > bytes.size()) return false;
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    if (second < low || second > high) return false;
    for (std::size_t k = 2; k < length; ++k)
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

}  // namespace zarvex
