// The whole desktop program against the stand-in service on 127.0.0.1: search, the quality
// choice in the song pop-up, the download through the list to the finished files (checked
// byte for byte), the playlists box, and the update notice.

#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QtTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>

#include <sys/mount.h>
#include <sys/stat.h>
#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>

#include "app/app.h"
#include "cover_picture.h"
#include "engine/partial_file.h"
#include "media_host.h"
#include "net/http.h"
#include "platform/codepage.h"
#include "platform/file_system.h"
#include "service/playlists.h"
#include "service/song_row.h"
#include "session/avatar_address.h"
#include "session/session_file.h"
#include "session/session_keys.h"
#include "settings/ini_file.h"
#include "support/list_view_clicks.h"
#include "support/login_page_driver.h"
#include "support/recording_ui.h"
#include "support/standin_process.h"
#include "tags/song_tags.h"
#include "ui/built_in_picture.h"
#include "ui/download_rows.h"
#include "ui/settings_window.h"

using namespace zarvex;

namespace {

std::string gbk(const char* utf8) {
  return gbk_from_utf8(utf8);
}
QString qt(const std::string& gbk_text) {
  return QString::fromStdString(utf8_from_gbk(gbk_text));
}

using test::right_click;

int find_row(const ListTable& list, std::size_t column, const std::string& text) {
  const auto rows = list.rows();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].cells.size() > column && rows[i].cells[column] == text) return static_cast<int>(i);
  }
  return -1;
}

int find_song(const SongList& list, const std::string& title) {
  const auto songs = list.songs();
  for (std::size_t i = 0; i < songs.size(); ++i) {
    if (songs[i].title == title) return static_cast<int>(i);
  }
  return -1;
}

// The download list and the boxes shown so far, for a failure message.
std::string describe(const ListTable& list, const std::vector<QtUi::Box>& boxes) {
  std::string text = "download list:";
  for (const ListRow& row : list.rows()) {
    text += "\n ";
    for (const std::string& cell : row.cells)
      text += " [" + utf8_from_gbk(cell) + "]";
  }
  for (const QtUi::Box& box : boxes)
    text += "\nbox: " + box.text.toStdString();
  return text;
}

bool contains(const std::vector<QString>& seen, const QString& text) {
  return std::find(seen.begin(), seen.end(), text) != seen.end();
}

// Whether the file at `path` (UTF-8) is the media host's file `media`, byte for byte.
bool same_as_media(const std::string& path, const std::string& media) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::int64_t size = standin::media_file_size(media);
  if (size <= 0 || static_cast<std::int64_t>(bytes.size()) != size) return false;
  std::string expected(static_cast<std::size_t>(size), '\0');
  standin::media_file_bytes(media, 0, expected.data(), expected.size());
  return bytes == expected;
}

// A tagged FLAC file: longer than the server's (its tags), ending in the server's frames, all
// that follows the 42 bytes of "fLaC" and the stream information.
bool keeps_server_flac_frames(const std::string& path, const std::string& media) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string server(static_cast<std::size_t>(standin::media_file_size(media)), '\0');
  standin::media_file_bytes(media, 0, server.data(), server.size());
  constexpr std::size_t kHead = 42;
  return server.size() > kHead && bytes.size() > server.size() &&
         bytes.compare(bytes.size() - (server.size() - kHead), server.size() - kHead, server,
                       kHead) == 0;
}

// The cookie text a page of `address` sees in the browser profile's store.
QString page_cookie_text(LoginProfile& profile, const QUrl& address) {
  QWebEnginePage page(profile.profile());
  QSignalSpy loaded(&page, &QWebEnginePage::loadFinished);
  page.load(address);
  if (!loaded.wait(20000) && loaded.isEmpty()) return QStringLiteral("<not loaded>");
  QString text = QStringLiteral("<no answer>");
  bool answered = false;
  page.runJavaScript(QStringLiteral("document.cookie"), [&](const QVariant& value) {
    text = value.toString();
    answered = true;
  });
  static_cast<void>(QTest::qWaitFor([&] { return answered; }, 20000));
  return text;
}

// The program with its home folder pointed at a fresh stand-in; signed in unless asked not to.
struct Program {
  QTemporaryDir home;
  test::StandinProcess standin;
  // Where the program keeps its files when a test puts them elsewhere than portable in `home`.
  std::optional<Places> places;
  std::unique_ptr<App> app;
  std::vector<QtUi::Box> boxes;
  QStringList opened;

  explicit Program(std::vector<std::string> extra = {}, bool signed_in = true)
      : standin([&] {
          extra.insert(extra.begin(), {"--write-config", home.path().toStdString()});
          return extra;
        }()) {
    if (!standin.ok()) return;
    start(signed_in);
  }

  // Starts the program (again) on the same folders; signed_in gives it a session at once,
  // else it has what it remembers.
  void start(bool signed_in = false) {
    app.reset();
    app =
        places ? std::make_unique<App>(*places) : std::make_unique<App>(home.path().toStdString());
    app->ui().set_box_handler([this](const QtUi::Box& box) {
      boxes.push_back(box);
      return true;
    });
    app->ui().set_open_handler([this](const QString& address) { opened << address; });
    if (signed_in) {
      app->globals().session.store("10001", "uin=o10001; skey=@Zx9aQ", "1829304");
      app->globals().session.set_logged_in(true);
    }
    window().show();
  }
  std::string login_folder() { return portable_places(home.path().toStdString()).login_folder; }

  MainWindow& window() { return app->main_window(); }
  Globals& globals() { return app->globals(); }
  template <class W = QWidget>
  W* control(const char* name) {
    return window().findChild<W*>(QString::fromUtf8(name));
  }
  QString status(int part) { return window().status_bar()->text(part); }
  // Searches `title` (UTF-8) through the search box; the song of that exact title, if listed.
  std::optional<SongRow> search_song(const char* title) {
    control<QLineEdit>("编辑框_搜索歌曲")->setText(QString::fromUtf8(title));
    auto* search = control<QPushButton>("按钮_搜索");
    QTest::mouseClick(search, Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return search->isEnabled(); }, 30000)) return std::nullopt;
    SongList& results = window().search_songs();
    const int at = find_song(results, gbk_from_utf8(title));
    if (at < 0) return std::nullopt;
    return results.songs().at(static_cast<std::size_t>(at));
  }
  // Chooses FLAC for `song` of the search list through its pop-up, as the user does; false
  // when the view never showed the list.
  bool choose_flac(const SongRow& song) {
    SongList& results = window().search_songs();
    const bool shown = QTest::qWaitFor([&] {
      return window().search_view()->model()->rowCount() ==
             static_cast<int>(results.songs().size());
    });
    if (!shown) return false;
    results.table().set_selected(find_song(results, song.title));
    QCoreApplication::processEvents();
    right_click(window().search_view());
    QTest::mouseClick(window().song_popup()->quality_label(4), Qt::LeftButton);
    return true;
  }
  // Waits until the song named `base` (GBK) is listed as finished and the download list is
  // empty; false when that did not happen within 150 s.
  bool arrives(const std::string& base) {
    return QTest::qWaitFor(
        [&] {
          return find_row(window().finished_rows().table(), 1, base) >= 0 &&
                 window().download_rows().table().row_count() == 0;
        },
        150 * 1000);
  }
};

}  // namespace

class DesktopEndToEndTest : public QObject {
  Q_OBJECT

 private slots:
  void search_choose_flac_and_download_it() {
    // A slow media host keeps the task in the list for a few ticks.
    Program program({"--rate-limit", "4194304"});
    QVERIFY2(program.standin.ok(), program.standin.startup_output().c_str());
    Globals& globals = program.globals();
    // Compared byte for byte below: the server's file, untagged.
    QVERIFY(globals.downloads.settings().write_setting("tags", "0"));
    globals.downloads.settings().load_settings();
    SongList& results = program.window().search_songs();

    auto* keyword = program.control<QLineEdit>("编辑框_搜索歌曲");
    keyword->setText(QStringLiteral("雨后的城市"));
    auto* search = program.control<QPushButton>("按钮_搜索");
    QTest::mouseClick(search, Qt::LeftButton);
    QVERIFY(!search->isEnabled());
    // The search has its keyword as typed at the click.
    keyword->setText(QStringLiteral("别的"));
    QTRY_VERIFY_WITH_TIMEOUT(search->isEnabled(), 30000);
    QCOMPARE(program.status(0), QStringLiteral("搜索完毕"));
    const int full = find_song(results, gbk("雨后的城市"));
    const int live = find_song(results, gbk("雨后的城市 (Live)"));
    QVERIFY(full >= 0 && live >= 0);
    QTRY_COMPARE(program.window().search_view()->model()->rowCount(),
                 static_cast<int>(results.songs().size()));

    // FLAC on a song without it: refused, nothing starts.
    results.table().set_selected(live);
    QCoreApplication::processEvents();
    right_click(program.window().search_view());
    QVERIFY(program.window().song_popup()->isVisible());
    QCOMPARE(program.window().song_source(), 1);
    QTest::mouseClick(program.window().song_popup()->quality_label(4), Qt::LeftButton);
    QCOMPARE(program.boxes.size(), std::size_t{1});
    QCOMPARE(program.boxes[0].text,
             QStringLiteral("你要下载的音乐没有你选择的格式哟，请选择其他格式下载"));
    QCOMPARE(program.boxes[0].caption, QStringLiteral("提示"));

    // FLAC on the song that has it.
    results.table().set_selected(full);
    QCoreApplication::processEvents();
    const SongRow chosen = results.songs().at(static_cast<std::size_t>(full));
    right_click(program.window().search_view());
    QTest::mouseClick(program.window().song_popup()->quality_label(4), Qt::LeftButton);
    QVERIFY(!program.window().song_popup()->isVisible());

    // Watch the list as the user sees it: the row runs, then leaves for the finished list.
    std::vector<QString> statuses;
    QAbstractItemModel* shown = program.window().download_view()->model();
    auto watch = [&] {
      for (int r = 0; r < shown->rowCount(); ++r) {
        const QString status = shown->index(r, download_status).data().toString();
        if (!contains(statuses, status)) statuses.push_back(status);
      }
    };
    connect(shown, &QAbstractItemModel::rowsInserted, this, watch);
    connect(shown, &QAbstractItemModel::dataChanged, this, watch);
    connect(shown, &QAbstractItemModel::modelReset, this, watch);
    ListTable& finished = program.window().finished_rows().table();
    const std::string base = chosen.singer + "-" + chosen.title;
    const bool arrived = program.arrives(base);
    QVERIFY2(arrived, describe(program.window().download_rows().table(), program.boxes).c_str());
    QVERIFY(contains(statuses, QStringLiteral("正在下载")));
    QCOMPARE(program.boxes.size(), std::size_t{1});  // no complaint on the way

    const ListRow done = finished.row(static_cast<std::size_t>(find_row(finished, 1, base)));
    QCOMPARE(done.cells[3], std::string("flac"));
    QCOMPARE(done.cells[4], gbk("有歌词"));

    // The file, byte for byte.
    const std::string folder = utf8_from_gbk(globals.downloads.settings().snapshot().setdir);
    const std::string path = folder + "/" + utf8_from_gbk(base) + ".flac";
    QVERIFY2(same_as_media(path, "F000" + chosen.media_mid + ".flac"), path.c_str());
  }

  void quit_half_way_and_continue_after_the_next_start() {
    // Slow enough that the exit comes half-way.
    Program program({"--rate-limit", "1048576"});
    QVERIFY2(program.standin.ok(), program.standin.startup_output().c_str());
    const std::optional<SongRow> found = program.search_song("雨后的城市");
    QVERIFY(found);
    const SongRow chosen = *found;
    QVERIFY(program.choose_flac(chosen));

    const std::string base = chosen.singer + "-" + chosen.title;
    const std::string path =
        program.globals().downloads.settings().snapshot().setdir + "/" + base + ".flac";  // GBK
    auto recorded = [&] {
      const auto record = decode_record(read_file(record_path(path)).value_or(""));
      return record ? std::count(record->done.begin(), record->done.end(), 1) : 0;
    };
    QVERIFY2(QTest::qWaitFor([&] { return recorded() >= 2; }, 60000),
             describe(program.window().download_rows().table(), program.boxes).c_str());

    // The exit question, answered yes: the task stops with its record saved.
    QSignalSpy ended(&program.window(), &MainWindow::end_program_requested);
    program.window().confirm_exit();
    QCOMPARE(ended.count(), 1);
    QCOMPARE(program.boxes.back().text, QStringLiteral("还有下载任务没有完成，是否要继续退出？"));
    QVERIFY(!partial_file_busy(path));
    const auto kept = recorded();
    QVERIFY(kept >= 2);
    QVERIFY(!path_exists(path));
    program.app.reset();

    // The next start lists the download paused; the finished list does not show it.
    program.start(true);
    ListTable& tasks = program.window().download_rows().table();
    ListTable& finished = program.window().finished_rows().table();
    const int row = find_row(tasks, download_name, base);
    QVERIFY2(row >= 0, describe(tasks, program.boxes).c_str());
    QCOMPARE(tasks.cell(static_cast<std::size_t>(row), download_status), gbk("已暂停"));
    QCOMPARE(find_row(finished, 1, base), -1);
    QCOMPARE(recorded(), kept);
    bool shown_early = false;
    QAbstractItemModel* finished_model =
        program.control<QAbstractItemView>("超级列表框_已完成列表")->model();
    auto watch = [&] {
      shown_early =
          shown_early || (find_row(finished, 1, base) >= 0 && path_exists(path + ".part"));
    };
    connect(finished_model, &QAbstractItemModel::modelReset, this, watch);
    connect(finished_model, &QAbstractItemModel::rowsInserted, this, watch);

    program.control<QPushButton>("按钮_下载_全部开始")->click();
    QCOMPARE(tasks.cell(static_cast<std::size_t>(row), download_status), gbk("正在下载"));
    QVERIFY2(program.arrives(base), describe(tasks, program.boxes).c_str());
    QVERIFY(!shown_early);
    const std::string folder =
        utf8_from_gbk(program.globals().downloads.settings().snapshot().setdir);
    const std::string file = folder + "/" + utf8_from_gbk(base) + ".flac";
    // Tagged (the default) as a song started in this run would be, though its start's order
    // went with the first run: names, cover, and the server's frames.
    program.globals().downloads.tagger().wait_idle();
    SongTags tags;
    QVERIFY(read_song_tags(file, tags));
    QCOMPARE(tags.title, std::string("雨后的城市"));
    QCOMPARE(tags.artist, utf8_from_gbk(chosen.singer));
    QCOMPARE(tags.album, utf8_from_gbk(chosen.album));
    QVERIFY(!chosen.album_mid.empty());
    QVERIFY(tags.cover == standin::cover_jpeg(chosen.album_mid));
    QVERIFY2(keeps_server_flac_frames(file, "F000" + chosen.media_mid + ".flac"), file.c_str());
    QVERIFY(!path_exists(path + ".part") && !path_exists(record_path(path)));
  }

  void playlists_fill_the_box_in_reverse_and_load_on_choice() {
    Program program;
    QVERIFY2(program.standin.ok(), program.standin.startup_output().c_str());
    Globals& globals = program.globals();

    // What the service says, asked directly.
    const SessionRecord session = globals.session.snapshot();
    std::string cookie = session.cookie;
    std::vector<Playlist> answer;
    QVERIFY(fetch_playlists(session, cookie, globals.endpoints, answer));
    QVERIFY(answer.size() >= 2);

    auto* box = program.control<QComboBox>("组合框_歌单列表");
    auto* fetch = program.control<QPushButton>("按钮_获取歌单列表");
    QTest::mouseClick(fetch, Qt::LeftButton);
    QVERIFY(!fetch->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(fetch->isEnabled() && box->count() == static_cast<int>(answer.size()),
                             30000);
    for (int i = 0; i < box->count(); ++i) {
      QCOMPARE(box->itemText(i),
               qt(answer[answer.size() - 1 - static_cast<std::size_t>(i)].diss_name));
    }
    QCOMPARE(box->currentIndex(), 0);
    QCOMPARE(box->currentText(), qt(answer.back().diss_name));

    SongList& songs = program.window().playlist_songs();
    auto expect_songs_of = [&](int position) {
      std::vector<SongRow> rows;
      const Playlist& playlist = answer[answer.size() - 1 - static_cast<std::size_t>(position)];
      QVERIFY(fetch_playlist_songs(session, playlist.tid, globals.endpoints, rows));
      QTRY_VERIFY_WITH_TIMEOUT(program.status(0) == QStringLiteral("获取歌单完毕") &&
                                   songs.songs().size() == rows.size(),
                               30000);
      const std::vector<SongRow> shown = songs.songs();
      for (std::size_t i = 0; i < rows.size(); ++i) {
        QCOMPARE(qt(shown[i].mid), qt(rows[i].mid));
      }
    };

    // The first playlist's songs follow the fetch by themselves; choosing it again loads
    // nothing.
    expect_songs_of(0);
    QTRY_COMPARE_WITH_TIMEOUT(program.app->workers().running(), 0, 30000);
    program.window().set_status_text(0, {});
    emit box->activated(0);
    QCoreApplication::processEvents();
    QCOMPARE(program.app->workers().running(), 0);
    QCOMPARE(program.status(0), QString());

    // Choosing a playlist leaves what the user copied on the clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("the user's own text"));
    box->setCurrentIndex(1);
    emit box->activated(1);
    expect_songs_of(1);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("the user's own text"));
    program.window().set_status_text(0, {});
    box->setCurrentIndex(0);
    emit box->activated(0);
    expect_songs_of(0);
  }

  // Batch mode: three checked songs, one without FLAC; one quality choice starts the two that
  // have it and one box names the one skipped; "复制歌曲信息" copies the checked songs' names.
  void batch_mode_downloads_the_checked_songs_and_copies_their_names() {
    Program program;
    QVERIFY2(program.standin.ok(), program.standin.startup_output().c_str());
    Globals& globals = program.globals();
    SongList& results = program.window().search_songs();
    program.control<QLineEdit>("编辑框_搜索歌曲")->setText(QStringLiteral("雨后的城市"));
    auto* search = program.control<QPushButton>("按钮_搜索");
    QTest::mouseClick(search, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(search->isEnabled(), 30000);
    QAbstractItemModel* shown = program.window().search_view()->model();
    QTRY_COMPARE(shown->rowCount(), static_cast<int>(results.songs().size()));

    // Two songs with FLAC and one without, in list order.
    std::vector<int> chosen;
    int with_flac = 0;
    int without = -1;
    const std::vector<SongRow> songs = results.songs();
    for (int i = 0; i < static_cast<int>(songs.size()); ++i) {
      const bool flac =
          quality_tags(songs[static_cast<std::size_t>(i)]).find("flac") != std::string::npos;
      if (flac && with_flac < 2) {
        ++with_flac;
        chosen.push_back(i);
      } else if (!flac && without < 0) {
        without = i;
        chosen.push_back(i);
      }
    }
    QCOMPARE(chosen.size(), std::size_t{3});
    QVERIFY(without >= 0);

    // No boxes before batch mode; the button turns them on and names the way back.
    auto* batch = program.control<QPushButton>("按钮_批量下载选中");
    QVERIFY(!(shown->flags(shown->index(0, 0)) & Qt::ItemIsUserCheckable));
    QVERIFY(!program.control<QPushButton>("按钮_下载选中_搜索")->isVisible());
    QTest::mouseClick(batch, Qt::LeftButton);
    QCOMPARE(batch->text(), QStringLiteral("关闭批量下载"));
    QVERIFY(program.control<QPushButton>("按钮_下载选中_搜索")->isVisible());
    QVERIFY(shown->flags(shown->index(0, 0)) & Qt::ItemIsUserCheckable);

    // "全选" checks every row, "全不选" none; then the three by hand.
    QTest::mouseClick(program.control<QPushButton>("按钮_全选_搜索"), Qt::LeftButton);
    QCOMPARE(results.checked_songs().size(), songs.size());
    QCOMPARE(shown->index(1, 0).data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
    QTest::mouseClick(program.control<QPushButton>("按钮_全不选_搜索"), Qt::LeftButton);
    QVERIFY(results.checked_songs().empty());
    for (int row : chosen)
      QVERIFY(shown->setData(shown->index(row, 0), Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(results.checked_songs().size(), std::size_t{3});

    // "复制歌曲信息": the checked songs, one line each.
    results.table().set_selected(chosen.front());
    QCoreApplication::processEvents();
    right_click(program.window().search_view());
    QTest::mouseClick(program.window().song_popup()->item_label(4), Qt::LeftButton);
    QString lines;
    for (int row : chosen) {
      const SongRow& song = songs[static_cast<std::size_t>(row)];
      if (!lines.isEmpty()) lines += "\n";
      lines += qt(song.title + " - " + song.singer + " - " + song.album);
    }
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), lines);

    // "下载选中" asks the quality once; FLAC for all three.
    QTest::mouseClick(program.control<QPushButton>("按钮_下载选中_搜索"), Qt::LeftButton);
    QVERIFY(program.window().song_popup()->isVisible());
    QTest::mouseClick(program.window().song_popup()->quality_label(4), Qt::LeftButton);
    QCOMPARE(program.boxes.size(), std::size_t{1});
    const QString skipped = qt(songs[static_cast<std::size_t>(without)].title);
    QCOMPARE(program.boxes[0].text,
             QStringLiteral("有1首歌曲没有你选择的格式，已跳过：《") + skipped + "》");
    QCOMPARE(program.status(status_service), QStringLiteral("批量下载：开始2首，跳过1首"));

    for (int row : chosen) {
      if (row == without) continue;
      const SongRow& song = songs[static_cast<std::size_t>(row)];
      const bool arrived = program.arrives(song.singer + "-" + song.title);
      QVERIFY2(arrived, describe(program.window().download_rows().table(), program.boxes).c_str());
    }
    const std::string folder = utf8_from_gbk(globals.downloads.settings().snapshot().setdir);
    int flac_files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      flac_files += entry.path().extension() == ".flac";
    QCOMPARE(flac_files, 2);
    QCOMPARE(program.boxes.size(), std::size_t{1});

    // Off again: no boxes, the checks gone.
    QTest::mouseClick(batch, Qt::LeftButton);
    QCOMPARE(batch->text(), QStringLiteral("开启批量下载"));
    QVERIFY(!(shown->flags(shown->index(0, 0)) & Qt::ItemIsUserCheckable));
    QVERIFY(results.checked_songs().empty());
  }

  void update_notice_reaches_the_status_bar() {
    struct Case {
      const char* published;
      const char* status;
    };
    const Case cases[] = {{"1.9.1", "版本：1.9.1 最新：1.9"},
                          {"2.0.0", "版本：1.9.1 最新：点击更新"}};
    for (const Case& c : cases) {
      Program program({"--announce-version", c.published});
      QVERIFY2(program.standin.ok(), program.standin.startup_output().c_str());
      QTRY_COMPARE_WITH_TIMEOUT(program.status(1), QString::fromUtf8(c.status), 30000);
      // A click on the status bar opens the published download page.
      QTest::mouseClick(program.window().status_bar(), Qt::LeftButton, Qt::NoModifier,
                        QPoint(200, 10));
      QCOMPARE(program.opened.size(), 1);
      QVERIFY(program.opened[0].startsWith(QString::fromStdString(program.standin.http_base())));
    }
  }

  // A new user: searching asks for a login; closing the first login window changes nothing;
  // a click on the avatar box and a completed login on the stand-in's page sign in, and the
  // search then runs.
  void signing_in_through_the_avatar_box_enables_search() {
    Program program({}, false);
    QVERIFY2(program.standin.ok(), program.standin.startup_output().c_str());
    Globals& globals = program.globals();
    ClickLabel* avatar = program.window().avatar_box();
    QCOMPARE(avatar, program.control<ClickLabel>("图片框_头像"));
    auto* search = program.control<QPushButton>("按钮_搜索");
    program.control<QLineEdit>("编辑框_搜索歌曲")->setText(QStringLiteral("雨后的城市"));
    // The announcement check of the start runs on a worker of its own; once it ended, a worker
    // seen below is one the click started.
    QTRY_COMPARE_WITH_TIMEOUT(program.app->workers().running(), 0, 30000);

    QTest::mouseClick(search, Qt::LeftButton);
    QCOMPARE(program.boxes.size(), std::size_t{1});
    QCOMPARE(program.boxes[0].text, QStringLiteral("请点击头像登录后使用"));
    QCOMPARE(program.app->workers().running(), 0);

    // The first window is closed once its page shows.
    const QImage default_avatar = built_in_picture(QStringLiteral("default_avatar")).toImage();
    avatar->setPixmap(QPixmap(8, 8));
    program.window().set_status_text(status_login, {});
    test::when_login_window_shows(this, test::close_after_page_loads);
    QTest::mouseClick(avatar, Qt::LeftButton);
    QVERIFY(!globals.session.logged_in());
    QCOMPARE(globals.session.snapshot().uin, std::string());
    QCOMPARE(program.status(status_login), QStringLiteral("状态：未登录"));
    QCOMPARE(avatar->pixmap().toImage(), default_avatar);

    // The second is used: the stand-in pads the account to "o0007654321". The invitation to
    // log in, back in the box, goes with the login.
    auto* box = program.control<QLineEdit>("编辑框_搜索歌曲");
    box->setText(QStringLiteral("点击头像登录QQ账号后使用哟"));
    QPointer<LoginWindow> shown;
    test::when_login_window_shows(this, [&](LoginWindow* window) {
      shown = window;
      test::log_in_as(window, QStringLiteral("7654321"));
    });
    QTest::mouseClick(avatar, Qt::LeftButton);
    QVERIFY(shown.isNull() || !shown->isVisible());
    QCOMPARE(program.boxes.size(), std::size_t{1});  // no question on a first login
    QCOMPARE(box->text(), QString());
    box->setText(QStringLiteral("雨后的城市"));

    const SessionRecord session = globals.session.snapshot();
    QVERIFY(session.logged_in);
    QCOMPARE(session.uin, std::string("7654321"));
    const QString skey = test::stored_skey(login_profile(program.login_folder()));
    QVERIFY(skey.startsWith('@'));
    QCOMPARE(session.g_tk, gtk_hash(skey.toStdString()));
    QCOMPARE(program.status(status_login), QStringLiteral("状态：已登录"));

    const QImage round = avatar->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(round.size(), QSize(100, 100));
    QCOMPARE(qAlpha(round.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(round.pixel(99, 0)), 0);
    const std::string png = fetch_with_headers(
        avatar_address(globals.endpoints.avatar, session.uin), {}, globals.endpoints.http);
    QImage service_picture;
    QVERIFY(service_picture.loadFromData(reinterpret_cast<const uchar*>(png.data()),
                                         static_cast<int>(png.size())));
    QCOMPARE(round.pixel(50, 50),
             service_picture.convertToFormat(QImage::Format_ARGB32).pixel(50, 50));

    QTest::mouseClick(search, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(search->isEnabled() && program.app->workers().running() == 0, 30000);
    QCOMPARE(program.status(status_service), QStringLiteral("搜索完毕"));
    QVERIFY(find_song(program.window().search_songs(), gbk("雨后的城市")) >= 0);
    QCOMPARE(program.boxes.size(), std::size_t{1});
  }

  // A sign-in lasts: the program started again on the same folders shows the account, its
  // picture and "状态：已登录" without the login window. "退出登录" in the menu forgets the
  // login and the login browser's cookies, and the next start is signed out.
  void the_login_lasts_across_starts_until_signed_out() {
    Program program({}, false);
    QVERIFY2(program.standin.ok(), program.standin.startup_output().c_str());
    test::when_login_window_shows(
        this, [](LoginWindow* window) { test::log_in_as(window, QStringLiteral("7654321")); });
    QTest::mouseClick(program.window().avatar_box(), Qt::LeftButton);
    QVERIFY(program.globals().session.logged_in());
    const SessionRecord signed_in = program.globals().session.snapshot();
    QCOMPARE(signed_in.uin, std::string("7654321"));
    const QImage round = program.window().avatar_box()->pixmap().toImage();
    const QImage default_avatar = built_in_picture(QStringLiteral("default_avatar")).toImage();
    QVERIFY(!round.isNull() && round != default_avatar);

    // The remembered login holds cookies: the owner's alone.
    const std::string folder = program.login_folder();
    struct stat info {};
    QCOMPARE(::stat((folder + "/session").c_str(), &info), 0);
    QCOMPARE(info.st_mode & 0777, 0600u);
    QCOMPARE(::stat(folder.c_str(), &info), 0);
    QCOMPARE(info.st_mode & 0777, 0700u);
    LoginProfile& profile = login_profile(folder);
    const QString skey = test::stored_skey(profile);
    QVERIFY(!skey.isEmpty());
    const QUrl login_page(QString::fromStdString(program.globals().endpoints.login) +
                          QStringLiteral("/"));
    QVERIFY(page_cookie_text(profile, login_page).contains(QStringLiteral("skey=") + skey));

    program.start();
    const std::size_t boxes_before = program.boxes.size();
    Globals& again = program.globals();
    QVERIFY(again.session.logged_in());
    const SessionRecord restored = again.session.snapshot();
    QCOMPARE(restored.uin, signed_in.uin);
    QCOMPARE(restored.cookie, signed_in.cookie);
    QCOMPARE(restored.g_tk, signed_in.g_tk);
    QCOMPARE(program.status(status_login), QStringLiteral("状态：已登录"));
    QCOMPARE(program.window().avatar_box()->pixmap().toImage(), round);
    // Signed in, the avatar asks before a new login; No keeps the account.
    program.app->ui().set_box_handler([&](const QtUi::Box& box) {
      program.boxes.push_back(box);
      return false;
    });
    QTest::mouseClick(program.window().avatar_box(), Qt::LeftButton);
    QCOMPARE(program.boxes.size(), boxes_before + 1);
    QCOMPARE(program.boxes.back().text, QStringLiteral("已经登录一个QQ账户了，要重新登录吗？"));
    QVERIFY(again.session.logged_in());

    // Signing out, from the menu window's last item.
    MenuWindow* menu = program.window().menu_window();
    menu->show_at(program.window().mapToGlobal(QPoint(300, 40)));
    ClickLabel* sign_out_item = menu->item_label(menu->item_count() - 1);
    QCOMPARE(sign_out_item->objectName(), QStringLiteral("标签6"));
    QCOMPARE(sign_out_item->text().trimmed(), QStringLiteral("退出登录"));
    QTest::mouseClick(sign_out_item, Qt::LeftButton);
    QVERIFY(!menu->isVisible());
    QVERIFY(!again.session.logged_in());
    QCOMPARE(again.session.snapshot().uin, std::string());
    QCOMPARE(again.session.snapshot().cookie, std::string());
    QCOMPARE(program.status(status_login), QStringLiteral("状态：未登录"));
    QCOMPARE(program.window().avatar_box()->pixmap().toImage(), default_avatar);
    QCOMPARE(program.control<QLineEdit>("编辑框_搜索歌曲")->text(),
             QStringLiteral("点击头像登录QQ账号后使用哟"));
    QVERIFY(!load_session(folder).has_value());

    // What the login browser's store still gives a page of the login host: nothing of the
    // login (before signing out, the same page saw its skey).
    QCOMPARE(page_cookie_text(profile, login_page), QString());

    program.start();
    QVERIFY(!program.globals().session.logged_in());
    QCOMPARE(program.window().avatar_box()->pixmap().toImage(), default_avatar);
  }

  // The service as it answers today: the site signs in by itself after the account login, the
  // search and the key come through the gateway, and a paid-only song is refused with its
  // reason while a free one arrives byte for byte.
  void today_sign_in_search_and_download_through_the_gateway() {
    Program program({"--era", "today"}, false);
    QVERIFY2(program.standin.ok(), program.standin.startup_output().c_str());
    Globals& globals = program.globals();
    test::when_login_window_shows(
        this, [](LoginWindow* window) { test::log_in_as(window, QStringLiteral("7654321")); });
    QTest::mouseClick(program.window().avatar_box(), Qt::LeftButton);
    const SessionRecord session = globals.session.snapshot();
    QVERIFY(session.logged_in);
    QVERIFY(!session.site_key.empty());
    QCOMPARE(program.status(status_login), QStringLiteral("状态：已登录"));

    SongList& results = program.window().search_songs();
    auto* search = program.control<QPushButton>("按钮_搜索");
    const auto search_for = [&](const QString& keyword) {
      program.control<QLineEdit>("编辑框_搜索歌曲")->setText(keyword);
      QTest::mouseClick(search, Qt::LeftButton);
      return QTest::qWaitFor([&] { return search->isEnabled(); }, 30000);
    };
    const auto choose_flac = [&](const std::string& title) {
      const int row = find_song(results, gbk(title.c_str()));
      if (row < 0) return false;
      results.table().set_selected(row);
      QCoreApplication::processEvents();
      right_click(program.window().search_view());
      QTest::mouseClick(program.window().song_popup()->quality_label(4), Qt::LeftButton);
      return true;
    };

    // A paid-only song: refused with its reason; no task, no file.
    QVERIFY(search_for(QStringLiteral("窗台上的猫")));
    QCOMPARE(program.status(status_service), QStringLiteral("搜索完毕"));
    QVERIFY(choose_flac("窗台上的猫"));
    QVERIFY(QTest::qWaitFor([&] { return !program.boxes.empty(); }, 30000));
    QCOMPARE(program.boxes[0].text,
             QStringLiteral("《窗台上的猫》无法下载：没有这首歌曲这个音质的下载权限（付费歌曲或"
                            "地区限制）"));
    QCOMPARE(program.window().download_rows().table().row_count(), std::size_t{0});

    // A free one arrives.
    QVERIFY(search_for(QStringLiteral("雨后的城市")));
    const int full = find_song(results, gbk("雨后的城市"));
    QVERIFY(full >= 0);
    const SongRow chosen = results.songs().at(static_cast<std::size_t>(full));
    QVERIFY(choose_flac("雨后的城市"));
    const std::string base = chosen.singer + "-" + chosen.title;
    const bool arrived = program.arrives(base);
    QVERIFY2(arrived, describe(program.window().download_rows().table(), program.boxes).c_str());
    QCOMPARE(program.boxes.size(), std::size_t{1});
    const std::string folder = utf8_from_gbk(globals.downloads.settings().snapshot().setdir);
    // Tagged (the default): the album's cover named by the gateway's answer, the FLAC frames
    // as the server sent them.
    globals.downloads.tagger().wait_idle();
    const std::string path = folder + "/" + utf8_from_gbk(base) + ".flac";
    SongTags tags;
    QVERIFY(read_song_tags(path, tags));
    QCOMPARE(tags.title, std::string("雨后的城市"));
    QVERIFY(!chosen.album_mid.empty());
    QVERIFY(tags.cover == standin::cover_jpeg(chosen.album_mid));
    QVERIFY(keeps_server_flac_frames(path, "F000" + chosen.media_mid + ".flac"));

    // Nothing of the refused song on disk.
    const std::string paid = utf8_from_gbk(gbk("窗台上的猫"));
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      QVERIFY(entry.path().filename().string().find(paid) == std::string::npos);
  }

  // Each cause of a failed download reaches the window in its own words: a task the engine
  // refuses in the box after "哎呀呀，创建下载任务失败了", a job that fails in the status bar and
  // the row's tooltip after "下载失败".
  void each_failure_cause_reaches_the_window() {
    struct Case {
      const char* why;
      std::vector<std::string> flags;
      const char* says;
      // Points the download folder somewhere (given the song's base name, UTF-8); false when
      // it cannot be set up here.
      std::function<bool(const QString& home, const std::string& base, std::string& folder)>
          prepare;
    };
    std::unique_ptr<PartialFile> held;
    std::string mounted;
    const std::vector<Case> cases = {
        {"the host refuses", {"--refuse-get"}, "下载失败：媒体服务器拒绝了下载（HTTP 403）", {}},
        {"the file changed", {"--changed-file"}, "下载失败：服务器上的文件已经变了", {}},
        {"the connection fails", {"--cut-answers"}, "下载失败：连接失败：", {}},
        {"the folder cannot be written",
         {},
         "哎呀呀，创建下载任务失败了：下载目录无法写入",
         [](const QString& home, const std::string&, std::string& folder) {
           std::ofstream(home.toStdString() + "/not-a-folder") << "x";
           folder = home.toStdString() + "/not-a-folder/songs";
           return true;
         }},
        {"another program holds the partial file",
         {},
         "哎呀呀，创建下载任务失败了：这首歌的临时文件正被另一个程序使用",
         [&held](const QString& home, const std::string& base, std::string& folder) {
           folder = home.toStdString() + "/songs";
           std::filesystem::create_directories(folder);
           held = std::make_unique<PartialFile>(take_partial_file(
               gbk_from_utf8(folder + "/" + base + ".flac"), FileIdentity{100, "", ""}, 1048576));
           return held->error.empty();
         }},
        {"the disk is full",
         {},
         "哎呀呀，创建下载任务失败了：磁盘空间不足，还需 ",
         [&mounted](const QString& home, const std::string&, std::string& folder) {
           folder = home.toStdString() + "/small";
           std::filesystem::create_directories(folder);
           if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=2m") != 0) return false;
           mounted = folder;
           return true;
         }},
    };
    for (const Case& c : cases) {
      Program program(c.flags);
      QVERIFY2(program.standin.ok(), program.standin.startup_output().c_str());
      Globals& globals = program.globals();
      QVERIFY(globals.downloads.settings().write_setting("tags", "0"));
      const std::optional<SongRow> found = program.search_song("雨后的城市");
      QVERIFY(found);
      const SongRow chosen = *found;
      if (c.prepare) {
        std::string folder;
        if (!c.prepare(program.home.path(), utf8_from_gbk(chosen.singer + "-" + chosen.title),
                       folder)) {
          qInfo("skipped: %s (cannot set it up here)", c.why);
          continue;
        }
        QVERIFY(globals.downloads.settings().write_setting("setdir", gbk_from_utf8(folder)));
      }
      globals.downloads.settings().load_settings();
      QVERIFY(program.choose_flac(chosen));

      const QString says = QString::fromUtf8(c.says);
      QAbstractItemModel* rows = program.window().download_view()->model();
      const auto told = [&] {
        for (const auto& box : program.boxes) {
          if (box.text.startsWith(says)) return true;
        }
        if (!program.status(status_service).contains(says)) return false;
        for (int r = 0; r < rows->rowCount(); ++r) {
          if (rows->index(r, download_name).data(Qt::ToolTipRole).toString().startsWith(says))
            return true;
        }
        return false;
      };
      const bool seen = QTest::qWaitFor(told, 60000);
      QVERIFY2(seen, (std::string(c.why) + ": " + program.status(status_service).toStdString() +
                      " / " + describe(program.window().download_rows().table(), program.boxes))
                         .c_str());
      held.reset();
      program.app.reset();
      if (!mounted.empty()) {
        ::umount(mounted.c_str());
        mounted.clear();
      }
    }
  }

  // Songs named beyond GBK on a desktop whose music folder is "~/음악" in a home named "søren":
  // the default download folder is that music folder's, the list shows every character, two
  // Korean songs of one singer get two files, the tags carry the service's names with every
  // singer, and a folder of any name chosen in the settings is saved, read back, downloaded
  // into, listed and deleted from.
  void names_beyond_gbk_in_the_lists_files_tags_and_folders() {
    Program program;
    QVERIFY2(program.standin.ok(), program.standin.startup_output().c_str());
    const std::string user = program.home.path().toStdString() + "/søren";
    const Places places = installed_places({user, "", "", user + "/음악"});
    std::filesystem::create_directories(std::filesystem::path(places.settings_file).parent_path());
    std::filesystem::copy_file(portable_places(program.home.path().toStdString()).settings_file,
                               places.settings_file);
    program.places = places;
    program.start(true);
    Globals& globals = program.globals();
    const std::string music = user + "/음악/Zarvex";
    QCOMPARE(utf8_from_gbk(globals.downloads.settings().snapshot().setdir), music);
    QVERIFY(std::filesystem::is_directory(music));

    // The list as the user sees it.
    QVERIFY(program.search_song("밤의 夜曲"));
    QAbstractItemModel* shown = program.window().search_view()->model();
    QTRY_COMPARE(shown->rowCount(),
                 static_cast<int>(program.window().search_songs().songs().size()));
    std::set<std::vector<std::string>> rows;
    for (int r = 0; r < shown->rowCount(); ++r) {
      rows.insert({shown->index(r, 1).data().toString().toStdString(),
                   shown->index(r, 2).data().toString().toStdString(),
                   shown->index(r, 3).data().toString().toStdString()});
    }
    QCOMPARE(rows, (std::set<std::vector<std::string>>{{"밤의 夜曲", "한별", "별빛 정원"}}));

    // Two Korean songs of one singer and the song of two singers: a file each.
    struct Chosen {
      const char* keyword;
      const char* listed;  // the list's title
      const char* base;    // the file's name
    } chosen[] = {
        {"밤의 夜曲", "밤의 夜曲", "한별-밤의 夜曲"},
        {"별의 夜曲", "별의 夜曲", "한별-별의 夜曲"},
        {"Nocturne", "夜曲-Nocturne？ Op9  No2", "KaitoK  The Dots-夜曲-Nocturne？ Op9  No2"},
    };
    for (const Chosen& c : chosen) {
      program.search_song(c.keyword);
      const int at = find_song(program.window().search_songs(), gbk(c.listed));
      QVERIFY2(at >= 0, c.listed);
      QVERIFY(program.choose_flac(
          program.window().search_songs().songs().at(static_cast<std::size_t>(at))));
      QVERIFY2(program.arrives(gbk(c.base)),
               describe(program.window().download_rows().table(), program.boxes).c_str());
    }
    globals.downloads.tagger().wait_idle();
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(music))
      files.insert(entry.path().filename().string());
    std::set<std::string> expected;
    for (const Chosen& c : chosen) {
      expected.insert(std::string(c.base) + ".flac");
      expected.insert(std::string(c.base) + ".lrc");
    }
    QCOMPARE(files, expected);
    TagLib::FileRef tagged((music + "/" + chosen[2].base + ".flac").c_str());
    QVERIFY(!tagged.isNull());
    const TagLib::PropertyMap properties = tagged.file()->properties();
    QCOMPARE(properties["TITLE"].toString().to8Bit(true),
             std::string("夜曲/Nocturne? Op.9 & No.2"));
    QCOMPARE(properties["ARTIST"].size(), 2u);
    QCOMPARE(properties["ARTIST"][0].to8Bit(true), std::string("Kaito.K & The Dots"));
    QCOMPARE(properties["ARTIST"][1].to8Bit(true), std::string("Mira/Sol"));
    QCOMPARE(properties["ALBUM"].toString().to8Bit(true), std::string("Vol.2 晨.光"));

    // A folder named in the settings window: saved in UTF-8, shown again, downloaded into.
    const std::string other = user + "/노래 søren 🎵";
    std::filesystem::create_directories(other);
    {
      SettingsWindow settings(globals.downloads.settings(), program.app->ui(), &program.window());
      settings.findChild<QLineEdit*>(QStringLiteral("编辑框_歌曲保存目录"))
          ->setText(QString::fromStdString(other));
      QTest::mouseClick(settings.findChild<QPushButton*>(QStringLiteral("按钮_保存")),
                        Qt::LeftButton);
    }
    QCOMPARE(read_ini_value(places.settings_file, "musicset", "setdir", {}, IniTextForm::utf8),
             other);
    {
      SettingsWindow again(globals.downloads.settings(), program.app->ui(), &program.window());
      QCOMPARE(again.findChild<QLineEdit*>(QStringLiteral("编辑框_歌曲保存目录"))->text(),
               QString::fromStdString(other));
    }
    QVERIFY(program.search_song("🎵 音乐盒"));
    const int box_song = find_song(program.window().search_songs(), gbk("🎵 音乐盒"));
    QVERIFY(box_song >= 0);
    QVERIFY(program.choose_flac(
        program.window().search_songs().songs().at(static_cast<std::size_t>(box_song))));
    const std::string base = gbk("周一鸣-🎵 音乐盒");
    QVERIFY2(program.arrives(base),
             describe(program.window().download_rows().table(), program.boxes).c_str());
    const std::string song_file = other + "/周一鸣-🎵 音乐盒.flac";
    QVERIFY(std::filesystem::exists(song_file));

    // Listed from that folder, and deleted from the list.
    ListTable& finished = program.window().finished_rows().table();
    const int row = find_row(finished, 1, base);
    QVERIFY(row >= 0);
    finished.set_selected(row);
    QCoreApplication::processEvents();
    program.window().menu_window()->delete_file_action()->trigger();
    QVERIFY(!std::filesystem::exists(song_file));
    QTRY_COMPARE(find_row(finished, 1, base), -1);
  }
};

QTEST_MAIN(DesktopEndToEndTest)
#include "desktop_e2e_test.moc"
