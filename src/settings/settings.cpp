#include "settings/settings.h"

#include <filesystem>
#include <limits>
#include <system_error>

#include "platform/codepage.h"
#include "settings/ini_file.h"
#include "text/text_gbk.h"

namespace zarvex {
namespace {

constexpr std::string_view kSection = "musicset";

const std::string& song_name_placeholder() {
  static const std::string text = gbk_from_utf8("%歌曲名%");
  return text;
}

// GBK full-width forms: A3A1..A3FE stand for ASCII 0x21..0x7E, A1A1 for the blank. Only whole
// characters are read, so the bytes of a four-byte one are never taken for such a form.
std::string half_width(std::string_view gbk) {
  std::string out;
  out.reserve(gbk.size());
  for (std::size_t i = 0; i < gbk.size();) {
    const std::size_t size = gbk_char_size(gbk, i);
    const auto c = static_cast<unsigned char>(gbk[i]);
    const auto t = size == 2 ? static_cast<unsigned char>(gbk[i + 1]) : 0;
    if (size == 2 && c == 0xA3 && t >= 0xA1 && t <= 0xFE) {
      out += static_cast<char>(t - 0xA1 + 0x21);
    } else if (size == 2 && c == 0xA1 && t == 0xA1) {
      out += ' ';
    } else {
      out += gbk.substr(i, size);
    }
    i += size;
  }
  return out;
}

bool is_blank_text(std::string_view s) {
  return s.find_first_not_of(" \t") == std::string_view::npos;
}

// "gbk" in any letter case keeps the old form; every other value is the default.
std::string lrc_code_of(std::string_view text) {
  return ascii_lower(text) == "gbk" ? "gbk" : "utf-8";
}

}  // namespace

std::string settings_file_path(const std::string& program_folder) {
  return portable_places(program_folder).settings_file;
}

std::int32_t setting_integer(std::string_view gbk_text) {
  const std::string s = half_width(gbk_text);
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n'))
    ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  std::int64_t value = 0;
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    value = value * 10 + (s[i] - '0');
    if (value > kLimit) value = kLimit;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<std::int32_t>::max())
    value = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(value);
}

std::string setting_problem(std::string_view key, std::string_view gbk_text) {
  struct Count {
    std::string_view key;
    int low, high;
    const char* problem;
  };
  static const Count counts[] = {
      {"downth", 1, 32, "下载线程数量必须是1到32之间的整数"},
      {"downnum", 1, 20, "允许同时下载任务必须是1到20之间的整数"},
  };
  for (const Count& count : counts) {
    if (key != count.key) continue;
    const std::string text = half_width(gbk_text);
    const std::size_t first = text.find_first_not_of(" \t");
    const std::size_t last = text.find_last_not_of(" \t");
    const bool digits =
        first != std::string::npos &&
        text.substr(first, last + 1 - first).find_first_not_of("0123456789") == std::string::npos;
    const std::int32_t value = digits ? setting_integer(text) : 0;
    if (digits && value >= count.low && value <= count.high) return {};
    return gbk_from_utf8(count.problem);
  }
  return {};
}

SettingsStore::SettingsStore(const std::string& program_folder)
    : SettingsStore(portable_places(program_folder)) {}

SettingsStore::SettingsStore(Places places) : places_(std::move(places)) {}

std::string SettingsStore::default_download_folder() const {
  return gbk_from_utf8(places_.download_folder);
}

// The file holds UTF-8; the record and the callers hold GBK.
std::string SettingsStore::read_setting(std::string_view key,
                                        std::string_view default_value) const {
  return gbk_from_utf8(
      read_ini_value(file_path(), kSection, key, utf8_from_gbk(default_value), IniTextForm::utf8));
}

bool SettingsStore::write_setting(std::string_view key, std::string_view value) const {
  return write_ini_value(file_path(), kSection, key, utf8_from_gbk(value), IniTextForm::utf8);
}

void SettingsStore::load_settings() {
  // One read of the file for all keys.
  const IniEntries section = read_ini_section(file_path(), kSection, IniTextForm::utf8);
  const auto setting = [&](std::string_view key, std::string_view default_value) {
    return gbk_from_utf8(ini_entry_value(section, key, utf8_from_gbk(default_value)));
  };
  Settings next;
  const std::string default_folder = default_download_folder();
  next.setdir = setting("setdir", default_folder);
  // An empty folder would put songs at the file-system root; it stands for the default.
  if (is_blank_text(next.setdir)) next.setdir = default_folder;

  // The default folder exists after every load, whatever setdir names.
  std::error_code ec;
  std::filesystem::create_directories(places_.download_folder, ec);

  // A count that would break downloads (none at once, thousands of connections) reads as the
  // default; the caller may tell the user which.
  std::vector<std::string> defaulted;
  const auto count = [&](const char* key) {
    std::string text = setting(key, "3");
    if (setting_problem(key, text).empty()) return setting_integer(text);
    defaulted.emplace_back(key);
    return std::int32_t{3};
  };
  next.downth = count("downth");
  next.downnum = count("downnum");
  next.customname = setting("customname", "");
  next.downlrc = setting("downlrc", "1") == "1";
  next.tags = setting("tags", "1") != "0";
  next.nametype = setting_integer(setting("nametype", "2"));
  next.lrccode = lrc_code_of(setting("lrccode", "utf-8"));

  std::lock_guard lock(mutex_);
  record_ = std::move(next);
  defaulted_ = std::move(defaulted);
  loaded_ = true;
}

std::vector<std::string> SettingsStore::defaulted_keys() const {
  std::lock_guard lock(mutex_);
  return defaulted_;
}

Settings SettingsStore::snapshot() const {
  std::lock_guard lock(mutex_);
  return record_;
}

ApplyOutcome SettingsStore::apply_settings(const SettingsInput& input, Ui& ui) {
  static const std::string question = gbk_from_utf8(
      "你没有设置%歌曲名%变量，这样做可能下载多首歌曲，都是同一个文件名，确定继续吗？");
  static const std::string fallback_pattern = gbk_from_utf8("%歌曲名%-%歌手%");

  ApplyOutcome outcome;
  outcome.custom_pattern = input.custom_pattern;
  if (input.checked_rule == 5 &&
      input.custom_pattern.find(song_name_placeholder()) == std::string::npos) {
    if (!ui.ask_yes_no(question)) {
      outcome.custom_pattern = fallback_pattern;
      return outcome;
    }
  }

  for (const auto& [key, text] :
       {std::pair{"downth", &input.connections}, std::pair{"downnum", &input.simultaneous_tasks}}) {
    const std::string problem = setting_problem(key, *text);
    if (!problem.empty()) {
      ui.message(problem, {}, MessageIcon::warning);
      outcome.refused = true;
      return outcome;
    }
  }

  // An empty box stands for the default download folder, which every load creates; storing
  // it by name keeps songs out of the file-system root and shows the user where they go.
  outcome.folder = is_blank_text(input.folder) ? default_download_folder() : input.folder;

  const int rule = (input.checked_rule >= 1 && input.checked_rule <= 5) ? input.checked_rule : 0;
  const IniEntries wanted = {
      {"setdir", outcome.folder},         {"downnum", input.simultaneous_tasks},
      {"downth", input.connections},      {"customname", input.custom_pattern},
      {"nametype", std::to_string(rule)}, {"downlrc", input.lyrics ? "1" : "0"},
      {"tags", input.tags ? "1" : "0"},
  };
  // What the user saw: a box left as it was shown writes nothing, so another program's save of
  // that setting since the last load stays.
  IniEntries changed;
  {
    std::lock_guard lock(mutex_);
    const Settings& seen = record_;
    const IniEntries shown = {
        {"setdir", seen.setdir},
        {"downnum", std::to_string(seen.downnum)},
        {"downth", std::to_string(seen.downth)},
        {"customname", seen.customname},
        {"nametype", std::to_string(seen.nametype)},
        {"downlrc", seen.downlrc ? "1" : "0"},
        {"tags", seen.tags ? "1" : "0"},
    };
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      if (!loaded_ || wanted[i].second != shown[i].second) changed.push_back(wanted[i]);
    }
  }
  for (auto& entry : changed)
    entry.second = utf8_from_gbk(entry.second);
  const bool ok = write_ini_values(file_path(), kSection, changed, IniTextForm::utf8);
  outcome.saved = ok;
  // The file may lie in a folder the user cannot write; say so rather than seem to have saved.
  if (!ok) ui.message(gbk_from_utf8("保存设置失败"), {}, MessageIcon::warning);
  load_settings();
  return outcome;
}

}  // namespace zarvex
