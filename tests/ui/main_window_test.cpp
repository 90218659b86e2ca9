// The main window as the user meets it: side bar and pages, the song pop-up and the menu
// window, hover looks, the status-bar address and the exit confirmation.

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "app/globals.h"
#include "platform/codepage.h"
#include "settings/ini_file.h"
#include "settings/settings.h"
#include "support/list_view_clicks.h"
#include "support/recording_ui.h"
#include "ui/gbk_text.h"
#include "ui/list_layouts.h"
#include "ui/look.h"
#include "ui/main_window.h"

using namespace zarvex;

namespace {

std::string gbk(const char* utf8) {
  return gbk_from_utf8(utf8);
}

// A listed song; the sizes are those of 128, 320, APE and FLAC ("0": not offered).
SongRow song(const std::string& title, const char* s128 = "1", const char* s320 = "0",
             const char* ape = "0", const char* flac = "0") {
  SongRow row;
  row.title = title;
  row.singer = "Singer";
  row.size_128 = s128;
  row.size_320 = s320;
  row.size_ape = ape;
  row.size_flac = flac;
  derive_quality_flags(row);
  return row;
}

void move_mouse_over(QWidget* widget) {
  QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), widget->mapToGlobal(QPointF(3, 3)),
                   Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &move);
}

void click(QWidget* widget) {
  QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
}

using test::right_click;

// A Ui whose questions, like a real box, run the event loop until answered: for as long as it
// takes the progress timer to tick (or at most a few seconds) when `modal` is set.
class ModalUi : public test::RecordingUi {
 public:
  bool modal = false;
  bool ask_yes_no(std::string_view text, std::string_view caption, MessageIcon icon) override {
    if (modal) {
      const std::size_t before = ticks();
      static_cast<void>(QTest::qWaitFor([&] { return ticks() != before; }, 2500));
    }
    return RecordingUi::ask_yes_no(text, caption, icon);
  }

 private:
  std::size_t ticks() const {
    std::size_t n = 0;
    for (const auto& call : calls())
      n += call.kind == "status" && call.caption == "3";
    return n;
  }
};

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir home_;
  // Every service address of the program points here, so a request that a test should not
  // cause reaches no other machine and is counted.
  QTcpServer sink_;
  int sink_connections_ = 0;
  std::unique_ptr<Globals> globals_;
  std::unique_ptr<ModalUi> ui_;
  std::unique_ptr<WorkerThreads> workers_;
  std::unique_ptr<MainWindow> window_;

  template <class W = QWidget>
  W* control(const char* name) {
    auto* widget = window_->findChild<W*>(QString::fromUtf8(name));
    if (!widget) qFatal("no control %s", name);
    return widget;
  }

 private slots:
  void initTestCase() {
    QVERIFY(sink_.listen(QHostAddress::LocalHost, 0));
    connect(&sink_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = sink_.nextPendingConnection()) {
        ++sink_connections_;
        socket->abort();
        socket->deleteLater();
      }
    });
    const std::string base = "http://127.0.0.1:" + std::to_string(sink_.serverPort());
    const std::string file = settings_file_path(home_.path().toStdString());
    for (const char* key : {"api_https", "api_http", "media", "site", "login", "avatar"}) {
      QVERIFY(write_ini_value(file, "service", key, base));
    }
    QVERIFY(write_ini_value(file, "service", "cookie_hosts", "127.0.0.1"));
  }

  void init() {
    ui_ = std::make_unique<ModalUi>();
    globals_ = std::make_unique<Globals>(home_.path().toStdString(), *ui_);
    workers_ = std::make_unique<WorkerThreads>();
    window_ = std::make_unique<MainWindow>(globals_->window_services(*ui_, *workers_));
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }

  void cleanup() {
    QCOMPARE(sink_connections_, 0);
    workers_->join_all();
    window_.reset();
    workers_.reset();
    globals_.reset();
    ui_.reset();
  }

  void every_control_has_its_place() {
    struct Place {
      const char* name;
      QRect geometry;
    };
    const Place places[] = {
        {"图形按钮_最小化", {560, 8, 32, 22}},
        {"图形按钮_菜单", {520, 8, 31, 27}},
        {"图片框_侧边栏", {0, 0, 176, 592}},
        {"图片框_头像", {40, 56, 96, 96}},
        {"标签_搜索歌曲", {16, 168, 144, 32}},
        {"图片框_侧边_本地", {24, 271, 24, 24}},
        {"标签_捐赠软件", {16, 312, 144, 32}},
        {"选择夹1", {176, 40, 469, 464}},
        {"状态条1", {0, 501, 645, 20}},
        {"编辑框_搜索歌曲", {9, 24, 359, 32}},
        {"超级列表框_搜索列表", {9, 72, 455, 352}},
        {"组合框_歌单列表", {6, 16, 456, 20}},
        {"超级列表框_下载列表", {8, 72, 447, 328}},
        {"按钮_打开下载目录", {356, 373, 96, 29}},
    };
    QCOMPARE(window_->size(), QSize(645, 521));
    QCOMPARE(window_->windowTitle(), QStringLiteral("Zarvex"));
    QVERIFY(window_->windowFlags() & Qt::FramelessWindowHint);
    for (const auto& place : places) {
      QCOMPARE(control(place.name)->geometry(), place.geometry);
    }
    // The close button lies in the title area.
    QCOMPARE(control("图形按钮_关闭")->parentWidget(), control("图片框_标题栏"));
    QCOMPARE(control("编辑框_搜索歌曲")->property("text").toString(),
             QStringLiteral("点击头像登录QQ账号后使用哟"));
  }

  void bad_counts_in_the_settings_file_are_said_once_in_the_status_bar() {
    QCOMPARE(window_->status_bar()->text(0), QString());
    const std::string file = settings_file_path(home_.path().toStdString());
    QVERIFY(write_ini_value(file, "musicset", "downth", "0"));
    window_.reset();
    window_ = std::make_unique<MainWindow>(globals_->window_services(*ui_, *workers_));
    QVERIFY(write_ini_value(file, "musicset", "downth", "3"));
    QCOMPARE(window_->status_bar()->text(0), QStringLiteral("设置有误，已用默认值"));
    QCOMPARE(globals_->downloads.settings().snapshot().downth, 3);
  }

  // A text wider than its part shows whole in the part's tooltip.
  void status_texts_cut_by_their_part_show_whole_as_tooltips() {
    StatusBar* bar = window_->status_bar();
    const QLabel* login_part = bar->findChild<QLabel*>(QStringLiteral("状态条1_2"));
    QVERIFY(login_part != nullptr);
    const QPoint inside = login_part->geometry().center();
    bar->set_text(status_login, QStringLiteral("登录已过期，请重新登录"));
    QCOMPARE(bar->cut_text_at(inside), QStringLiteral("登录已过期，请重新登录"));
    bar->set_text(status_login, QStringLiteral("状态：已登录"));
    QCOMPARE(bar->cut_text_at(inside), QString());
  }

  void every_control_lies_inside_the_window() {
    auto* downloads = control<TabControl>("选择夹2");
    for (int page = 0; page < 4; ++page) {
      for (int tab = 0; tab < (page == 2 ? 2 : 1); ++tab) {
        window_->select_side_entry(page);
        downloads->set_current_page(tab);
        QCoreApplication::processEvents();
        QList<QWidget*> shown = control("选择夹1")->findChildren<QWidget*>();
        shown << control("选择夹1");
        for (QWidget* widget : shown) {
          if (widget->objectName().isEmpty() || widget->objectName().startsWith(u"qt_") ||
              !widget->isVisibleTo(window_.get()))
            continue;
          const QRect at(widget->mapTo(window_.get(), QPoint(0, 0)), widget->size());
          QVERIFY2(window_->rect().contains(at), qPrintable(widget->objectName()));
        }
      }
    }
  }

  void every_list_fits_its_box() {
    const QString long_name =
        QStringLiteral("一首名字非常非常长的歌曲，长到任何一列都放不下它（现场版）");
    std::vector<SongRow> songs;
    for (int i = 0; i < 40; ++i) {
      SongRow row = song(gbk_from_qt(long_name), "1", "1", "0", i % 2 ? "1" : "0");
      row.album = row.title;
      songs.push_back(row);
    }
    window_->search_songs().arrived(songs);
    window_->playlist_songs().arrived(songs);
    ListTable& finished = window_->finished_rows().table();
    for (int i = 0; i < 40; ++i)
      finished.add_row(
          {std::to_string(i + 1), gbk_from_qt(long_name), "26.68M", "flac", gbk("有歌词")});
    // The download list as the window places it (its rows belong to the running tasks).
    ListTable tasks({gbk("编号"), gbk("文件名"), gbk("状态"), gbk("大小"), gbk("下载进度"), "ID"});
    for (int i = 0; i < 40; ++i)
      tasks.add_row(
          {std::to_string(i + 1), gbk_from_qt(long_name), gbk("正在下载"), "26M", "100%", "7"});
    ListView task_view(tasks, download_list_widths, {}, nullptr, download_list_name_column);
    task_view.resize(window_->download_view()->size());
    task_view.show();

    struct Case {
      ListView* view;
      int page, tab, name_column;
    } cases[] = {{window_->search_view(), 0, 0, song_list_name_column},
                 {window_->playlist_view(), 1, 0, song_list_name_column},
                 {&task_view, 2, 0, download_list_name_column},
                 {window_->finished_view(), 2, 1, finished_list_name_column}};
    for (const Case& c : cases) {
      window_->select_side_entry(c.page);
      control<TabControl>("选择夹2")->set_current_page(c.tab);
      QTRY_COMPARE(c.view->model()->rowCount(), 40);
      QCoreApplication::processEvents();
      const QString name = c.view->objectName();
      QHeaderView* header = c.view->header();
      // No sideways scrolling: the columns end inside the visible part of the box.
      QVERIFY2(header->length() <= c.view->viewport()->width(), qPrintable(name));
      for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column)) continue;
        QVERIFY2(
            header->sectionSize(column) >= header->sectionSizeHint(column),
            qPrintable(name + QStringLiteral(": title cut in column ") + QString::number(column)));
      }
      // The long name is shortened with "…", the whole of it in the tooltip.
      const QModelIndex cell = c.view->model()->index(0, c.name_column);
      QVERIFY(c.view->visualRect(cell).width() <
              c.view->fontMetrics().horizontalAdvance(long_name));
      QCOMPARE(c.view->textElideMode(), Qt::ElideRight);
      QCOMPARE(cell.data(Qt::ToolTipRole).toString(), long_name);
    }
  }

  void rows_are_equally_tall_with_or_without_a_badge() {
    window_->search_songs().arrived({song("SQ", "1", "1", "0", "1"), song("HQ", "1", "1")});
    window_->playlist_songs().arrived({song("plain"), song("plain too")});
    window_->select_side_entry(0);
    QTRY_COMPARE(window_->search_view()->model()->rowCount(), 2);
    const int with_badge =
        window_->search_view()->visualRect(window_->search_view()->model()->index(0, 1)).height();
    window_->select_side_entry(1);
    QTRY_COMPARE(window_->playlist_view()->model()->rowCount(), 2);
    const int without = window_->playlist_view()
                            ->visualRect(window_->playlist_view()->model()->index(0, 1))
                            .height();
    QCOMPARE(without, with_badge);
  }

  void a_right_click_below_the_rows_opens_nothing() {
    window_->search_songs().arrived({song("Song")});
    QCoreApplication::processEvents();
    window_->search_songs().table().set_selected(0);
    QCoreApplication::processEvents();
    ListView* view = window_->search_view();
    const QPoint below(20, view->viewport()->height() - 10);
    QVERIFY(!view->indexAt(below).isValid());
    QContextMenuEvent event(QContextMenuEvent::Mouse, below, view->viewport()->mapToGlobal(below));
    QApplication::sendEvent(view->viewport(), &event);
    QVERIFY(!window_->song_popup()->isVisible());
    // On the row itself it opens.
    right_click(view);
    QVERIFY(window_->song_popup()->isVisible());
  }

  void song_popup_shows_every_entry_whole_beside_its_badge() {
    SongPopup* popup = window_->song_popup();
    popup->show_at(QPoint(40, 40));
    for (int i = 0; i < popup->item_count(); ++i) {
      ClickLabel* label = popup->item_label(i);
      const QFontMetrics metrics = label->fontMetrics();
      const QString text = label->text();
      const int blanks = static_cast<int>(
          text.size() - QString(text).remove(QRegularExpression(QStringLiteral("^ +"))).size());
      QVERIFY2(popup->rect().contains(label->geometry()), qPrintable(text));
      QVERIFY2(label->height() >= metrics.height() + 8, qPrintable(text));
      const int text_left =
          label->x() + std::max(0, label->indent()) + metrics.horizontalAdvance(text.left(blanks));
      QVERIFY2(text_left + metrics.horizontalAdvance(text.mid(blanks)) <= label->geometry().right(),
               qPrintable(text));
      if (i < 3) {
        auto* badge = popup->findChild<QLabel*>(QStringLiteral("图片框%1").arg(i + 1));
        QVERIFY(badge);
        QRect picture(QPoint(0, 0), badge->pixmap().deviceIndependentSize().toSize());
        picture.moveCenter(badge->geometry().center());
        QVERIFY2(label->geometry().contains(picture), qPrintable(text));
        QVERIFY2(picture.right() + 6 <= text_left, qPrintable(text));
      }
    }
    popup->hide();
  }

  void pop_ups_open_without_a_hovered_entry_and_close_on_escape() {
    for (PopupWindow* popup :
         std::initializer_list<PopupWindow*>{window_->song_popup(), window_->menu_window()}) {
      popup->show_at(QPoint(40, 40));
      move_mouse_over(popup->item_label(1));
      QCOMPARE(popup->highlighted_item(), 1);
      popup->hide();
      popup->show_at(QPoint(40, 40));
      QCOMPARE(popup->highlighted_item(), -1);
      QTest::keyClick(popup, Qt::Key_Escape);
      QVERIFY(!popup->isVisible());
    }
  }

  void enter_in_the_search_box_searches() {
    auto* box = control<QLineEdit>("编辑框_搜索歌曲");
    box->setText(QStringLiteral("雨"));
    // Nobody is logged in: the search says so, as the button does.
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(ui_->texts_of("message").size(), std::size_t{1});
  }

  void a_search_never_searches_for_the_invitation() {
    globals_->session.set_logged_in(true);
    auto* box = control<QLineEdit>("编辑框_搜索歌曲");
    box->setText(QStringLiteral("点击头像登录QQ账号后使用哟"));
    click(control("按钮_搜索"));
    QCOMPARE(box->text(), QString());
    QCOMPARE(workers_->running(), 0);
    QVERIFY(ui_->status(status_service).empty());
    globals_->session.set_logged_in(false);
  }

  void side_bar_selects_its_page() {
    const char* labels[] = {"标签_搜索歌曲", "标签_我喜欢的音乐", "标签_本地和下载",
                            "标签_捐赠软件"};
    const char* icons[] = {"图片框_侧边_音乐图标", "图片框_侧边_我喜欢", "图片框_侧边_本地",
                           "图片框_侧边_打赏"};
    QCOMPARE(window_->current_page(), 0);
    // Each entry, then the same entry again: the look and the page stay.
    for (int entry : {2, 2, 1, 3, 0, 0}) {
      click(control(labels[entry]));
      QCOMPARE(window_->current_page(), entry);
      for (int i = 0; i < 4; ++i) {
        const bool lit = i == entry;
        QCOMPARE(background_of(control(labels[i])),
                 lit ? side_highlight_colour : side_normal_colour);
        QCOMPARE(text_colour_of(control(labels[i])), lit ? white_text : black_text);
        {
          QWidget* icon = control(icons[i]);
          QCOMPARE(background_of(icon), lit ? side_highlight_colour : side_normal_colour);
          // The white icon on the green, the dark one on the light background.
          const QImage picture = static_cast<QLabel*>(icon)->pixmap().toImage();
          QCOMPARE(picture.size(), QSize(18, 18));
          int white = 0, opaque = 0;
          for (int y = 0; y < 18; ++y)
            for (int x = 0; x < 18; ++x) {
              const QColor c = picture.pixelColor(x, y);
              if (c.alpha() == 0) continue;
              ++opaque;
              if (c.red() > 200 && c.green() > 200 && c.blue() > 200) ++white;
            }
          QVERIFY(opaque > 0);
          QCOMPARE(white == opaque, lit);
        }
      }
    }
  }

  void song_popup_opens_only_over_a_selected_row() {
    window_->search_songs().arrived({song("Song")});
    window_->playlist_songs().arrived({song("Other")});
    QCoreApplication::processEvents();
    QCOMPARE(window_->song_source(), 0);

    right_click(window_->search_view());
    QVERIFY(!window_->song_popup()->isVisible());
    QCOMPARE(window_->song_source(), 0);

    struct Case {
      ListView* view;
      int source;
    };
    for (Case c : {Case{window_->playlist_view(), 2}, Case{window_->search_view(), 1}}) {
      c.view->table().set_selected(0);
      QCoreApplication::processEvents();
      right_click(c.view);
      QVERIFY(window_->song_popup()->isVisible());
      QCOMPARE(window_->song_source(), c.source);
      window_->song_popup()->hide();
    }
    // Without a selection the last source stays.
    window_->playlist_songs().table().set_selected(-1);
    QCoreApplication::processEvents();
    right_click(window_->playlist_view());
    QVERIFY(!window_->song_popup()->isVisible());
    QCOMPARE(window_->song_source(), 1);
  }

  void a_selection_in_the_view_picks_the_song_behind_the_row() {
    SongList& songs = window_->search_songs();
    songs.arrived({song("Song 0"), song("Song 1"), song("Song 2")});
    QCoreApplication::processEvents();
    ListView* view = window_->search_view();
    const QRect second = view->visualRect(view->model()->index(1, 1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
    QCOMPARE(songs.table().selected(), 1);
    QCOMPARE(songs.selected_song().value_or(SongRow{}).title, std::string("Song 1"));
    // A worker refilling the list drops the selection; the view follows.
    songs.arrived({song("New")});
    QTRY_COMPARE(view->selectionModel()->selectedRows().size(), 0);
    QCOMPARE(songs.table().selected(), -1);
    QVERIFY(!songs.selected_song());
  }

  void pop_up_items_take_the_hover_colour_one_at_a_time() {
    struct Case {
      PopupWindow* popup;
      std::vector<const char*> pictures_sharing_hover;  // picture box k goes with item k
    };
    const Case cases[] = {
        {window_->song_popup(), {}},
        {window_->menu_window(), {"图片框1", "图片框2", "图片框3", "图片框4"}},
    };
    for (const Case& c : cases) {
      PopupWindow* popup = c.popup;
      popup->show_at(QPoint(40, 40));
      QCOMPARE(popup->highlighted_item(), -1);
      const int count = popup->item_count();
      for (int k : std::vector<int>{0, 1, 1, count - 1, 2}) {
        move_mouse_over(popup->item_label(k));
        QCOMPARE(popup->highlighted_item(), k);
        for (int i = 0; i < count; ++i) {
          const QColor expected = i == k ? hover_colour : item_colour;
          QCOMPARE(background_of(popup->item_label(i)), expected);
          if (i < static_cast<int>(c.pictures_sharing_hover.size())) {
            QCOMPARE(background_of(popup->findChild<QWidget*>(
                         QString::fromUtf8(c.pictures_sharing_hover[static_cast<std::size_t>(i)]))),
                     expected);
          }
        }
      }
      move_mouse_over(popup->shape());
      QCOMPARE(popup->highlighted_item(), -1);
      popup->hide();
    }
    // The song pop-up's badges keep their own look.
    QVERIFY(!background_of(window_->song_popup()->findChild<QWidget*>(QStringLiteral("图片框1")))
                 .isValid());
  }

  // The pop-ups are Qt pop-ups whose transient parent is the main window and whose place is
  // given against it: a compositor that lets no window place itself (Wayland) places a pop-up
  // relative to its parent, so each opens at the mouse wherever the main window is.
  void pop_ups_open_at_the_mouse_relative_to_the_main_window() {
    struct Case {
      PopupWindow* popup;
      QPoint mouse_in_window;
    };
    const Case cases[] = {{window_->song_popup(), {300, 200}},
                          {window_->menu_window(), {530, 30}},
                          {window_->song_popup(), {20, 480}}};
    for (const QPoint& window_at : {QPoint(150, 90), QPoint(40, 260)}) {
      window_->move(window_at);
      QTRY_COMPARE(window_->mapToGlobal(QPoint(0, 0)), window_at);
      for (const Case& c : cases) {
        QCursor::setPos(window_->mapToGlobal(c.mouse_in_window));
        if (c.popup == window_->menu_window()) {
          window_->open_menu_window();
        } else {
          window_->open_song_popup(1);
        }
        QVERIFY(c.popup->isVisible());
        QCOMPARE(c.popup->windowType(), Qt::Popup);
        QVERIFY(c.popup->windowHandle());
        QCOMPARE(c.popup->windowHandle()->transientParent(), window_->windowHandle());
        QCOMPARE(c.popup->place_in_parent(), c.mouse_in_window);
        // What the window system is told: the pop-up's place against its parent's.
        QCOMPARE(c.popup->windowHandle()->position() - window_->windowHandle()->position(),
                 c.mouse_in_window);
        QCOMPARE(c.popup->pos(), QCursor::pos());
        c.popup->hide();
      }
    }
  }

  void pop_ups_hide_when_another_window_becomes_active() {
    for (PopupWindow* popup :
         std::initializer_list<PopupWindow*>{window_->song_popup(), window_->menu_window()}) {
      popup->show_at(QPoint(100, 120));
      QCOMPARE(popup->pos(), QPoint(100, 120));
      QTRY_VERIFY(popup->isActiveWindow());
      window_->activateWindow();
      QTRY_VERIFY(!popup->isVisible());
    }
  }

  void confirm_exit_asks_only_with_listed_downloads() {
    struct Case {
      int rows;
      bool answer;
      bool ends;
    };
    const Case cases[] = {{0, false, true}, {1, false, false}, {2, true, true}, {0, false, true}};
    DownloadQueue& downloads = globals_->downloads.queue();
    std::size_t questions = 0;
    for (const Case& c : cases) {
      for (const QueueEntry& e : downloads.entries())
        downloads.remove(e.id);
      // Any state counts, a paused task too.
      for (int i = 0; i < c.rows; ++i)
        downloads.admit_paused({"x", "/nonexistent/x.mp3", "", {}}, 0, 0);
      if (c.rows > 0) ui_->answer(c.answer);
      QSignalSpy ended(window_.get(), &MainWindow::end_program_requested);
      click(control("图形按钮_关闭"));
      QCOMPARE(ended.count(), c.ends ? 1 : 0);
      const auto asked = ui_->texts_of("ask");
      if (c.rows > 0) ++questions;
      QCOMPARE(asked.size(), questions);
      if (c.rows > 0) QCOMPARE(asked.back(), gbk("还有下载任务没有完成，是否要继续退出？"));
      QCOMPARE(downloads.size(), static_cast<std::size_t>(c.rows));
    }
    for (const auto& call : ui_->calls()) {
      if (call.kind == "ask") QVERIFY(call.caption.empty());  // the default caption
    }
  }

  void menu_exit_confirms_too() {
    globals_->downloads.queue().admit_paused({"x", "/nonexistent/x.mp3", "", {}}, 0, 0);
    QSignalSpy ended(window_.get(), &MainWindow::end_program_requested);
    window_->menu_window()->show_at(QPoint(10, 10));
    click(window_->menu_window()->item_label(3));
    QCOMPARE(ui_->texts_of("ask").size(), std::size_t{1});
    QCOMPARE(ended.count(), 0);
  }

  void status_bar_opens_only_a_web_address() {
    struct Case {
      const char* url;
      bool opens;
    };
    const Case cases[] = {{"", false},
                          {"https://example.org/zarvex", true},
                          {"file:///etc/passwd", false},
                          {"/bin/sh", false},
                          {"http://example.org/new", true}};
    std::size_t opened = 0;
    for (const Case& c : cases) {
      globals_->update_notice.publish(UpdateNotice{"2.0", c.url});
      QTest::mouseClick(window_->status_bar(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 10));
      const auto opens = ui_->texts_of("open");
      if (c.opens) {
        ++opened;
        QCOMPARE(opens.size(), opened);
        QCOMPARE(opens.back(), std::string(c.url));
      } else {
        QCOMPARE(opens.size(), opened);
      }
    }
  }

  void a_missing_format_is_refused_without_a_download() {
    window_->search_songs().arrived({song("Song", "1", "1")});  // 128 and 320
    window_->playlist_songs().arrived({song("Other", "")});     // 128 only
    struct Case {
      ListView* view;
      int selected;
      int quality;
    };
    const Case cases[] = {{window_->search_view(), 0, 4},
                          {window_->search_view(), 0, 3},
                          {window_->playlist_view(), 0, 2},
                          {window_->playlist_view(), 0, 3},
                          {window_->search_view(), -1, 1}};
    std::size_t refusals = 0;
    for (const Case& c : cases) {
      c.view->table().set_selected(c.selected);
      QCoreApplication::processEvents();
      if (c.selected >= 0) {
        right_click(c.view);
      } else {
        // No row: the pop-up does not open from the list; the last source stays.
        window_->open_song_popup(1);
      }
      QVERIFY(window_->song_popup()->isVisible());
      click(window_->song_popup()->quality_label(c.quality));
      QVERIFY(!window_->song_popup()->isVisible());
      const auto calls = ui_->calls();
      QCOMPARE(calls.size(), ++refusals);
      QCOMPARE(calls.back().kind, std::string("message"));
      QCOMPARE(calls.back().text, gbk("你要下载的音乐没有你选择的格式哟，请选择其他格式下载"));
      QCOMPARE(calls.back().caption, gbk("提示"));
      QCOMPARE(calls.back().icon, MessageIcon::information);
    }
    QCOMPARE(workers_->running(), 0);
    QCOMPARE(globals_->downloads.queue().size(), std::size_t{0});
  }

  void title_area_drags_and_buttons_act() {
    // Where the window system cannot move the window itself, it follows the mouse.
    QWidget* title = control("图片框_标题栏");
    const QPoint start = window_->pos();
    const QPoint grab = title->mapToGlobal(QPoint(300, 20));
    auto send = [&](QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
      QMouseEvent event(type, title->mapFromGlobal(QPointF(global)), QPointF(global),
                        type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                        Qt::NoModifier);
      QApplication::sendEvent(title, &event);
    };
    send(QEvent::MouseButtonPress, grab, Qt::LeftButton);
    send(QEvent::MouseMove, grab + QPoint(40, 25), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, grab + QPoint(40, 25), Qt::NoButton);
    QCOMPARE(window_->pos(), start + QPoint(40, 25));
    send(QEvent::MouseMove, grab + QPoint(90, 90), Qt::NoButton);  // released: stays
    QCOMPARE(window_->pos(), start + QPoint(40, 25));

    QCursor::setPos(QPoint(210, 160));
    click(control("图形按钮_菜单"));
    QVERIFY(window_->menu_window()->isVisible());
    QCOMPARE(window_->menu_window()->pos(), QCursor::pos());
    window_->menu_window()->hide();

    click(control("图形按钮_最小化"));
    QTRY_VERIFY(window_->windowState() & Qt::WindowMinimized);
  }

  void menu_items_open_their_windows() {
    struct Case {
      int item;
      const char* window;
    };
    for (const Case& c : {Case{0, "设置"}, Case{1, "关于软件"}}) {
      QString opened;
      QTimer::singleShot(0, this, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
          opened = modal->objectName();
          modal->close();
        }
      });
      window_->menu_window()->show_at(QPoint(10, 10));
      click(window_->menu_window()->item_label(c.item));
      QCOMPARE(opened, QString::fromUtf8(c.window));
    }
    // "复制歌曲信息" with no song chosen copies nothing.
    window_->song_popup()->show_at(QPoint(10, 10));
    click(window_->song_popup()->item_label(4));
    QVERIFY(ui_->calls().empty());
  }

  void task_and_file_menus_act_on_the_selected_row() {
    ListTable& downloads = window_->download_rows().table();
    for (int i = 1; i <= 3; ++i)
      globals_->downloads.queue().admit_paused(
          {"song" + std::to_string(i), "/nonexistent/s" + std::to_string(i) + ".mp3", "", {}}, 0,
          0);
    QTRY_COMPARE(downloads.row_count(), std::size_t{3});
    downloads.set_selected(1);
    QCoreApplication::processEvents();
    right_click(window_->download_view());
    MenuWindow* menus = window_->menu_window();
    QTRY_VERIFY(menus->task_menu()->isVisible());
    menus->task_menu()->hide();
    // Started, a listed download without an address fails at once and says so on its row.
    menus->start_task_action()->trigger();
    QTRY_COMPARE(downloads.cell(1, 2), gbk("下载失败"));
    QCOMPARE(downloads.row(1).tooltip.rfind(gbk("哎呀呀，创建下载任务失败了："), 0), 0u);
    menus->pause_task_action()->trigger();
    QCOMPARE(downloads.cell(1, 2), gbk("已暂停"));
    QCOMPARE(downloads.cell(0, 2), gbk("已暂停"));
    ui_->answer(true);
    menus->delete_task_action()->trigger();
    QCOMPARE(ui_->texts_of("ask").back(), gbk("确定删除本下载任务吗？"));
    QCOMPARE(downloads.row_count(), std::size_t{2});
    QCOMPARE(downloads.cell(1, 1), std::string("song3"));
    QCOMPARE(downloads.cell(1, 0), std::string("2"));

    // The finished list: a real file in the download folder, deleted on Yes.
    const std::string folder = globals_->downloads.settings().snapshot().setdir;
    const QString song =
        QString::fromStdString(utf8_from_gbk(folder)) + QStringLiteral("/晴天.mp3");
    QFile file(song);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("ID3");
    file.close();
    globals_->downloads.refresh_finished_list();
    ListTable& finished = window_->finished_rows().table();
    QTRY_COMPARE(finished.row_count(), std::size_t{1});
    finished.set_selected(0);
    QCoreApplication::processEvents();
    right_click(window_->finished_view());
    QTRY_VERIFY(menus->finished_menu()->isVisible());
    menus->finished_menu()->hide();
    ui_->answer(true);
    menus->delete_file_action()->trigger();
    QVERIFY(!QFile::exists(song));
    QTRY_COMPARE(finished.row_count(), std::size_t{0});
  }

  void no_tick_moves_the_row_while_its_question_is_up() {
    ListTable& downloads = window_->download_rows().table();
    for (int task = 1; task <= 3; ++task)
      globals_->downloads.queue().admit_paused(
          {"song" + std::to_string(task), "/nonexistent/x" + std::to_string(task) + ".mp3", "", {}},
          0, 0);
    QTRY_COMPARE(downloads.row_count(), std::size_t{3});
    // The question is up while ticks would come; the row deleted is the one chosen.
    downloads.set_selected(2);
    QCoreApplication::processEvents();
    ui_->modal = true;
    ui_->answer(true);
    window_->menu_window()->delete_task_action()->trigger();
    ui_->modal = false;
    QTRY_COMPARE(downloads.row_count(), std::size_t{2});
    QCOMPARE(downloads.cell(0, 1), std::string("song1"));
    QCOMPARE(downloads.cell(1, 1), std::string("song2"));
  }

  void help_shows_its_text_in_one_box() {
    window_->menu_window()->show_at(QPoint(10, 10));
    click(window_->menu_window()->item_label(2));
    const auto calls = ui_->calls();
    QCOMPARE(calls.size(), std::size_t{1});
    QCOMPARE(calls[0].kind, std::string("message"));
    QCOMPARE(calls[0].icon, MessageIcon::information);
    QVERIFY(calls[0].caption.empty());
    const QString text = QString::fromStdString(utf8_from_gbk(calls[0].text));
    QCOMPARE(text.count(QStringLiteral("\r\n")), 4);
    QVERIFY(text.startsWith(QStringLiteral("1.一定要登录账号")));
  }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
