/*
 * Maps the four download qualities to their numbers, user words and address and file parts, and
 * checks a song row's quality tag text before a download is offered; offer_quality adds the user's
 * message box to quality_available.
 */
#include "service/quality.h"

#include <string>

#include "platform/codepage.h"
#include "text/text_gbk.h"

namespace zarvex {
namespace {

// Ordered by number, but quality_info finds an entry by its number field, not by index.
constexpr QualityInfo qualities[] = {
    {1, "M500", ".mp3?vkey=", ".mp3", "128mp3"},
    {2, "M800", ".mp3?vkey=", ".mp3", "320mp3"},
    {3, "A000", ".ape?vkey=", ".ape", "ape"},
    {4, "F000", ".flac?vkey=", ".flac", "flac"},
};

// The words a user may name each quality by, beside its number.
constexpr std::string_view quality_words[] = {"128", "320", "ape", "flac"};

}  // namespace

int quality_from_word(std::string_view word) {
  // Each number accepts its word or its digit: "ape" and "3" both give 3, while "mp3" gives 0.
  for (int number = 1; number <= 4; ++number) {
    if (word == quality_words[number - 1] || word == std::to_string(number)) return number;
  }
  return 0;
}

const QualityInfo* quality_info(int quality) {
  for (const QualityInfo& info : qualities) {
    if (info.number == quality) return &info;
  }
  return nullptr;
}

bool quality_available(int quality, const SongRow* song) {
  const QualityInfo* info = quality_info(quality);
  if (info == nullptr || song == nullptr) return false;
  // The tag is searched within the joined tag text, so "ape" is found in "128mp3320mp3ape".
  return gbk_contains(quality_tags(*song), info->tag);
}

bool offer_quality(int quality, const SongRow* song, Ui& ui) {
  // Static, so the GBK conversion runs once, on the first call.
  static const std::string missing =
      gbk_from_utf8("你要下载的音乐没有你选择的格式哟，请选择其他格式下载");
  static const std::string caption = gbk_from_utf8("提示");
  if (quality_available(quality, song)) return true;
  ui.message(missing, caption, MessageIcon::information);
  return false;
}

}  // namespace zarvex
