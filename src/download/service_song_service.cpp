/*
 * Forwards each SongService call to the service functions with the stored endpoints; the media
 * address goes through the login keeper when one was given, else through the session copied at
 * construction.
 */
#include "download/service_song_service.h"

#include "net/http.h"
#include "service/cover_address.h"
#include "service/lyrics.h"
#include "service/media_address.h"

namespace zarvex {

MediaResolution ServiceSongService::resolve_media_address(int quality, const std::string& mid,
                                                          const std::string& guid,
                                                          const std::string& media_mid) {
  if (login_ != nullptr)
    return resolve_song_media(quality, mid, guid, *login_, media_mid, endpoints_);
  return resolve_song_media(quality, mid, guid, session_, media_mid, endpoints_);
}

SizeProbe ServiceSongService::probe_size(const std::string& address) {
  // Sent with the endpoints' transport options, the same ones cover_transport returns.
  return probe_media_size(address, endpoints_.http);
}

// Lyrics always use the stored session, even when a login keeper is present.
std::string ServiceSongService::fetch_lyrics(const std::string& song_id) {
  return zarvex::fetch_lyrics(song_id, session_, endpoints_);
}

std::string ServiceSongService::cover_address(const std::string& album_mid) {
  return zarvex::cover_address(endpoints_, album_mid);
}

}  // namespace zarvex
