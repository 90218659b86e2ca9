// The login as the service answers today: after the account login the music site must set its
// own key (qqmusic_key / qm_keyst, HttpOnly) before downloads work. The window waits on the
// site's page with its line until the key appears, whether the site signs in by itself or only
// on its own "登录" button, and a window closed before that keeps the account login alone.

#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/codepage.h"
#include "service/endpoints.h"
#include "support/login_page_driver.h"
#include "support/recording_ui.h"
#include "support/standin_process.h"
#include "ui/login/login_window.h"
#include "ui/login/sign_in.h"

using namespace zarvex;
using test::log_in_as;
using test::when_login_window_shows;

namespace {

// The site's key in the login profile's store, as the stand-in set it.
QString stored_site_key() {
  for (const QNetworkCookie& cookie : login_profile().cookies())
    if (cookie.name() == "qqmusic_key") return QString::fromLatin1(cookie.value());
  return {};
}

struct Run {
  std::unique_ptr<test::StandinProcess> standin;
  QTemporaryDir home;
  Endpoints endpoints;
};

}  // namespace

class LoginSiteKeyTest : public QObject {
  Q_OBJECT

  static std::unique_ptr<Run> start(const char* site_login) {
    auto run = std::make_unique<Run>();
    run->standin = std::make_unique<test::StandinProcess>(
        std::vector<std::string>{"--era", "today", "--site-login", site_login, "--write-config",
                                 run->home.path().toStdString()});
    if (!run->standin->ok()) return nullptr;
    run->endpoints = load_endpoints(run->home.path().toStdString());
    return run;
  }

  // Waits until the window shows the site-login line over the site's page.
  static bool waits_with_its_line(QPointer<LoginWindow> window) {
    return QTest::qWaitFor(
               [&] { return window.isNull() || window->site_login_line()->isVisible(); }, 60000) &&
           !window.isNull() && window->isVisible();
  }

 private slots:
  // The runs share the login profile's store, so each later run starts with an earlier run's
  // site key in it: a key from before the account login is never taken.
  void closed_before_the_site_login_keeps_the_account_without_the_key() {
    auto run = start("button");
    QVERIFY(run);
    Session session;
    LoginSlots results;
    test::RecordingUi ui;
    QLabel avatar;
    bool waited = false;
    when_login_window_shows(this, [&](LoginWindow* window) {
      QPointer<LoginWindow> guard(window);
      log_in_as(window, QStringLiteral("7654321"));
      waited = waits_with_its_line(guard);
      if (!guard.isNull()) guard->close();
    });
    sign_in(nullptr, session, run->endpoints, &avatar, ui, results);
    QVERIFY(waited);
    const SessionRecord record = session.snapshot();
    QVERIFY(record.logged_in);
    QCOMPARE(record.uin, std::string("7654321"));
    QCOMPARE(record.site_key, std::string());
    QCOMPARE(ui.status(status_login), gbk_from_utf8("状态：已登录（下载需登录QQ音乐）"));
  }

  void window_waits_for_the_sites_button_then_closes_by_itself() {
    auto run = start("button");
    QVERIFY(run);
    Session session;
    LoginSlots results;
    test::RecordingUi ui;
    QLabel avatar;
    bool waited = false;
    when_login_window_shows(this, [&](LoginWindow* window) {
      QPointer<LoginWindow> guard(window);
      log_in_as(window, QStringLiteral("7654321"));
      waited = waits_with_its_line(guard);
      if (guard.isNull()) return;
      QVERIFY(stored_site_key().isEmpty());
      guard->browser()->page()->runJavaScript(
          QStringLiteral("document.getElementById('site_login_button').click();"));
    });
    sign_in(nullptr, session, run->endpoints, &avatar, ui, results);
    QVERIFY(waited);
    const SessionRecord record = session.snapshot();
    QVERIFY(record.logged_in);
    QVERIFY(!stored_site_key().isEmpty());
    // HttpOnly, so read from the store and not from the page's script.
    QCOMPARE(QString::fromStdString(record.site_key), stored_site_key());
    QVERIFY(record.cookie.find("qqmusic_key=" + record.site_key) != std::string::npos);
    QCOMPARE(ui.status(status_login), gbk_from_utf8("状态：已登录"));
  }

  void site_that_signs_in_by_itself_completes_the_login() {
    auto run = start("auto");
    QVERIFY(run);
    Session session;
    LoginSlots results;
    test::RecordingUi ui;
    QLabel avatar;
    when_login_window_shows(
        this, [](LoginWindow* window) { log_in_as(window, QStringLiteral("7654321")); });
    sign_in(nullptr, session, run->endpoints, &avatar, ui, results);
    const SessionRecord record = session.snapshot();
    QVERIFY(record.logged_in);
    QVERIFY(!record.site_key.empty());
    QCOMPARE(QString::fromStdString(record.site_key), stored_site_key());
    QCOMPARE(ui.status(status_login), gbk_from_utf8("状态：已登录"));
  }
};

QTEST_MAIN(LoginSiteKeyTest)
#include "login_site_key_test.moc"
