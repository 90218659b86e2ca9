#pragma once
// The music service calls a download start makes: the media address of a song, the size probe
// of that address and the song's lyrics. service_song_service.h puts the service client behind
// it; tests may put a local media host behind it.

#include <string>

#include "net/http_options.h"
#include "net/size_probe.h"
#include "service/media_address.h"

namespace zarvex {

class SongService {
 public:
  virtual ~SongService() = default;
  // The media address for quality 1..4 (empty when none can be built), or why the service
  // gives none for this song. `guid` is the 13-digit time stamp made once per download.
  virtual MediaResolution resolve_media_address(int quality, const std::string& mid,
                                                const std::string& guid,
                                                const std::string& media_mid) = 0;
  // The size probe of the address (the HEAD request of net/http.h): made once per download,
  // outside the admission lock, and handed on to the engine with the task.
  virtual SizeProbe probe_size(const std::string& address) = 0;
  // The lyrics text (GBK) of the song with that id; never empty.
  virtual std::string fetch_lyrics(const std::string& song_id) = 0;
  // Where the cover of the album with that mid is fetched from: its address (empty: no cover)
  // and the transport options for the request.
  virtual std::string cover_address(const std::string& /*album_mid*/) { return {}; }
  virtual HttpOptions cover_transport() { return {}; }
};

}  // namespace zarvex
