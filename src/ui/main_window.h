#pragma once
// The borderless main window "Zarvex": title area, side bar with four entries, the page
// control with the song search, my playlists, downloads and support pages, the status bar, and
// the song pop-up and menu window it opens at the mouse. Every control carries its own name as
// object name. The work behind the controls is done by the system's routines, on worker threads
// where it waits for the network; no worker touches a widget. The window keeps what it shows:
// the song lists with the songs behind their rows, the playlist box, and which list the song
// pop-up was opened from.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <array>

#include "download/download_manager.h"
#include "download/song_service.h"
#include "platform/ui_port.h"
#include "program_image/memory_library.h"
#include "service/endpoints.h"
#include "service/login_keeper.h"
#include "service/playlists.h"
#include "session/session.h"
#include "ui/click_label.h"
#include "ui/download_rows.h"
#include "ui/list_view.h"
#include "ui/menu_window.h"
#include "ui/playlist_box.h"
#include "ui/song_list.h"
#include "ui/song_popup.h"
#include "ui/status_bar.h"
#include "ui/tab_control.h"
#include "ui/worker_threads.h"
#include "update/update_notice.h"

namespace zarvex {

// What the window works with; the program builds these and they outlive the window.
struct WindowServices {
  DownloadManager& downloads;
  Session& session;
  LoginKeeper& login;  // renews the session's key (on workers only)
  PlaylistList& playlists;
  const Endpoints& endpoints;
  UpdateNoticeSlot& update_notice;
  const MemoryLibrary& skin_library;
  Ui& ui;                  // shows the boxes and status texts of the routines started here
  WorkerThreads& workers;  // runs them; joined before the window goes
};

class MainWindow : public QWidget {
  Q_OBJECT
 public:
  explicit MainWindow(const WindowServices& services, QWidget* parent = nullptr);
  ~MainWindow() override;

  // Side bar: highlights entry n (0..3), draws the others normal, shows page n.
  void select_side_entry(int entry);
  void draw_side_entry(int entry, bool highlighted);
  int current_page() const { return pages_->current_page(); }

  void set_status_text(int part, const QString& text) { status_bar_->set_text(part, text); }

  // Opens the song pop-up at the mouse for the list `source` (1 search, 2 playlist songs);
  // the lists' right click calls it only when a row is selected.
  void open_song_popup(int source);
  // The list the song pop-up was last opened from; 0 before it opened.
  int song_source() const { return song_source_; }
  void open_menu_window();
  // A quality chosen in the song pop-up (1 128K mp3, 2 320K mp3, 3 APE, 4 FLAC).
  void choose_quality(int quality);
  // Batch mode ("开启批量下载" / "关闭批量下载"): check boxes in both song lists, and under each
  // list "全选", "全不选" and "下载选中".
  void set_batch_mode(bool on);
  // "下载选中" under list `source` (1 search, 2 playlist songs): the song pop-up asks the quality
  // once for every checked song of that list.
  void download_checked(int source);
  // "复制歌曲信息": "歌曲名 - 歌手 - 专辑" of the songs the pop-up was opened for, one line each.
  void copy_song_info();
  // Ends the program when the download list is empty or the user agrees to leave it.
  void confirm_exit();

  SongPopup* song_popup() const { return song_popup_; }
  MenuWindow* menu_window() const { return menu_window_; }
  StatusBar* status_bar() const { return status_bar_; }
  ClickLabel* avatar_box() const { return avatar_; }
  ListView* search_view() const { return search_view_; }
  ListView* playlist_view() const { return playlist_view_; }
  ListView* download_view() const { return download_view_; }
  ListView* finished_view() const { return finished_view_; }
  // The rows of the download and finished lists, built from the queue's entries and the
  // finished files.
  DownloadRows& download_rows() { return download_rows_; }
  FinishedRows& finished_rows() { return finished_rows_; }
  // The progress timer's tick: the status bar's count, one step of the queue at the window's
  // pace (one waiting download started per tick), a failure's reason in the status bar, and
  // the rows rebuilt.
  void tick_downloads();
  SongList& search_songs() { return search_songs_; }
  SongList& playlist_songs() { return playlist_songs_; }

 signals:
  // The user confirmed leaving; the program ends without stopping running downloads.
  void end_program_requested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void build_title_area();
  void build_side_bar();
  void build_pages();
  void build_search_page(QWidget* page);
  void build_playlist_page(QWidget* page);
  void build_download_page(QWidget* page);
  void build_support_page(QWidget* page);
  void connect_controls();
  void connect_pop_ups();
  // What happens once the window exists: decoration, settings, the finished list, the pop-ups,
  // the update notice and the progress timer.
  void on_created();
  void start_update_notice();

  void build_batch_controls(QWidget* page, int source, int left, int top);
  // The list the song pop-up was last opened for; null before it opened.
  SongList* popup_list();
  // Starts the songs that offer `quality` one after another on one worker (the download start
  // queues what exceeds downnum); one box names the songs skipped for lacking it.
  void start_batch(int quality, const std::vector<SongRow>& songs);
  // One song's start on a worker; a task the engine refused is told with its reason.
  void start_song(SongService& service, int quality, const SongRow& song);
  // Rebuild the rows from the core's records (GUI thread).
  void show_downloads();
  void show_finished_files();

  void search();
  void fetch_playlist_list();
  void choose_playlist(int position);

  // Runs `action` with the progress timer held: a box the action shows runs an event loop of
  // its own, and a tick inside it would remove or add rows under the action's row number.
  template <class Action>
  void with_timer_held(Action&& action) {
    const bool active = progress_timer_->isActive();
    progress_timer_->stop();
    action();
    if (active) progress_timer_->start();
  }

  // A remembered login whose picture was never fetched (signed in by the terminal client):
  // fetched on a worker, rounded and shown here, and remembered with the login.
  void fetch_missing_avatar();

  // Where the login lasts (the remembered session, the login browser's profile).
  const std::string& login_folder() const { return downloads_.settings().places().login_folder; }

  void open_status_address();
  void show_help();
  void open_settings_window();
  void open_about_window();

  DownloadManager& downloads_;
  Session& session_;
  LoginKeeper& login_;
  PlaylistList& playlists_;
  const Endpoints& endpoints_;
  UpdateNoticeSlot& update_notice_;
  const MemoryLibrary& skin_library_;
  Ui& ui_;
  WorkerThreads& workers_;

  // Shown by views on the pages; the destructor deletes the pages before these go.
  DownloadRows download_rows_;
  FinishedRows finished_rows_;
  SongList search_songs_;
  SongList playlist_songs_;
  PlaylistBox playlist_items_;
  int song_source_ = 0;             // 1 search, 2 playlist songs
  bool popup_for_checked_ = false;  // the pop-up was opened by "下载选中"
  bool batch_mode_ = false;
  QPushButton* batch_button_ = nullptr;
  std::vector<QPushButton*> batch_controls_;  // shown in batch mode only

  QPixmap hq_badge_;
  QPixmap sq_badge_;

  QLabel* title_area_ = nullptr;
  QToolButton* close_button_ = nullptr;
  QToolButton* minimise_button_ = nullptr;
  QToolButton* menu_button_ = nullptr;
  QPoint drag_offset_;
  bool dragging_ = false;

  QLabel* side_bar_ = nullptr;
  ClickLabel* avatar_ = nullptr;
  std::array<ClickLabel*, 4> side_labels_{};
  std::array<QLabel*, 4> side_icons_{};
  QTimer* progress_timer_ = nullptr;

  TabControl* pages_ = nullptr;
  QLineEdit* search_edit_ = nullptr;
  QPushButton* search_button_ = nullptr;
  ListView* search_view_ = nullptr;
  QComboBox* playlist_box_ = nullptr;
  QPushButton* playlist_button_ = nullptr;
  ListView* playlist_view_ = nullptr;
  TabControl* download_tabs_ = nullptr;
  QPushButton* start_all_button_ = nullptr;
  QPushButton* pause_all_button_ = nullptr;
  ListView* download_view_ = nullptr;
  ListView* finished_view_ = nullptr;
  QPushButton* open_folder_button_ = nullptr;
  StatusBar* status_bar_ = nullptr;

  SongPopup* song_popup_ = nullptr;
  MenuWindow* menu_window_ = nullptr;
};

}  // namespace zarvex
