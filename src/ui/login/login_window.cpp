#include "ui/login/login_window.h"

#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QWebEnginePage>

#include "session/login_address.h"
#include "session/session_keys.h"
#include "text/text_codecs.h"
#include "text/text_gbk.h"
#include "ui/gbk_text.h"
#include "ui/login/extra_authorities.h"
#include "ui/place.h"

namespace zarvex {

namespace {

// The comma-separated host names of the cookie_hosts setting, trimmed.
std::vector<std::string> split_hosts(const std::string& list) {
  std::vector<std::string> hosts;
  for (const std::string& piece : gbk_split(list, ",")) {
    std::string host = trim(piece);
    if (!host.empty()) hosts.push_back(std::move(host));
  }
  return hosts;
}

// The host name of a base address such as "https://y.qq.com" (GBK/ASCII).
std::string host_of(const std::string& base) {
  return QUrl(QString::fromStdString(base)).host().toStdString();
}

bool is_site_key(const QNetworkCookie& cookie) {
  return cookie.name() == "qqmusic_key" || cookie.name() == "qm_keyst";
}

// The site's own cookies the gateway needs, which the page's script may not see (HttpOnly):
// the keys, and what tells the key's age and renews it.
bool needed_site_cookie(const std::string& name) {
  static const std::set<std::string> names = {"qqmusic_key",
                                              "qm_keyst",
                                              "wxuin",
                                              "euin",
                                              "tmeLoginType",
                                              "psrf_musickey_createtime",
                                              "psrf_qqopenid",
                                              "psrf_qqaccess_token",
                                              "psrf_qqrefresh_token",
                                              "psrf_qqunionid",
                                              "psrf_access_token_expiresAt",
                                              "wxopenid",
                                              "wxrefresh_token",
                                              "wxunionid",
                                              "wxaccess_token"};
  return names.count(name) != 0;
}

// Browser geometry without and with the site-login line above the page.
constexpr QRect kPage{8, 16, 448, 360};
constexpr QRect kLine{8, 2, 448, 22};
constexpr QRect kPageBelowLine{8, 26, 448, 350};

}  // namespace

LoginWindow::LoginWindow(const Endpoints& endpoints, LoginSlots& results, LoginProfile& profile,
                         QWidget* parent)
    : QDialog(parent),
      results_(results),
      profile_(profile),
      ca_file_(QString::fromStdString(endpoints.http.ca_file)),
      site_host_(host_of(endpoints.site)),
      site_login_(endpoints.site_login) {
  setWindowTitle(QStringLiteral("请登录QQ"));
  setFixedSize(466, 413);

  browser_ = place(new QWebEngineView(this), "超文本浏览框1", kPage);
  site_line_ = place(new QLabel(QStringLiteral("请在页面上登录QQ音乐（下载歌曲需要）"), this),
                     "标签_音乐登录提示", kLine);
  site_line_->hide();
  for (const QNetworkCookie& cookie : profile.cookies())
    if (is_site_key(cookie)) stale_keys_.insert(cookie.value().toStdString());
  connect(&profile, &LoginProfile::cookie_added, this, &LoginWindow::cookie_arrived);
  settle_ = new QTimer(this);
  settle_->setSingleShot(true);
  settle_->setInterval(300);
  connect(settle_, &QTimer::timeout, this, &LoginWindow::take_site_key);
  auto* page = new QWebEnginePage(profile.profile(), browser_);
  browser_->setPage(page);
  page->setUrl(QUrl(QStringLiteral("about:blank")));

  connect(browser_, &QWebEngineView::titleChanged, this, &LoginWindow::page_changed);
  connect(browser_, &QWebEngineView::urlChanged, this, &LoginWindow::page_changed);
  connect(page, &QWebEnginePage::certificateError, this, &LoginWindow::certificate_error);

  for (const std::string& host : split_hosts(endpoints.cookie_hosts))
    profile.clear_login_cookies(host);
  page->load(
      QUrl::fromEncoded(QByteArray::fromStdString(login_address(endpoints.login, endpoints.site))));
}

LoginWindow::~LoginWindow() = default;

void LoginWindow::page_changed() {
  const std::string address = browser_->url().toString(QUrl::FullyEncoded).toStdString();
  if (!results_.begin_completion(address)) return;
  returned_to_site_ = true;
  // The script's view of the cookies leaves out the HttpOnly ones, as the service expects.
  QPointer<LoginWindow> self(this);
  browser_->page()->runJavaScript(QStringLiteral("document.cookie"), [self](const QVariant& value) {
    if (self.isNull()) return;
    const QString text = value.typeId() == QMetaType::QString ? value.toString() : QString();
    self->complete(gbk_from_qt(text));
  });
}

std::string LoginWindow::with_site_cookies(const std::string& cookie) const {
  // The script's text keeps its form (the account number is read from it as it is); the
  // site's cookies it cannot see are added after it.
  std::string text = cookie;
  for (const std::string& item : gbk_split(profile_.read_store_cookies(site_host_, true), ";")) {
    const std::string pair = trim(item);
    const std::size_t equals = pair.find('=');
    const std::string name = pair.substr(0, equals);
    if (!needed_site_cookie(name)) continue;
    const bool key = name == "qqmusic_key" || name == "qm_keyst";
    if (key && (equals == std::string::npos || stale_keys_.count(pair.substr(equals + 1)))) {
      continue;
    }
    if (!named_cookie_value(text, name).empty()) continue;  // the script saw it
    if (!text.empty()) text += "; ";
    text += pair;
  }
  return text;
}

void LoginWindow::complete(const std::string& cookie) {
  const std::string full = with_site_cookies(cookie);
  results_.finish_completion(full);
  if (!site_login_ || !site_key_of(full).empty()) {
    accept();
    return;
  }
  // Signed in at the account service, but the site has not signed in yet: stay on its page.
  waiting_for_site_key_ = true;
  site_line_->show();
  browser_->setGeometry(kPageBelowLine);
}

void LoginWindow::cookie_arrived(const QNetworkCookie& cookie) {
  if (!is_site_key(cookie) || cookie.value().isEmpty()) return;
  if (!returned_to_site_) {
    stale_keys_.insert(cookie.value().toStdString());
    return;
  }
  if (!waiting_for_site_key_) return;
  // The answer that sets the key sets what tells its age and renews it too, and the store
  // reports its cookies one by one: the login completes once they have all come.
  settle_->start();
}

void LoginWindow::take_site_key() {
  if (!waiting_for_site_key_) return;
  const std::string full = with_site_cookies(results_.result().cookie);
  if (site_key_of(full).empty()) return;  // a key of another host
  waiting_for_site_key_ = false;
  results_.finish_completion(full);
  accept();
}

void LoginWindow::certificate_error(const QWebEngineCertificateError& error) {
  QWebEngineCertificateError answer = error;
  if (answer.isOverridable() &&
      trusted_with_extra_authorities(answer.certificateChain(), answer.url().host(), ca_file_)) {
    answer.acceptCertificate();
  } else {
    answer.rejectCertificate();
  }
}

LoginResult run_login(QWidget* parent, const Endpoints& endpoints, LoginSlots& results,
                      LoginProfile& profile) {
  {
    LoginWindow window(endpoints, results, profile, parent);
    window.exec();
    // Closed while the cookie text was still being read: this attempt did not complete.
    if (results.busy()) results.abandon_completion();
  }
  return results.result();
}

LoginSlots& process_login_slots() {
  static LoginSlots results;
  return results;
}

}  // namespace zarvex
