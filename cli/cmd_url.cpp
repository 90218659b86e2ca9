// zarvex-cli url QUALITY MID MEDIA_MID: the media address of a song in a quality.

#include <cstdio>

#include "cli_setup.h"
#include "platform/codepage.h"
#include "service/media_address.h"
#include "service/quality.h"
#include "terminal_text.h"
#include "text/text_codecs.h"

namespace zarvex::cli {
namespace {

int run_url(Context& context, const std::vector<std::string>& args) {
  if (!expect_args(args, 3, "url QUALITY MID MEDIA_MID")) return 2;
  // A word that quality_from_word does not accept gives 0, which is a usage error with exit 2
  // before any setup or network work.
  const int quality = quality_from_word(args[0]);
  if (quality == 0) {
    std::fprintf(stderr,
                 "zarvex-cli: QUALITY is 128 or 1 (128 kbit/s MP3), 320 or 2 (320 kbit/s MP3), ape "
                 "or 3 (APE), flac or 4 (FLAC), not '%s'\n",
                 args[0].c_str());
    return 2;
  }
  CliSetup setup = cli_setup(context);
  // One time stamp serves as the download's guid in both the key request and the address.
  const std::string guid = make_timestamp(false);
  HttpOutcome outcome;
  // The MID arguments are turned from UTF-8 into GBK for the request, while the messages keep the
  // UTF-8 words.
  const MediaResolution media =
      resolve_song_media(quality, gbk_from_utf8(args[1]), guid, *setup.login,
                         gbk_from_utf8(args[2]), setup.endpoints, &outcome);
  // A key refusal ends with exit 1 and is checked before the HTTP outcome.
  if (media.refusal != KeyRefusal::none) {
    std::fprintf(stderr, "zarvex-cli: %s: %s\n", args[1].c_str(),
                 std::string(refusal_text(media.refusal)).c_str());
    return 1;
  }
  // The HTTP outcome is judged only when the address did not come from the gateway, and a nonzero
  // code from check_answer becomes the exit code.
  if (!media.from_gateway) {
    if (int code = check_answer(outcome, setup.endpoints.api_http); code != 0) return code;
  }
  // An empty vkey only warns; the address is still printed with exit 0.
  if (media.address.find("?vkey=&") != std::string::npos) {
    std::fprintf(stderr, "zarvex-cli: the music service gave no download key for %s\n",
                 args[1].c_str());
  }
  std::printf("%s\n", terminal_field(media.address).c_str());
  return 0;
}

ZARVEX_CLI_COMMAND(Command{"url", "QUALITY MID MEDIA_MID",
                           "print the media address (QUALITY 128|320|ape|flac or 1-4)", run_url});

}  // namespace
}  // namespace zarvex::cli
