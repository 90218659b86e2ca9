#pragma once
// What the terminal is given of the program's texts (GBK): UTF-8 with every character of the
// names, and no control character of a service's or a file's text, which could move the cursor,
// clear the screen or start an escape sequence: each shows as "?".

#include <string>
#include <string_view>

namespace zarvex::cli {

// A text of its own lines (a message, lyrics): line feeds, carriage returns and tabs stay; any
// other control character (C0, DEL and the C1 controls U+0080-U+009F) becomes "?".
std::string terminal_text(std::string_view gbk);

// One field of a tab-separated line (a song's title, a file name): as terminal_text, and a tab or
// line break becomes a blank, so the field never shifts the columns of a line.
std::string terminal_field(std::string_view gbk);

}  // namespace zarvex::cli
