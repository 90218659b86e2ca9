#include "json/json_string_decode.h"

#include <cstdint>

#include "json/json_gbk.h"
#include "platform/codepage.h"

namespace zarvex {
namespace {

int hex_value(char byte) {
  if (byte >= '0' && byte <= '9') return byte - '0';
  if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
  if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
  return -1;
}

// The four hexadecimal digits of a \u escape at `at` ("\uXXXX"), or -1.
int32_t escaped_unit(std::string_view value, std::size_t at) {
  if (at + 6 > value.size() || value[at] != '\\' || value[at + 1] != 'u') return -1;
  int32_t unit = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    const int digit = hex_value(value[at + 2 + k]);
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

// One character (a code point) as GBK bytes (GB18030: four bytes for one GBK lacks).
void append_code_point(uint32_t code, std::string& out) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));  // ASCII, the zero unit included
    return;
  }
  char utf8[4];
  std::size_t length;
  if (code < 0x800) {
    utf8[0] = static_cast<char>(0xC0 | (code >> 6));
    length = 2;
  } else if (code < 0x10000) {
    utf8[0] = static_cast<char>(0xE0 | (code >> 12));
    length = 3;
  } else {
    utf8[0] = static_cast<char>(0xF0 | (code >> 18));
    length = 4;
  }
  for (std::size_t k = 1; k < length; ++k)
    utf8[k] = static_cast<char>(0x80 | ((code >> (6 * (length - 1 - k))) & 0x3F));
  out += gbk_from_utf8(std::string_view(utf8, length));
}

}  // namespace

std::string decode_json_string(std::string_view value) {
  if (value.find('\\') == std::string_view::npos) return std::string(value);
  std::string out;
  out.reserve(value.size());
  std::size_t i = 0;
  while (i < value.size()) {
    const auto byte = static_cast<uint8_t>(value[i]);
    if (is_four_byte_char(value, i)) {
      out.append(value.substr(i, 4));
      i += 4;
      continue;
    }
    if (is_gbk_lead_byte(byte) && i + 1 < value.size() &&
        is_gbk_trail_byte(static_cast<uint8_t>(value[i + 1]))) {
      out.append(value.substr(i, 2));  // a double-byte character, whatever its second byte
      i += 2;
      continue;
    }
    if (byte != '\\') {
      out.push_back(value[i++]);
      continue;
    }
    if (i + 1 == value.size()) break;  // a lone backslash at the end
    const char escape = value[i + 1];
    switch (escape) {
      case '"':
      case '/':
      case '\\':
        out.push_back(escape);
        i += 2;
        break;
      case 'b':
        out.push_back('\x08');
        i += 2;
        break;
      case 'f':
        out.push_back('\x0C');
        i += 2;
        break;
      case 'n':
        out.push_back('\n');
        i += 2;
        break;
      case 'r':
        out.push_back('\r');
        i += 2;
        break;
      case 't':
        out.push_back('\t');
        i += 2;
        break;
      case 'u': {
        if (i + 6 > value.size()) return out;  // cut short by the end
        const int32_t unit = escaped_unit(value, i);
        if (unit < 0) {
          out.append("\\u");
          i += 2;
          break;
        }
        i += 6;
        if (unit < 0xD800 || unit > 0xDFFF) {
          append_code_point(static_cast<uint32_t>(unit), out);
          break;
        }
        // A character past U+FFFF comes as a pair of escapes; half a pair is no character.
        const int32_t low = unit <= 0xDBFF ? escaped_unit(value, i) : -1;
        if (low >= 0xDC00 && low <= 0xDFFF) {
          append_code_point(0x10000 + ((static_cast<uint32_t>(unit) - 0xD800) << 10) +
                                (static_cast<uint32_t>(low) - 0xDC00),
                            out);
          i += 6;
        } else {
          out.push_back('?');
        }
        break;
      }
      default:
        out.push_back('\\');
        out.push_back(escape);
        i += 2;
        // An escaped first byte of a character still takes its second byte with it.
        if (is_gbk_lead_byte(static_cast<uint8_t>(escape)) && i < value.size() &&
            is_gbk_trail_byte(static_cast<uint8_t>(value[i]))) {
          out.push_back(value[i++]);
        }
        break;
    }
  }
  return out;
}

}  // namespace zarvex
