#pragma once
// Where the program keeps its files. Portable: everything in the program folder, the settings
// in its data/ folder and songs in its downsong/ folder, as the program has always done; used
// when the user names the folder (--home) or the program's own folder holds a data/ folder.
// Installed: the user's own folders, as the desktop's conventions name them (XDG base
// directories and the user's music folder), so a program in a read-only folder still saves.
// All paths are UTF-8, without a trailing "/".

#include <string>

namespace zarvex {

struct Places {
  std::string settings_file;    // musicsetting.ini
  std::string login_folder;     // the remembered login and the login browser's profile
  std::string download_folder;  // the default download folder
  // Where a relative path in the settings file (the extra certificate bundle) starts.
  std::string base_folder;
  bool portable = true;
};

// The places of a program folder in portable mode.
Places portable_places(const std::string& program_folder);

// What the installed places are worked out from: $HOME, $XDG_CONFIG_HOME, $XDG_DATA_HOME and
// the user's music folder as `xdg-user-dir MUSIC` names it (empty when unknown).
struct PlaceEnvironment {
  std::string home;
  std::string config_home;
  std::string data_home;
  std::string music_folder;
};

// Settings in config_home/zarvex (default ~/.config), login data in data_home/zarvex (default
// ~/.local/share), songs in the music folder + "/Zarvex" (default ~/Music). A relative
// XDG folder is ignored, as the convention asks; a music folder equal to the home folder is
// what xdg-user-dir answers when none is set, and stands for none.
Places installed_places(const PlaceEnvironment& environment);

// The environment of this process (runs xdg-user-dir when it is on the PATH).
PlaceEnvironment current_place_environment();

// The places of this run: portable in `home_option` when it is not empty, portable in the
// program's own folder when that holds a data/ folder, installed otherwise.
Places find_places(const std::string& home_option);

// Creates the folder (and its parents) readable by the user alone, for files holding cookies.
bool create_private_folder(const std::string& folder);

}  // namespace zarvex
