#include "ui/login/login_profile.h"

#include <QCoreApplication>
#include <QPointer>
#include <QUrl>
#include <QWebEngineCookieStore>

#include <map>

#include "net/cookies.h"
#include "platform/places.h"
#include "session/login_cookies.h"

namespace zarvex {

namespace {

bool same_cookie(const QNetworkCookie& a, const QNetworkCookie& b) {
  return a.name() == b.name() && a.domain().compare(b.domain(), Qt::CaseInsensitive) == 0 &&
         a.path() == b.path();
}

// Whether a request to "http://host/" (or "https://host/" when `secure`) carries the cookie:
// its domain is the host (a host cookie) or a parent of it (".domain"), its path is the root,
// and it is not for secure requests only unless the request is one.
bool sent_to_root_of(const QNetworkCookie& cookie, const QString& host, bool secure) {
  if (cookie.isSecure() && !secure) return false;
  if (!cookie.path().isEmpty() && cookie.path() != QLatin1String("/")) return false;
  const QString domain = cookie.domain().toLower();
  if (domain.startsWith(QLatin1Char('.'))) {
    return host == domain.mid(1) || host.endsWith(domain);
  }
  return host == domain;
}

std::string join_pairs(const QList<QNetworkCookie>& cookies, bool with_http_only) {
  std::string text;
  for (const auto& cookie : cookies) {
    if (cookie.isHttpOnly() && !with_http_only) continue;
    if (!text.empty()) text += "; ";
    text += cookie.name().toStdString() + "=" + cookie.value().toStdString();
  }
  return text;
}

}  // namespace

LoginProfile::LoginProfile(QObject* parent) : QObject(parent) {
  // A profile without a storage name keeps its cookies in memory for this process only.
  profile_ = new QWebEngineProfile(this);
  watch_store();
}

LoginProfile::LoginProfile(const std::string& folder, QObject* parent) : QObject(parent) {
  const QString path = QString::fromStdString(folder) + QStringLiteral("/browser");
  // The storage name only has to differ between the folders of one process.
  const QString name = QStringLiteral("login-") + QString::number(qHash(path), 16);
  profile_ = new QWebEngineProfile(name, this);
  profile_->setPersistentStoragePath(path);
  profile_->setCachePath(path + QStringLiteral("/cache"));
  // The login page's cookies are mostly session cookies; kept anyway, or a restart would find
  // the account service signed out.
  profile_->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
  watch_store();
}

void LoginProfile::watch_store() {
  QWebEngineCookieStore* store = profile_->cookieStore();
  connect(store, &QWebEngineCookieStore::cookieAdded, this, &LoginProfile::on_added);
  connect(store, &QWebEngineCookieStore::cookieRemoved, this, &LoginProfile::on_removed);
  store->loadAllCookies();
}

LoginProfile::~LoginProfile() = default;

void LoginProfile::on_added(const QNetworkCookie& cookie) {
  bool replaced = false;
  for (auto& known : cookies_) {
    if (same_cookie(known, cookie)) {
      known = cookie;
      replaced = true;
      break;
    }
  }
  if (!replaced) cookies_.append(cookie);
  emit cookie_added(cookie);
}

void LoginProfile::on_removed(const QNetworkCookie& cookie) {
  // The store may report the removal of an overwritten cookie after the addition of the
  // cookie that replaced it: only the very cookie removed leaves the copy.
  cookies_.removeIf([&](const QNetworkCookie& known) {
    return same_cookie(known, cookie) && known.value() == cookie.value();
  });
  emit cookie_removed(cookie);
}

std::string LoginProfile::read_store_cookies(std::string_view host, bool secure_too) const {
  const QString wanted =
      QString::fromLatin1(host.data(), static_cast<qsizetype>(host.size())).toLower();
  QList<QNetworkCookie> matching;
  for (const auto& cookie : cookies_)
    if (sent_to_root_of(cookie, wanted, secure_too)) matching.append(cookie);
  std::string plain = join_pairs(matching, false);
  std::string full = join_pairs(matching, true);
  return merge_cookies(plain, full);
}

void LoginProfile::clear_login_cookies(std::string_view host) {
  const QUrl origin(QStringLiteral("http://") +
                    QString::fromLatin1(host.data(), static_cast<qsizetype>(host.size())) +
                    QStringLiteral("/"));
  QWebEngineCookieStore* store = profile_->cookieStore();
  for (const std::string& name : cookie_names(read_store_cookies(host))) {
    for (const std::string& line : cookie_deletion_lines(name, host)) {
      for (const QNetworkCookie& cookie :
           QNetworkCookie::parseCookies(QByteArray::fromStdString(line))) {
        store->deleteCookie(cookie, origin);
      }
    }
  }
}

void LoginProfile::clear_all_cookies() {
  profile_->cookieStore()->deleteAllCookies();
  // Nothing of the store counts from now on, whenever its removals are reported.
  cookies_.clear();
}

LoginProfile& login_profile() {
  static QPointer<LoginProfile> shared;
  if (shared.isNull()) shared = new LoginProfile(QCoreApplication::instance());
  return *shared;
}

LoginProfile& login_profile(const std::string& folder) {
  if (folder.empty()) return login_profile();
  static std::map<std::string, QPointer<LoginProfile>> kept;
  QPointer<LoginProfile>& profile = kept[folder];
  if (profile.isNull()) {
    // The cookie files are the user's alone.
    create_private_folder(folder);
    profile = new LoginProfile(folder, QCoreApplication::instance());
  }
  return *profile;
}

}  // namespace zarvex
