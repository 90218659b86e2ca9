// What the main window's controls do: each handler runs on the GUI thread and hands the work
// to the system's routines, starting a worker thread where a routine waits for the network.
// A worker gets copies of what the user acted on (the keyword, the chosen song, the session),
// taken here when the user acted; a download start takes the login as the login keeper has
// it once an aged key is renewed.

#include <QMenu>

#include "download/download_start.h"
#include "download/service_song_service.h"
#include "net/http.h"
#include "platform/codepage.h"
#include "service/playlists.h"
#include "service/quality.h"
#include "service/song_search.h"
#include "ui/about_window.h"
#include "ui/button_request.h"
#include "ui/download_words.h"
#include "ui/gbk_text.h"
#include "ui/login/login_window.h"
#include "ui/login/search_placeholder.h"
#include "ui/login/sign_in.h"
#include "ui/main_window.h"
#include "ui/settings_window.h"
#include "update/update_notice.h"

namespace zarvex {

void MainWindow::connect_controls() {
  connect(close_button_, &QToolButton::clicked, this, [this] { confirm_exit(); });
  connect(minimise_button_, &QToolButton::clicked, this, [this] { showMinimized(); });
  connect(menu_button_, &QToolButton::clicked, this, [this] { open_menu_window(); });
  // The avatar box is the login button.
  connect(avatar_, &ClickLabel::clicked, this, [this] {
    sign_in(this, session_, endpoints_, avatar_, ui_, process_login_slots(), login_folder());
    // The invitation to log in has done its job; the box is left empty for a keyword.
    if (session_.logged_in()) search_box_clicked(search_edit_);
  });
  connect(status_bar_, &StatusBar::clicked, this, [this] { open_status_address(); });
  connect(progress_timer_, &QTimer::timeout, this,
          [this] { with_timer_held([this] { tick_downloads(); }); });

  connect(search_button_, &QPushButton::clicked, this, [this] { search(); });
  connect(search_edit_, &QLineEdit::returnPressed, this, [this] { search(); });
  connect(playlist_button_, &QPushButton::clicked, this, [this] { fetch_playlist_list(); });
  // Only the user's own choice loads songs; a worker refilling the box selects its first item
  // without loading anything.
  connect(playlist_box_, &QComboBox::activated, this,
          [this](int position) { choose_playlist(position); });
  auto* box_model = static_cast<ListTableModel*>(playlist_box_->model());
  connect(box_model, &ListTableModel::refreshed, playlist_box_, [this](int selected) {
    if (playlist_box_->currentIndex() != selected) playlist_box_->setCurrentIndex(selected);
  });

  connect(batch_button_, &QPushButton::clicked, this, [this] { set_batch_mode(!batch_mode_); });
  connect(search_view_, &ListView::right_clicked, this, [this] { open_song_popup(1); });
  connect(playlist_view_, &ListView::right_clicked, this, [this] { open_song_popup(2); });

  DownloadQueue& queue = downloads_.queue();
  // The list shows the outcome at once.
  connect(start_all_button_, &QPushButton::clicked, this, [this, &queue] {
    with_timer_held([&queue] { queue.start_all(); });
    show_downloads();
  });
  connect(pause_all_button_, &QPushButton::clicked, this, [this, &queue] {
    with_timer_held([&queue] { queue.pause_all(); });
    show_downloads();
  });
  connect(open_folder_button_, &QPushButton::clicked, this,
          [this] { ui_.open_url(downloads_.settings().snapshot().setdir); });
}

void MainWindow::connect_pop_ups() {
  connect(song_popup_, &SongPopup::quality_chosen, this, [this](int q) { choose_quality(q); });
  connect(song_popup_, &SongPopup::copy_chosen, this, [this] { copy_song_info(); });
  connect(menu_window_, &MenuWindow::settings_chosen, this, [this] { open_settings_window(); });
  connect(menu_window_, &MenuWindow::about_chosen, this, [this] { open_about_window(); });
  connect(menu_window_, &MenuWindow::help_chosen, this, [this] { show_help(); });
  connect(menu_window_, &MenuWindow::exit_chosen, this, [this] { confirm_exit(); });
  connect(menu_window_, &MenuWindow::sign_out_chosen, this, [this] {
    sign_out(session_, avatar_, ui_, process_login_slots(), login_folder());
    // Signed out, an empty search box invites the user to log in again.
    search_box_focus_lost(search_edit_, false);
  });

  connect(download_view_, &ListView::right_clicked, this,
          [this](QPoint at) { menu_window_->task_menu()->popup(at); });
  connect(finished_view_, &ListView::right_clicked, this,
          [this](QPoint at) { menu_window_->finished_menu()->popup(at); });

  DownloadManager& downloads = downloads_;
  // The row is the one selected when the user chose the item; no tick moves it meanwhile (a
  // tick while a question is up could rebuild the list and put another row under the number).
  auto on_selected_row = [this](ListTable& list, auto action) {
    return [this, &list, action] {
      with_timer_held([&list, action] {
        const int row = list.selected();
        if (row >= 0) action(static_cast<std::size_t>(row));
      });
    };
  };
  ListTable& tasks = download_rows_.table();
  const DownloadRows& rows = download_rows_;
  // Each acts on the entry the row shows, and the list shows the outcome at once.
  auto on_task = [this, &rows](auto action) {
    return [this, &rows, action](std::size_t row) {
      if (const int id = rows.id_of(row); id > 0) action(id);
      show_downloads();
    };
  };
  connect(menu_window_->start_task_action(), &QAction::triggered, this,
          on_selected_row(tasks, on_task([&downloads](int id) { downloads.queue().start(id); })));
  connect(menu_window_->pause_task_action(), &QAction::triggered, this,
          on_selected_row(tasks, on_task([&downloads](int id) { downloads.queue().pause(id); })));
  connect(menu_window_->delete_task_action(), &QAction::triggered, this,
          on_selected_row(tasks, on_task([&downloads](int id) { downloads.delete_task(id); })));
  const FinishedRows& files = finished_rows_;
  connect(menu_window_->delete_file_action(), &QAction::triggered, this,
          on_selected_row(finished_rows_.table(), [this, &downloads, &files](std::size_t row) {
            if (const auto file = files.file_of(row)) downloads.delete_finished_file(*file);
            show_finished_files();
          }));
}

void MainWindow::start_update_notice() {
  const std::string address = endpoints_.announce;
  if (address.empty()) return;
  const HttpOptions options = endpoints_.http;
  workers_.start([this, address, options] {
    check_for_update(
        address,
        [&options](const std::string& page) { return fetch_with_headers(page, {}, options); },
        update_notice_, ui_);
  });
}

void MainWindow::search() {
  // The invitation is no keyword: it goes, and the user types one.
  if (session_.logged_in() && search_edit_->text() == search_placeholder_text()) {
    search_edit_->clear();
    search_edit_->setFocus();
    return;
  }
  ButtonRequest<std::vector<SongRow>> request(search_button_, search_songs_);
  if (!begin_search(session_.logged_in(), request, ui_)) return;
  const std::string keyword = gbk_from_qt(search_edit_->text());
  workers_.start(
      [this, keyword, request]() mutable { search_worker(keyword, endpoints_, request, ui_); });
}

void MainWindow::fetch_playlist_list() {
  ButtonRequest<std::vector<Playlist>> request(playlist_button_, playlist_items_);
  begin_playlist_list(request);
  const SessionRecord session = session_.snapshot();
  workers_.start([this, session, request]() mutable {
    const ServiceOutcome outcome =
        playlist_list_worker(session, &session_, endpoints_, playlists_, request, ui_);
    // The box shows its first playlist at once; its songs follow without another choice.
    if (outcome.parsed && playlists_.size() > 0) {
      playlist_songs_worker(session_.snapshot(), endpoints_, playlists_, 0, playlist_songs_, ui_);
    }
  });
}

void MainWindow::choose_playlist(int position) {
  playlist_items_.table().set_selected(position);
  if (!playlists_.choice_loads_songs(position)) return;
  const SessionRecord session = session_.snapshot();
  workers_.start([this, session, position] {
    playlist_songs_worker(session, endpoints_, playlists_, position, playlist_songs_, ui_);
  });
}

void MainWindow::choose_quality(int quality) {
  // The main window takes the focus back. A click on the pop-up's item has hidden the pop-up
  // already; a call from elsewhere hides it here.
  activateWindow();
  song_popup_->hide();
  if (popup_for_checked_) {
    start_batch(quality, popup_list()->checked_songs());
    return;
  }
  // The song as it is now: a later change of the selection or the list does not change this
  // download.
  const std::optional<SongRow> song =
      (song_source_ == 1 ? search_songs_ : playlist_songs_).selected_song();
  if (!offer_quality(quality, song ? &*song : nullptr, ui_)) return;
  workers_.start([this, quality, song = *song] {
    // An aged key is renewed before the song asks for its address, which goes out with the
    // login as it is then.
    login_.renew_if_due();
    ServiceSongService service(endpoints_, login_);
    start_song(service, quality, song);
  });
}

void MainWindow::start_song(SongService& service, int quality, const SongRow& song) {
  const StartResult result = start_song_download(downloads_, service, quality, song);
  if (result.outcome == StartOutcome::admit_failed) ui_.message(create_failed_text(result.failure));
}

void MainWindow::tick_downloads() {
  static const std::string status_prefix = gbk_from_utf8("下载状态：当前下载任务");
  DownloadQueue& queue = downloads_.queue();
  // The count is taken as the tick begins.
  ui_.set_status_text(status_download, status_prefix + std::to_string(queue.size()));
  const StepResult step = queue.step(Pacing::one_per_tick);
  // A failure is told where the user looks: the status bar, and the row's tooltip.
  for (const QueueEntry& entry : step.failed) {
    ui_.set_status_text(status_service, gbk_from_utf8("《") + entry.name + gbk_from_utf8("》") +
                                            failure_text(entry));
  }
  show_downloads();
}

void MainWindow::show_downloads() {
  download_rows_.show(downloads_.queue().entries());
}

void MainWindow::show_finished_files() {
  finished_rows_.show(downloads_.finished_list().files());
}

void MainWindow::confirm_exit() {
  static const std::string question = gbk_from_utf8("还有下载任务没有完成，是否要继续退出？");
  // Every listed task counts, running, waiting or paused. Leaving stops the downloads with
  // their partial files and records saved, so the next start lists them to be continued.
  bool leave = false;
  with_timer_held([&] { leave = downloads_.queue().size() == 0 || ui_.ask_yes_no(question); });
  if (!leave) return;
  downloads_.end_all_tasks();
  emit end_program_requested();
}

void MainWindow::open_status_address() {
  // The announcement page names the address; only a web address is handed to the desktop.
  const std::string address = update_notice_.current().download_url;
  if (is_web_address(address)) ui_.open_url(address);
}

void MainWindow::show_help() {
  static const std::string help = gbk_from_utf8(
      "1.一定要登录账号，否则无法使用QQ音乐下载功能\r\n"
      "2.选择喜欢的歌曲，右键点击下载。歌曲列表有SQ和HQ标识，有SQ是标识说明本歌曲有flac或者ape格式"
      "文件下载。\r\n"
      "HQ说明有320K音乐质量，没有任何标识说明有128K质量音乐。菜单都有标识。\r\n"
      "3.下载默认目录为软件文件夹downsong文件目录。请在设置中自行设置文件保存目录\r\n"
      "4.个人歌单中心，可以获取歌单列表，并且选择可以选择下载，下载方式和上面下载歌曲方法一样。");
  ui_.message(help, {}, MessageIcon::information);
}

void MainWindow::open_settings_window() {
  SettingsWindow window(downloads_.settings(), ui_, this);
  window.exec();
}

void MainWindow::open_about_window() {
  AboutWindow window(endpoints_.maker_site, ui_, this);
  window.exec();
}

}  // namespace zarvex
