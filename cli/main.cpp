// zarvex-cli: the system's routines for a terminal.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "command.h"
#include "platform/places.h"
#include "update/update_notice.h"

namespace zarvex::cli {

// This is a function-local static, so Registrar objects in other files, built during static
// initialisation in any order, always push into a vector that already exists.
std::vector<Command>& commands() {
  static std::vector<Command> all;
  return all;
}

namespace {

constexpr const char* kOptions = "[--home DIR] [--cookie TEXT]";

void print_help(std::FILE* out) {
  std::fprintf(out,
               "usage: zarvex-cli %s COMMAND [ARGS]\n"
               "       zarvex-cli COMMAND --help | --help | --version\n\n"
               "  --home DIR     a program folder of its own: settings in\n"
               "                 DIR/data/musicsetting.ini, songs in DIR/downsong\n"
               "                 (without it: ~/.config/zarvex/musicsetting.ini, or\n"
               "                 $XDG_CONFIG_HOME/zarvex, and songs in ~/Music/Zarvex)\n"
               "  --cookie TEXT  login cookie text for this run (as the sign-in page leaves\n"
               "                 it); without it, the login kept by zarvex-cli login and\n"
               "                 the desktop program (renewed when its key ages)\n\n"
               "commands:\n",
               kOptions);
  // The list is sorted on a copy, which leaves the registration order in commands() untouched,
  // since that order is not fixed across files.
  auto sorted = commands();
  std::sort(sorted.begin(), sorted.end(),
            [](const Command& a, const Command& b) { return a.name < b.name; });
  for (const auto& c : sorted) {
    std::string head = c.name + (c.usage.empty() ? "" : " " + c.usage);
    std::fprintf(out, "  %-44s %s\n", head.c_str(), c.summary.c_str());
  }
}

void print_command_help(const Command& command) {
  std::printf("usage: zarvex-cli %s %s%s%s\n\n  %s\n", kOptions, command.name.c_str(),
              command.usage.empty() ? "" : " ", command.usage.c_str(), command.summary.c_str());
}

}  // namespace
}  // namespace zarvex::cli

int main(int argc, char** argv) {
  using namespace zarvex::cli;
  Context context;
  std::string home;  // the program folder --home names; empty without it (UTF-8)
  std::vector<std::string> words(argv + 1, argv + argc);
  std::size_t i = 0;
  // Options are read in order until the first word not starting with '-', which leaves i on the
  // command name; --help and --version end the run at once, even after other options.
  for (; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w == "--help" || w == "-h") {
      print_help(stdout);
      return 0;
    }
    if (w == "--version") {
      std::printf("zarvex-cli %.*s\n", static_cast<int>(zarvex::program_version.size()),
                  zarvex::program_version.data());
      return 0;
    }
    if (w == "--home" || w == "--cookie") {
      if (i + 1 >= words.size()) {
        std::fprintf(stderr, "zarvex-cli: %s needs a value\n", w.c_str());
        return 2;
      }
      (w == "--home" ? home : context.cookie) = words[++i];
      continue;
    }
    // An empty word is not an option, so it becomes the command name.
    if (!w.empty() && w[0] == '-') {
      std::fprintf(stderr, "zarvex-cli: unknown option %s (see --help)\n", w.c_str());
      return 2;
    }
    break;
  }
  // With no command word, the help goes to stderr with exit 2, unlike an explicit --help.
  if (i >= words.size()) {
    print_help(stderr);
    return 2;
  }
  const std::string name = words[i];
  std::vector<std::string> args(words.begin() + static_cast<std::ptrdiff_t>(i) + 1, words.end());
  for (const auto& c : commands()) {
    if (c.name != name) continue;
    // A first argument of --help or -h shows the command's usage; anywhere later, it is passed on
    // to the command.
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
      print_command_help(c);
      return 0;
    }
    // Places are looked up only once a command matches, so help and unknown commands skip that
    // lookup.
    context.places = zarvex::find_places(home);
    return c.run(context, args);
  }
  std::fprintf(stderr, "zarvex-cli: unknown command '%s' (see --help)\n", name.c_str());
  return 2;
}
