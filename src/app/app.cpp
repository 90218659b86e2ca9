#include "app/app.h"

#include <cstdio>
#include <cstdlib>

#include "ui/login/sign_in.h"

namespace zarvex {

App::App(const std::string& program_folder) : App(portable_places(program_folder)) {}

App::App(const Places& places) : globals_(places, ui_) {
  // What a renewal of the login's key comes to shows in the status bar, from whichever worker
  // renewed it. Set before the window starts the first renewal.
  globals_.login.set_listener([this](const RenewalResult& result) {
    show_renewal(result, globals_.session, globals_.endpoints, ui_);
  });
  window_ = std::make_unique<MainWindow>(globals_.window_services(ui_, workers_));
  ui_.attach(window_.get());
}

App::~App() {
  // Only tests get here: the program itself leaves through end_program. Workers go first, as
  // they use the window's port and the globals.
  ui_.close();
  workers_.join_all();
  window_.reset();
}

void end_program() {
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace zarvex
