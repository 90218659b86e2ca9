#pragma once
// The program's global services, built once in this order when the program starts and living
// until it ends, so they outlive every window and worker thread. Each window gets the few it
// uses; what a window shows is its own.

#include <memory>
#include <string>

#include "download/download_manager.h"
#include "platform/ui_port.h"
#include "program_image/memory_library.h"
#include "queue/program_engine.h"
#include "service/endpoints.h"
#include "service/login_keeper.h"
#include "service/playlists.h"
#include "session/session.h"
#include "ui/main_window.h"
#include "ui/worker_threads.h"
#include "update/update_notice.h"

namespace zarvex {

struct Globals {
  // `places`: where the settings, the login and the songs live. `ui` shows what the download
  // routines say and must outlive this object.
  Globals(const Places& places, Ui& ui)
      : endpoints(load_endpoints(places)),
        downloads(places, std::make_unique<ProgramEngine>(endpoints.http), ui),
        login(session, endpoints, places.login_folder) {}
  // The portable places of `program_folder` (UTF-8, without trailing "/").
  Globals(const std::string& program_folder, Ui& ui)
      : Globals(portable_places(program_folder), ui) {}
  Globals(const Globals&) = delete;
  Globals& operator=(const Globals&) = delete;

  // Where the outside services live (section "service" of the settings file). Before the
  // downloads: the engine's media requests trust what these name.
  const Endpoints endpoints;
  // The download engine with the settings, the download and finished lists and the task
  // progress list it works with.
  DownloadManager downloads;
  // The skin library's loader; no skin library is carried, so it stays empty and the look is
  // the embedded style sheet alone.
  MemoryLibrary skin_library;
  Session session;
  // Renews the session's key when it ages and saves the remembered login again; gateway
  // requests for the account go through it.
  LoginKeeper login;
  UpdateNoticeSlot update_notice;
  PlaylistList playlists;

  // What the main window works with; `ui` and `workers` must outlive the window.
  WindowServices window_services(Ui& ui, WorkerThreads& workers) {
    return {downloads,     session,      login, playlists, endpoints,
            update_notice, skin_library, ui,    workers};
  }
};

}  // namespace zarvex
