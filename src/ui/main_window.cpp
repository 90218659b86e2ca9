#include "ui/main_window.h"

#include <QApplication>
#include <QPointer>

#include <QCloseEvent>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include "download/service_song_service.h"
#include "session/session_file.h"
#include "ui/built_in_picture.h"
#include "ui/decoration/shadow.h"
#include "ui/decoration/skin.h"
#include "ui/gbk_text.h"
#include "ui/list_layouts.h"
#include "ui/login/avatar_fetch.h"
#include "ui/login/login_window.h"
#include "ui/login/round_avatar.h"
#include "ui/login/search_placeholder.h"
#include "ui/login/sign_in.h"
#include "ui/look.h"
#include "ui/place.h"

namespace zarvex {
namespace {

struct SideEntry {
  const char* label_name;
  QRect label_place;
  const char* caption;
  const char* icon_name;  // nullptr: the entry has no icon
  QRect icon_place;
  const char* picture;  // built-in picture; nullptr: drawn here (support_icon)
};

const SideEntry side_entries[] = {
    {"标签_搜索歌曲",
     {16, 168, 144, 32},
     "歌曲搜索",
     "图片框_侧边_音乐图标",
     {24, 175, 24, 24},
     "side_search"},
    {"标签_我喜欢的音乐",
     {16, 216, 144, 32},
     "我的歌单",
     "图片框_侧边_我喜欢",
     {24, 223, 24, 24},
     "side_playlist"},
    {"标签_本地和下载",
     {16, 264, 144, 32},
     "本地和下载",
     "图片框_侧边_本地",
     {24, 271, 24, 24},
     "side_local"},
    {"标签_捐赠软件",
     {16, 312, 144, 32},
     "打赏与支持",
     "图片框_侧边_打赏",
     {24, 319, 24, 24},
     nullptr},
};

// The icon of "打赏与支持", a cup of coffee, drawn like its neighbours' pictures: 18 by 18, in
// the text colour of the entry.
QPixmap support_icon(bool highlighted) {
  QImage image(18, 18, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor colour = highlighted ? QColor(Qt::white) : QColor(0x33, 0x33, 0x33);
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  painter.drawRoundedRect(QRectF(2.5, 7, 10, 8.5), 2, 2);
  painter.drawRect(QRectF(1.5, 16, 13, 1.2));
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(colour, 1.6));
  painter.drawArc(QRectF(10.5, 8.5, 5, 5), -90 * 16, 180 * 16);
  painter.drawLine(QPointF(5.5, 2), QPointF(5.5, 5));
  painter.drawLine(QPointF(9, 1), QPointF(9, 5));
  return QPixmap::fromImage(image);
}

QToolButton* picture_button(QWidget* parent, const char* name, QRect geometry,
                            const char* picture) {
  auto* button = place(new QToolButton(parent), name, geometry);
  button->setAutoRaise(true);
  button->setIcon(built_in_picture(QString::fromUtf8(picture)));
  button->setIconSize(QSize(16, 16));
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

}  // namespace

MainWindow::MainWindow(const WindowServices& services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      downloads_(services.downloads),
      session_(services.session),
      login_(services.login),
      playlists_(services.playlists),
      endpoints_(services.endpoints),
      update_notice_(services.update_notice),
      skin_library_(services.skin_library),
      ui_(services.ui),
      workers_(services.workers),
      hq_badge_(built_in_picture(QStringLiteral("badge_hq"))),
      sq_badge_(built_in_picture(QStringLiteral("badge_sq"))) {
  setObjectName(QStringLiteral("主窗口"));
  setWindowTitle(QStringLiteral("Zarvex"));
  setFixedSize(645, 521);
  setAutoFillBackground(true);
  QPalette back = palette();
  back.setColor(QPalette::Window, Qt::white);
  setPalette(back);

  // Later controls lie above earlier ones: the side bar over the title area's left end, the
  // status bar over both.
  build_title_area();
  build_pages();
  build_side_bar();
  status_bar_ = place(new StatusBar(this), "状态条1", {0, 501, 645, 20});
  connect_controls();
  on_created();
}

void MainWindow::on_created() {
  apply_skin(skin_library_);
  attach_shadow(this, 2);
  // The default avatar and the side bar with "歌曲搜索" lit were set up with the side bar.
  downloads_.settings().load_settings();
  // A count in the file that would break downloads was read as its default; said once, here.
  if (!downloads_.settings().defaulted_keys().empty())
    set_status_text(status_service, QStringLiteral("设置有误，已用默认值"));
  // The lists follow the core's records: a change on any thread rebuilds their rows, on this
  // one. The window may go before the downloads (tests); a change after it went is dropped.
  const auto on_gui_thread = [self = QPointer<MainWindow>(this)](void (MainWindow::*show)()) {
    return [self, show] {
      QMetaObject::invokeMethod(
          qApp,
          [self, show] {
            if (self) (self->*show)();
          },
          Qt::QueuedConnection);
    };
  };
  downloads_.queue().set_on_change(on_gui_thread(&MainWindow::show_downloads));
  downloads_.finished_list().set_on_change(on_gui_thread(&MainWindow::show_finished_files));
  downloads_.refresh_finished_list();
  show_finished_files();
  // The login of the last run, remembered: signed in without the login window. Its key is
  // renewed on a worker when it has aged; the window does not wait for it.
  if (restore_sign_in(session_, avatar_, process_login_slots(), login_folder())) {
    set_status_text(status_login, qt_from_gbk(login_state_text(session_, endpoints_)));
    search_box_clicked(search_edit_);
    workers_.start([this] { login_.renew_if_due(); });
    if (avatar_->pixmap().isNull()) fetch_missing_avatar();
  }
  // A task made anew (a failed one started again, an unfinished download found in the folder)
  // asks for its address on a worker: the list's buttons and timer never wait on the network.
  downloads_.set_restart_routines(
      [this](std::function<void()> work) { workers_.start(std::move(work)); },
      [this] { return std::make_unique<ServiceSongService>(endpoints_, login_); });
  downloads_.list_unfinished_downloads();
  show_downloads();
  // The badges went to the song lists with their views. The pop-ups are loaded once, hidden,
  // and only shown and hidden afterwards.
  song_popup_ = new SongPopup(hq_badge_, sq_badge_, this);
  song_popup_->setObjectName(QStringLiteral("歌曲弹出窗口"));
  menu_window_ = new MenuWindow(this);
  menu_window_->setObjectName(QStringLiteral("菜单窗口"));
  connect_pop_ups();
  start_update_notice();
  progress_timer_->start();
}

void MainWindow::fetch_missing_avatar() {
  const SessionRecord session = session_.snapshot();
  workers_.start([this, session, self = QPointer<MainWindow>(this)] {
    std::string picture = fetch_avatar(session, endpoints_);
    if (picture.empty()) return;
    QMetaObject::invokeMethod(
        qApp,
        [self, session, picture = std::move(picture)] {
          // Signed out or in as someone else meanwhile: the picture is no longer theirs.
          if (!self || self->session_.snapshot().uin != session.uin) return;
          const std::string round = make_round_avatar(picture);
          if (round.empty()) return;
          self->avatar_->setPixmap(
              QPixmap::fromImage(decode_png(QByteArray::fromStdString(round))));
          remember_avatar(self->login_folder(), session.uin, round);
        },
        Qt::QueuedConnection);
  });
}

MainWindow::~MainWindow() {
  // The pop-ups go first, the song pop-up before the menu window; then the pages, whose views
  // show the window's own lists.
  delete song_popup_;
  delete menu_window_;
  delete pages_;
}

void MainWindow::build_title_area() {
  title_area_ = place(new QLabel(this), "图片框_标题栏", {-8, 0, 664, 40});
  title_area_->setAutoFillBackground(true);
  title_area_->installEventFilter(this);
  // The close button sits in the title area; the others in the window.
  close_button_ = picture_button(title_area_, "图形按钮_关闭", {608, 8, 34, 23}, "title_close");
  minimise_button_ = picture_button(this, "图形按钮_最小化", {560, 8, 32, 22}, "title_minimise");
  menu_button_ = picture_button(this, "图形按钮_菜单", {520, 8, 31, 27}, "title_menu");
}

void MainWindow::build_side_bar() {
  side_bar_ = place(new QLabel(this), "图片框_侧边栏", {0, 0, 176, 592});
  set_background(side_bar_, side_normal_colour);

  auto* name =
      place(new QLabel(QStringLiteral("Zarvex 1.9.1"), side_bar_), "透明标签1", {8, 8, 168, 24});
  name->setAttribute(Qt::WA_TranslucentBackground);
  QFont bold = name->font();
  bold.setBold(true);
  name->setFont(bold);

  avatar_ = place(new ClickLabel(side_bar_), "图片框_头像", {40, 56, 96, 96});
  avatar_->setScaledContents(true);
  avatar_->setPixmap(built_in_picture(QStringLiteral("default_avatar")));
  avatar_->setCursor(Qt::PointingHandCursor);
  set_background(avatar_, side_normal_colour);

  for (int i = 0; i < 4; ++i) {
    const SideEntry& entry = side_entries[i];
    auto* label = place(new ClickLabel(QString::fromUtf8(entry.caption), side_bar_),
                        entry.label_name, entry.label_place);
    label->setAlignment(Qt::AlignCenter);
    label->setCursor(Qt::PointingHandCursor);
    side_labels_[static_cast<std::size_t>(i)] = label;
    connect(label, &ClickLabel::clicked, this, [this, i] { select_side_entry(i); });
    if (entry.icon_name) {
      auto* icon = place(new QLabel(side_bar_), entry.icon_name, entry.icon_place);
      icon->setAlignment(Qt::AlignCenter);
      side_icons_[static_cast<std::size_t>(i)] = icon;
    }
  }

  progress_timer_ = new QTimer(side_bar_);
  progress_timer_->setObjectName(QStringLiteral("时钟_下载信息获取"));
  progress_timer_->setInterval(1000);

  select_side_entry(0);
}

void MainWindow::draw_side_entry(int entry, bool highlighted) {
  if (entry < 0 || entry > 3) return;
  ClickLabel* label = side_labels_[static_cast<std::size_t>(entry)];
  const QColor& back = highlighted ? side_highlight_colour : side_normal_colour;
  set_background(label, back);
  set_text_colour(label, highlighted ? white_text : black_text);
  QLabel* icon = side_icons_[static_cast<std::size_t>(entry)];
  set_background(icon, back);
  const char* picture = side_entries[entry].picture;
  icon->setPixmap(
      picture ? built_in_picture(QString::fromUtf8(picture) +
                                 (highlighted ? QStringLiteral("_white") : QStringLiteral("_dark")))
              : support_icon(highlighted));
  icon->update();
}

void MainWindow::select_side_entry(int entry) {
  if (entry < 0 || entry > 3) return;
  for (int i = 0; i < 4; ++i)
    draw_side_entry(i, i == entry);
  pages_->set_current_page(entry);
}

void MainWindow::build_pages() {
  // The pages end at the window's right edge, and so does everything on them.
  pages_ = place(new TabControl(this), "选择夹1", {176, 40, 469, 464});
  pages_->set_tabs_visible(false);
  build_search_page(pages_->add_page(QStringLiteral("歌曲搜索")));
  build_playlist_page(pages_->add_page(QStringLiteral("我的歌单")));
  build_download_page(pages_->add_page(QStringLiteral("本地和下载")));
  build_support_page(pages_->add_page(QStringLiteral("打赏与支持")));
}

void MainWindow::build_search_page(QWidget* page) {
  search_edit_ =
      place(new QLineEdit(search_placeholder_text(), page), "编辑框_搜索歌曲", {9, 24, 359, 32});
  // The invitation to log in leaves on a click into the box and comes back when it is empty.
  watch_search_box(search_edit_, session_);
  search_button_ =
      place(new QPushButton(QStringLiteral("搜索"), page), "按钮_搜索", {376, 23, 88, 32});
  search_view_ = place(new ListView(search_songs_.table(), song_list_widths, {hq_badge_, sq_badge_},
                                    page, song_list_name_column),
                       "超级列表框_搜索列表", {9, 72, 455, 352});
  batch_button_ = place(new QPushButton(QStringLiteral("开启批量下载"), page), "按钮_批量下载选中",
                        {357, 425, 104, 32});
  build_batch_controls(page, 1, 9, 425);
}

void MainWindow::build_playlist_page(QWidget* page) {
  playlist_box_ = place(new QComboBox(page), "组合框_歌单列表", {6, 16, 456, 20});
  // The box shows the playlist names a worker writes into its table.
  playlist_box_->setModel(new ListTableModel(playlist_items_.table(), {}, playlist_box_));
  playlist_button_ = place(new QPushButton(QStringLiteral("获取歌单列表"), page),
                           "按钮_获取歌单列表", {376, 414, 88, 32});
  playlist_view_ = place(new ListView(playlist_songs_.table(), song_list_widths,
                                      {hq_badge_, sq_badge_}, page, song_list_name_column),
                         "超级列表框_歌单列表", {6, 48, 456, 360});
  build_batch_controls(page, 2, 6, 414);
}

void MainWindow::build_download_page(QWidget* page) {
  download_tabs_ = place(new TabControl(page), "选择夹2", {3, 24, 463, 408});
  QWidget* downloads = download_tabs_->add_page(QStringLiteral("下载列表"));
  start_all_button_ = place(new QPushButton(QStringLiteral("全部开始"), downloads),
                            "按钮_下载_全部开始", {8, 32, 80, 32});
  pause_all_button_ = place(new QPushButton(QStringLiteral("全部暂停"), downloads),
                            "按钮_下载_全部暂停", {96, 32, 80, 32});
  download_view_ = place(new ListView(download_rows_.table(), download_list_widths, {}, downloads,
                                      download_list_name_column),
                         "超级列表框_下载列表", {8, 72, 447, 328});
  QWidget* finished = download_tabs_->add_page(QStringLiteral("已完成"));
  finished_view_ = place(new ListView(finished_rows_.table(), finished_list_widths, {}, finished,
                                      finished_list_name_column),
                         "超级列表框_已完成列表", {8, 26, 447, 342});
  open_folder_button_ = place(new QPushButton(QStringLiteral("打开下载目录"), finished),
                              "按钮_打开下载目录", {356, 373, 96, 29});
}

void MainWindow::build_support_page(QWidget* page) {
  auto* note = place(new QLabel(QStringLiteral("谢谢你使用 Zarvex！如果它帮你找回了喜欢的歌，"
                                               "欢迎请作者喝杯咖啡，一点小小的打赏就是"
                                               "作者继续更新的动力。"),
                                page),
                     "标签1", {16, 32, 432, 64});
  note->setWordWrap(true);
  auto* left = place(new QLabel(page), "图片框1", {8, 112, 224, 256});
  left->setPixmap(built_in_picture(QStringLiteral("support_1")));
  auto* right = place(new QLabel(page), "图片框2", {240, 112, 224, 256});
  right->setPixmap(built_in_picture(QStringLiteral("support_2")));
}

void MainWindow::open_song_popup(int source) {
  song_source_ = source;
  popup_for_checked_ = false;
  song_popup_->show_at(QCursor::pos());
}

void MainWindow::open_menu_window() {
  menu_window_->show_at(QCursor::pos());
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == title_area_) {
    // Pressing the left button on the title area moves the window with the mouse: the window
    // system does it where it can, otherwise the window follows the mouse itself.
    if (event->type() == QEvent::MouseButtonPress) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton) {
        QWindow* window = windowHandle();
        dragging_ = !(window && window->startSystemMove());
        drag_offset_ = mouse->globalPosition().toPoint() - frameGeometry().topLeft();
        return true;
      }
    } else if (event->type() == QEvent::MouseMove && dragging_) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->buttons() & Qt::LeftButton) move(mouse->globalPosition().toPoint() - drag_offset_);
      return true;
    } else if (event->type() == QEvent::MouseButtonRelease) {
      dragging_ = false;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // The program ends only through the exit confirmation.
  event->ignore();
  confirm_exit();
}

}  // namespace zarvex
