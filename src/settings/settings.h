#pragma once
// The user's settings: the record, its INI file (musicsetting.ini where the places put it,
// section "musicset"; written in UTF-8, a GBK file of an earlier version still read), loading
// with defaults, and applying what the settings window or a caller hands in.

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/places.h"
#include "platform/ui_port.h"

namespace zarvex {

struct Settings {
  std::string setdir;         // download folder (GBK); never empty after a load
  std::int32_t downth = 0;    // connections per download task
  std::int32_t nametype = 0;  // naming rule 1..5; other values name files by extension alone
  std::string customname;     // pattern of rule 5 (GBK)
  bool downlrc = false;       // save lyrics beside songs
  std::int32_t downnum = 0;   // tasks that may download at the same time
  std::string lrccode;        // the code of ".lrc" files: "utf-8" (the default) or "gbk"
  bool tags = true;           // write title, singer, album, cover and lyrics into finished songs
};

// The settings file of a program folder in portable mode (UTF-8 path).

std::string settings_file_path(const std::string& program_folder);

// A setting's integer: full-width characters first become half-width, then leading blanks, an
// optional sign and the leading digits are taken (0 without digits). Values beyond the 32-bit
// range stop at its ends.
std::int32_t setting_integer(std::string_view gbk_text);

// Why `gbk_text` cannot be stored as the setting `key` (a message for the user, GBK), or "" when
// it can. Counts that would break downloads are refused: "downth" (connections per task) must be
// 1..32 and "downnum" (tasks at once) 1..20, written in digits only (half- or full-width, blanks
// around them allowed). Every other key takes any text. The settings window, zarvex-cli and the
// loading of the file all ask here.
std::string setting_problem(std::string_view key, std::string_view gbk_text);

// What the settings window (or a caller) applies: the four texts as typed (GBK), the number of
// the checked naming rule (0 when none is checked) and the lyrics box.
struct SettingsInput {
  std::string folder;
  std::string simultaneous_tasks;
  std::string connections;
  std::string custom_pattern;
  int checked_rule = 0;
  bool lyrics = false;
  bool tags = true;
};

struct ApplyOutcome {
  bool saved = false;
  // A count was refused (the user was told why); nothing was written.
  bool refused = false;
  // The text the custom pattern box should show afterwards (replaced when the user declined
  // to keep a pattern without the song name).
  std::string custom_pattern;
  // The folder actually stored (an empty box stands for the default download folder).
  std::string folder;
};

class SettingsStore {
 public:
  // `program_folder` is a UTF-8 path without trailing "/": the portable places in it.
  explicit SettingsStore(const std::string& program_folder);
  explicit SettingsStore(Places places);

  // Reads the file into the record (defaults for what is missing, and for a count that
  // setting_problem refuses) and makes sure the default download folder exists.
  void load_settings();
  // The keys whose stored text the last load refused and replaced by the default.
  std::vector<std::string> defaulted_keys() const;
  std::string read_setting(std::string_view key, std::string_view default_value) const;
  bool write_setting(std::string_view key, std::string_view value) const;
  // Refuses (with a message, writing nothing) a count that setting_problem refuses. Otherwise
  // writes, in one locked step, only the settings that differ from the record of the last load,
  // so a setting another program saved meanwhile is not put back to what this one had read.
  ApplyOutcome apply_settings(const SettingsInput& input, Ui& ui);

  // A consistent copy of the record; safe from any thread while another loads.
  Settings snapshot() const;

  const Places& places() const { return places_; }
  const std::string& file_path() const { return places_.settings_file; }
  // The places' download folder (program folder + "/downsong" when portable), GBK.
  std::string default_download_folder() const;

 private:
  const Places places_;
  mutable std::mutex mutex_;
  Settings record_;
  bool loaded_ = false;
  std::vector<std::string> defaulted_;
};

}  // namespace zarvex
