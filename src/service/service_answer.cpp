/*
 * Turns a JSONP answer body into GBK JSON text and reads each element of a song list into a
 * SongRow. The caller's SongField list decides which paths fill which members, and the service's
 * own names are kept beside them.
 */
#include "service/service_answer.h"

#include "text/text_codecs.h"

namespace zarvex {
namespace {

// Every song list of the service names its singers in "singer", each with its "name".
std::vector<std::string> read_singers(const JsonDocument& document, const std::string& element) {
  // The element ends in an unclosed "[k", so "data.song.list[2" becomes
  // "data.song.list[2].singer".
  const std::string list_path = element + "].singer";
  int32_t list = 0;
  const int32_t count = document.get_member_count(list_path, 0, list);
  std::vector<std::string> singers;
  // When the lookup reports no singer list (list not positive), no names are read; empty names are
  // skipped.
  for (int32_t k = 0; list > 0 && k < count; ++k) {
    std::string name = document.get_text(list_path + "[" + std::to_string(k) + "].name");
    if (!name.empty()) singers.push_back(std::move(name));
  }
  return singers;
}

}  // namespace

std::string answer_text(std::string_view body, std::string_view callback_name) {
  return jsonp_unwrap(utf8_to_gbk(body), callback_name);
}

bool read_song_list(const JsonDocument& document, std::string_view list_path,
                    std::span<const SongField> fields, std::vector<SongRow>& rows) {
  int32_t list = 0;
  const int32_t count = document.get_member_count(list_path, 0, list);
  // An absent list returns before anything is appended; a present but empty list returns true and
  // adds nothing.
  if (list <= 0) return false;
  const std::string prefix = std::string(list_path) + "[";
  for (int32_t k = 0; k < count; ++k) {
    const std::string element = prefix + std::to_string(k);
    SongRow row;
    for (const SongField& field : fields) {
      // A member pointer: the text at the element's path plus the suffix goes into the member the
      // field names.
      row.*(field.field) = document.get_text(element + std::string(field.suffix));
    }
    row.service_names = {row.title, row.album, read_singers(document, element)};
    derive_quality_flags(row);
    rows.push_back(std::move(row));
  }
  return true;
}

}  // namespace zarvex
