#pragma once
// The music service client behind a download start: endpoints from the settings file and the
// session as it was when the user chose the song — or, given the program's login keeper, the
// session as the keeper has it, whose key a gateway answer may renew mid-way.

#include "download/song_service.h"
#include "service/endpoints.h"
#include "service/gateway_login.h"
#include "session/session.h"

namespace zarvex {

class ServiceSongService : public SongService {
 public:
  ServiceSongService(Endpoints endpoints, SessionRecord session)
      : endpoints_(std::move(endpoints)), session_(std::move(session)) {}
  // `login` (the program's login keeper) must outlive this object.
  ServiceSongService(Endpoints endpoints, GatewayLogin& login)
      : endpoints_(std::move(endpoints)), session_(login.current()), login_(&login) {}

  MediaResolution resolve_media_address(int quality, const std::string& mid,
                                        const std::string& guid,
                                        const std::string& media_mid) override;
  SizeProbe probe_size(const std::string& address) override;
  std::string fetch_lyrics(const std::string& song_id) override;
  std::string cover_address(const std::string& album_mid) override;
  HttpOptions cover_transport() override { return endpoints_.http; }

 private:
  const Endpoints endpoints_;
  const SessionRecord session_;
  GatewayLogin* const login_ = nullptr;
};

}  // namespace zarvex
