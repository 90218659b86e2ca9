// Many songs at once: batch mode's check boxes and buttons, the download of the checked songs
// with one quality choice, and "复制歌曲信息".

#include <string>

#include "download/download_start.h"
#include "download/service_song_service.h"
#include "platform/codepage.h"
#include "service/quality.h"
#include "ui/main_window.h"
#include "ui/place.h"

namespace zarvex {
namespace {

// One button of the row under a song list: offset is its left edge measured from the row's left,
// width its width in pixels, and name the object name before the list's suffix.
struct BatchControl {
  const char* caption;
  const char* name;  // + "_搜索" or "_歌单"
  int offset;
  int width;
};

// Each button is 32 high and sits 8 pixels after the one before. With left = 20 they stand at x
// 20, 100 and 180, and the last ends at 268.
const BatchControl batch_controls[] = {
    {"全选", "按钮_全选", 0, 72},
    {"全不选", "按钮_全不选", 80, 72},
    {"下载选中", "按钮_下载选中", 160, 88},
};

}  // namespace

// Any source other than 1 builds the row for the playlist songs. Every button starts hidden and
// goes into batch_controls_, which set_batch_mode shows and hides.
void MainWindow::build_batch_controls(QWidget* page, int source, int left, int top) {
  SongList& list = source == 1 ? search_songs_ : playlist_songs_;
  ListView* view = source == 1 ? search_view_ : playlist_view_;
  const char* suffix = source == 1 ? "_搜索" : "_歌单";
  for (const BatchControl& control : batch_controls) {
    auto* button = place(new QPushButton(QString::fromUtf8(control.caption), page),
                         (std::string(control.name) + suffix).c_str(),
                         {left + control.offset, top, control.width, 32});
    button->hide();
    batch_controls_.push_back(button);
    const std::string name = control.name;
    // The copied name decides at click time what the button does. "下载选中" hands over to
    // download_checked, and the other two check or uncheck every row of the list.
    connect(button, &QPushButton::clicked, this, [this, name, source, &list, view] {
      if (name == "按钮_下载选中") {
        download_checked(source);
        return;
      }
      list.set_all_checked(name == "按钮_全选");
      // set_all_checked changes only the SongList, so the view is told that its check boxes must
      // be drawn again.
      view->table_model()->checks_changed();
    });
  }
}

// Switching off unchecks every row of both lists and removes the view's check callbacks, so a
// later switch on starts with nothing checked.
void MainWindow::set_batch_mode(bool on) {
  batch_mode_ = on;
  batch_button_->setText(on ? QStringLiteral("关闭批量下载") : QStringLiteral("开启批量下载"));
  for (QPushButton* button : batch_controls_)
    button->setVisible(on);
  for (auto [list, view] :
       {std::pair{&search_songs_, search_view_}, std::pair{&playlist_songs_, playlist_view_}}) {
    if (!on) {
      list->set_all_checked(false);
      view->table_model()->set_row_checks({});
      continue;
    }
    // The view reads and writes the checks through these two callbacks, so the SongList holds each
    // check and the view holds none.
    view->table_model()->set_row_checks(
        {[list](std::size_t row) { return list->checked(row); },
         [list](std::size_t row, bool checked) { list->set_checked(row, checked); }});
  }
}

// Before the song pop-up first opens, song_source_ is 0 and this returns null; copy_song_info
// tests for that.
SongList* MainWindow::popup_list() {
  if (song_source_ == 1) return &search_songs_;
  if (song_source_ == 2) return &playlist_songs_;
  return nullptr;
}

// With popup_for_checked_ set after the pop-up opens, choose_quality passes the chosen quality to
// start_batch with this list's checked songs instead of the selected row.
void MainWindow::download_checked(int source) {
  SongList& list = source == 1 ? search_songs_ : playlist_songs_;
  if (list.checked_songs().empty()) {
    ui_.message(gbk_from_utf8("请先勾选要下载的歌曲"), gbk_from_utf8("提示"),
                MessageIcon::information);
    return;
  }
  open_song_popup(source);
  popup_for_checked_ = true;
}

// Runs on the GUI thread. For example, five checked songs with two lacking FLAC give "开始3首，跳过2首"
// in the status bar, and one box lists both skipped titles, each inside 《》.
void MainWindow::start_batch(int quality, const std::vector<SongRow>& songs) {
  std::vector<SongRow> offered;
  std::string skipped;
  int skipped_count = 0;
  for (const SongRow& song : songs) {
    if (quality_available(quality, &song)) {
      offered.push_back(song);
    } else {
      skipped += gbk_from_utf8("《") + song.title + gbk_from_utf8("》");
      ++skipped_count;
    }
  }
  ui_.set_status_text(status_service, gbk_from_utf8("批量下载：开始") +
                                          std::to_string(offered.size()) +
                                          gbk_from_utf8("首，跳过") +
                                          std::to_string(skipped_count) + gbk_from_utf8("首"));
  if (skipped_count > 0) {
    // One box for all of them, not one per song.
    ui_.message(gbk_from_utf8("有") + std::to_string(skipped_count) +
                    gbk_from_utf8("首歌曲没有你选择的格式，已跳过：") + skipped,
                gbk_from_utf8("提示"), MessageIcon::information);
  }
  // When nothing is left to offer, no worker is started.
  if (offered.empty()) return;
  // The offered songs move into the worker, which starts them in list order through one service.
  workers_.start([this, quality, offered = std::move(offered)] {
    // An aged key is renewed once, before the batch.
    login_.renew_if_due();
    ServiceSongService service(endpoints_, login_);
    for (const SongRow& song : offered)
      start_song(service, quality, song);
  });
}

// Takes the focus back from the pop-up. In batch mode with nothing checked, it falls back to the
// selected row.
void MainWindow::copy_song_info() {
  activateWindow();
  SongList* list = popup_list();
  if (list == nullptr) return;
  // In batch mode the checked songs, else the song of the selected row.
  std::vector<SongRow> songs = batch_mode_ ? list->checked_songs() : std::vector<SongRow>{};
  if (songs.empty()) {
    if (const std::optional<SongRow> song = list->selected_song()) songs.push_back(*song);
  }
  if (songs.empty()) return;
  std::string text;
  for (const SongRow& song : songs) {
    // Newlines go only between songs. Two songs give "A - B - C\nD - E - F", with none after the
    // last.
    if (!text.empty()) text += "\n";
    text += song.title + " - " + song.singer + " - " + song.album;
  }
  ui_.set_clipboard(text);
}

}  // namespace zarvex
