/*
 * Converts GBK text to UTF-8 and replaces control characters one by one before the text reaches
 * the terminal. The two public calls differ only in whether tab, line feed and carriage return are
 * kept or become blanks.
 */
#include "terminal_text.h"

#include "platform/codepage.h"
#include "text/text_gbk.h"

namespace zarvex::cli {
namespace {

std::string shown(std::string_view gbk, bool keep_layout) {
  const std::string utf8 = utf8_from_gbk(gbk);
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    if (c == '\t' || c == '\n' || c == '\r') {
      out += keep_layout ? c : ' ';
    } else if (is_ascii_control(c)) {
      out += '?';
    } else if (c == '\xC2' && i + 1 < utf8.size() &&
               static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
      out += '?';  // a C1 control: some terminals take U+009B for the escape sequence's start
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string terminal_text(std::string_view gbk) {
  return shown(gbk, true);
}

std::string terminal_field(std::string_view gbk) {
  return shown(gbk, false);
}

}  // namespace zarvex::cli
