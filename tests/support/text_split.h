#pragma once
// Cuts a command's output into lines and a line into its cells.

#include <sstream>
#include <string>
#include <vector>

namespace zarvex::test {

inline std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator))
    parts.push_back(part);
  return parts;
}

}  // namespace zarvex::test
