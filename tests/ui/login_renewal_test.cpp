// The desktop program keeps its login working against the stand-in's today era, whose keys
// last three days (the tests age them with its test route): a kept login with an aged key is
// renewed at start on a worker, without any window, and a song downloads with the new key; a
// login made in the login window is renewed before a download once it has aged; an expired
// login that cannot be renewed says so in the status bar and for a song, and the avatar offers
// the login again; a renewal refused for now keeps the key and says so once.

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "app/app.h"
#include "e2e/standin_fetch.h"
#include "platform/codepage.h"
#include "service/song_row.h"
#include "session/session_file.h"
#include "session/session_keys.h"
#include "support/cli_process.h"
#include "support/list_view_clicks.h"
#include "support/login_page_driver.h"
#include "support/standin_process.h"
#include "ui/built_in_picture.h"
#include "ui/login/login_window.h"

using namespace zarvex;

namespace {

constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDays4 = 4 * 24 * kHour;

// Counts the login windows that show while it lives.
class LoginWindowWatch : public QObject {
 public:
  LoginWindowWatch() {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<LoginWindow*>(widget);
        if (window != nullptr && window->isVisible() && window != seen_) {
          seen_ = window;
          ++shown_;
        }
      }
    });
    timer_.start();
  }
  int shown() const { return shown_; }

 private:
  QTimer timer_;
  QPointer<LoginWindow> seen_;
  int shown_ = 0;
};

struct Program {
  QTemporaryDir home;
  std::unique_ptr<test::StandinProcess> standin;
  std::unique_ptr<App> app;
  std::vector<QtUi::Box> boxes;

  explicit Program(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--era",  "today",          "--key-lifetime",
                                     "259200", "--write-config", home.path().toStdString()};
    args.insert(args.end(), extra.begin(), extra.end());
    standin = std::make_unique<test::StandinProcess>(args);
  }
  std::string folder() const { return home.path().toStdString(); }
  std::string login_folder() const { return portable_places(folder()).login_folder; }

  // The terminal client's QR code login, the test scanning in the phone's place.
  bool sign_in_from_the_terminal() {
    test::CliProcess login({"--home", folder(), "login"});
    if (!login.wait_for("请用手机QQ扫描二维码")) return false;
    if (test::fetch(standin->http_base() + "/test/qr/scan").body != "67") return false;
    if (!login.wait_for("已扫描，请在手机上确认")) return false;
    if (test::fetch(standin->http_base() + "/test/qr/scan").body != "0") return false;
    return login.finish().exit_code == 0;
  }
  bool age_standin_keys(std::int64_t seconds) {
    return test::fetch(standin->http_base() + "/test/keys/age?seconds=" + std::to_string(seconds))
               .status == 200;
  }
  // The kept login's key made `seconds` earlier; with `drop_tokens` without what renews it.
  bool age_saved_key(std::int64_t seconds, bool drop_tokens = false) {
    std::optional<StoredSession> session = load_session(login_folder());
    if (!session) return false;
    session->key.created -= seconds;
    if (drop_tokens) {
      for (const char* name : {"psrf_qqrefresh_token", "psrf_qqaccess_token", "psrf_qqopenid"}) {
        const std::size_t at = session->cookie.find(std::string("; ") + name + "=");
        const std::size_t end = session->cookie.find(';', at + 2);
        session->cookie.erase(at, end == std::string::npos ? std::string::npos : end - at);
      }
    }
    return save_session_keeping_picture(login_folder(), *session);
  }

  void start() {
    app.reset();
    app = std::make_unique<App>(folder());
    app->ui().set_box_handler([this](const QtUi::Box& box) {
      boxes.push_back(box);
      return false;
    });
    window().show();
  }
  MainWindow& window() { return app->main_window(); }
  Globals& globals() { return app->globals(); }
  QString status(int part) { return window().status_bar()->text(part); }

  // Searches `title` and chooses FLAC for the song of that exact title.
  bool choose_flac(const char* title) {
    auto* search = window().findChild<QPushButton*>(QStringLiteral("按钮_搜索"));
    window()
        .findChild<QLineEdit*>(QStringLiteral("编辑框_搜索歌曲"))
        ->setText(QString::fromUtf8(title));
    QTest::mouseClick(search, Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return search->isEnabled(); }, 30000)) return false;
    SongList& results = window().search_songs();
    const auto songs = results.songs();
    int row = -1;
    for (std::size_t i = 0; i < songs.size(); ++i)
      if (songs[i].title == gbk_from_utf8(title)) row = static_cast<int>(i);
    if (row < 0) return false;
    if (!QTest::qWaitFor([&] {
          return window().search_view()->model()->rowCount() == static_cast<int>(songs.size());
        }))
      return false;
    results.table().set_selected(row);
    QCoreApplication::processEvents();
    test::right_click(window().search_view());
    QTest::mouseClick(window().song_popup()->quality_label(4), Qt::LeftButton);
    return true;
  }
  // The song arrived in the finished list; false after 150 s.
  bool arrives(const char* title) {
    const std::string name = gbk_from_utf8(title);
    return QTest::qWaitFor(
        [&] {
          for (const ListRow& row : window().finished_rows().table().rows())
            if (row.cells.size() > 1 && row.cells[1].find(name) != std::string::npos) return true;
          return false;
        },
        150 * 1000);
  }
  std::string boxes_text() const {
    std::string text;
    for (const QtUi::Box& box : boxes)
      text += box.text.toStdString() + "\n";
    return text;
  }
};

}  // namespace

class LoginRenewalTest : public QObject {
  Q_OBJECT

 private slots:
  // The login the terminal client made, kept across a restart with its key 13 hours old (and
  // past its lifetime at the stand-in): the program starts signed in with it, renews it on a
  // worker without any window, shows the account's picture, and a song downloads with the
  // new key, which the kept login now holds.
  void a_kept_login_with_an_aged_key_is_renewed_at_start_without_a_window() {
    Program program;
    QVERIFY2(program.standin->ok(), program.standin->startup_output().c_str());
    QVERIFY(program.sign_in_from_the_terminal());
    const StoredSession before = *load_session(program.login_folder());
    QVERIFY(program.age_standin_keys(kDays4));
    QVERIFY(program.age_saved_key(13 * kHour));

    LoginWindowWatch windows;
    program.start();
    Globals& globals = program.globals();
    QVERIFY(globals.session.logged_in());
    QCOMPARE(program.status(status_login), QStringLiteral("状态：已登录"));
    const std::string old_key = site_key_of(before.cookie);
    QVERIFY(QTest::qWaitFor([&] { return globals.session.snapshot().site_key != old_key; }, 30000));
    const SessionRecord renewed = globals.session.snapshot();
    QVERIFY(!renewed.site_key.empty());
    QCOMPARE(renewed.uin, std::string("7654321"));
    QVERIFY(!renewed.expired);
    QTRY_COMPARE_WITH_TIMEOUT(load_session(program.login_folder())->cookie, renewed.cookie, 10000);
    QCOMPARE(program.status(status_login), QStringLiteral("状态：已登录"));
    // The terminal's login had no picture: the account's own is fetched and kept.
    const QImage default_avatar = built_in_picture(QStringLiteral("default_avatar")).toImage();
    QTRY_VERIFY_WITH_TIMEOUT(!program.window().avatar_box()->pixmap().isNull(), 30000);
    QVERIFY(program.window().avatar_box()->pixmap().toImage() != default_avatar);
    QTRY_VERIFY_WITH_TIMEOUT(!load_session(program.login_folder())->avatar_png.empty(), 10000);

    QVERIFY(program.choose_flac("雨后的城市"));
    QVERIFY2(program.arrives("雨后的城市"), program.boxes_text().c_str());
    QVERIFY2(program.boxes.empty(), program.boxes_text().c_str());
    QCOMPARE(windows.shown(), 0);
  }

  // A login made in the login window holds what renews it; aged while the program runs, it is
  // renewed before the next download, which arrives with the new key.
  void a_window_login_is_renewed_before_a_download_once_aged() {
    Program program;
    QVERIFY2(program.standin->ok(), program.standin->startup_output().c_str());
    program.start();
    test::when_login_window_shows(
        this, [](LoginWindow* window) { test::log_in_as(window, QStringLiteral("7654321")); });
    QTest::mouseClick(program.window().avatar_box(), Qt::LeftButton);
    Globals& globals = program.globals();
    const SessionRecord signed_in = globals.session.snapshot();
    QVERIFY(signed_in.logged_in);
    QVERIFY(!signed_in.site_key.empty());
    QVERIFY2(has_renewal_tokens(signed_in.cookie), signed_in.cookie.c_str());
    QVERIFY(signed_in.key.created > 0);

    QVERIFY(program.age_standin_keys(kDays4));
    globals.session.set_key_age({signed_in.key.created - 13 * kHour, signed_in.key.lifetime});
    QVERIFY(program.choose_flac("雨后的城市"));
    QVERIFY2(program.arrives("雨后的城市"), program.boxes_text().c_str());
    QVERIFY2(program.boxes.empty(), program.boxes_text().c_str());
    const SessionRecord renewed = globals.session.snapshot();
    QVERIFY(renewed.site_key != signed_in.site_key);
    QCOMPARE(load_session(program.login_folder())->cookie, renewed.cookie);
  }

  // Past its lifetime without what renews it: "登录已过期，请重新登录" in the status bar and for
  // the song (never "付费歌曲"), and the avatar opens the login window without asking.
  void an_expired_login_says_so_and_the_avatar_offers_the_login() {
    Program program;
    QVERIFY2(program.standin->ok(), program.standin->startup_output().c_str());
    QVERIFY(program.sign_in_from_the_terminal());
    QVERIFY(program.age_standin_keys(kDays4));
    QVERIFY(program.age_saved_key(kDays4, /*drop_tokens=*/true));

    program.start();
    QTRY_COMPARE_WITH_TIMEOUT(program.status(status_login),
                              QStringLiteral("登录已过期，请重新登录"), 30000);
    QVERIFY(program.choose_flac("雨后的城市"));
    QVERIFY(QTest::qWaitFor([&] { return !program.boxes.empty(); }, 30000));
    QCOMPARE(program.boxes[0].text, QStringLiteral("《雨后的城市》登录已过期，请重新登录"));
    QVERIFY(program.boxes_text().find("付费歌曲") == std::string::npos);
    QCOMPARE(program.window().download_rows().table().row_count(), std::size_t{0});

    bool opened = false;
    test::when_login_window_shows(this, [&opened](LoginWindow* window) {
      opened = true;
      window->reject();
    });
    const std::size_t boxes = program.boxes.size();
    QTest::mouseClick(program.window().avatar_box(), Qt::LeftButton);
    QVERIFY(opened);
    QCOMPARE(program.boxes.size(), boxes);  // no "已经登录一个QQ账户了" question
    // Closed without a login: still the same, still expired.
    QCOMPARE(program.status(status_login), QStringLiteral("登录已过期，请重新登录"));
  }

  // A renewal the service turns down for now (2001): the key stays, the status bar says so
  // once, and the song still downloads with the key, which is still good.
  void a_refused_renewal_keeps_the_key_and_says_so() {
    Program program({"--renewal-code", "2001"});
    QVERIFY2(program.standin->ok(), program.standin->startup_output().c_str());
    QVERIFY(program.sign_in_from_the_terminal());
    QVERIFY(program.age_saved_key(13 * kHour));
    const StoredSession before = *load_session(program.login_folder());

    program.start();
    QTRY_COMPARE_WITH_TIMEOUT(program.status(status_service),
                              QStringLiteral("登录续期失败：请求过于频繁或需要安全验证（2001）"),
                              30000);
    QCOMPARE(program.status(status_login), QStringLiteral("状态：已登录"));
    QVERIFY(program.choose_flac("雨后的城市"));
    QVERIFY2(program.arrives("雨后的城市"), program.boxes_text().c_str());
    QVERIFY2(program.boxes.empty(), program.boxes_text().c_str());
    QCOMPARE(program.globals().session.snapshot().cookie, before.cookie);
    QCOMPARE(load_session(program.login_folder())->cookie, before.cookie);
  }
};

QTEST_MAIN(LoginRenewalTest)
#include "login_renewal_test.moc"
