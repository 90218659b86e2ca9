#pragma once
// The login window's own browser profile and its cookie store. The store is the browser's;
// this keeps a copy of what it holds (it tells about every cookie it adds or removes), so the
// cookies of a host can be read at once, HttpOnly ones included, and cleared by name.
// GUI thread only.

#include <QList>
#include <QNetworkCookie>
#include <QObject>
#include <QWebEngineProfile>
#include <string>
#include <string_view>

namespace zarvex {

class LoginProfile : public QObject {
  Q_OBJECT
 public:
  // Keeps its cookies in memory for this process only.
  explicit LoginProfile(QObject* parent = nullptr);
  // Keeps its cookies (session cookies too) and its other data under `folder` (UTF-8), so a
  // later run finds the login's cookies again.
  LoginProfile(const std::string& folder, QObject* parent);
  ~LoginProfile() override;

  QWebEngineProfile* profile() const { return profile_; }

  // Every cookie of the store that a request to "http://" + host + "/" would carry (with
  // `secure_too`, to "https://" + host + "/"), HttpOnly ones included, as
  // "name=value;name=value" (GBK).
  std::string read_store_cookies(std::string_view host, bool secure_too = false) const;
  // Deletes every cookie read_store_cookies finds for the host, by name: once as a cookie of the
  // host itself and once with the host's registrable domain. The store deletes in the
  // background; cookie_removed tells when a cookie is gone.
  void clear_login_cookies(std::string_view host);
  // Deletes every cookie of the store (signing out); the store deletes in the background.
  void clear_all_cookies();

  // What the store holds at present (as last reported by it).
  const QList<QNetworkCookie>& cookies() const { return cookies_; }

 signals:
  void cookie_added(const QNetworkCookie& cookie);
  void cookie_removed(const QNetworkCookie& cookie);

 private:
  void watch_store();
  void on_added(const QNetworkCookie& cookie);
  void on_removed(const QNetworkCookie& cookie);

  QWebEngineProfile* profile_ = nullptr;
  QList<QNetworkCookie> cookies_;
};

// The in-memory profile of the login windows that keep no login beyond this process. Created
// on first use; it lives until the application object goes.
LoginProfile& login_profile();
// The profile kept under the login data folder `folder` (UTF-8); the in-memory one for "".
// One per folder, created on first use, living until the application object goes.
LoginProfile& login_profile(const std::string& folder);

}  // namespace zarvex
