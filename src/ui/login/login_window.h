#pragma once
// The login window "请登录QQ": the account service's own login page in a browser. The program
// never sees the password; once the page has returned to the music site's address with the
// completion fragment, the window reads the cookie text the page's script sees, adds the site's
// own cookies from the login profile's store (HttpOnly ones too), derives the account number
// and g_tk from it and closes itself. Downloads need the site's own login key as well: while
// the site has set none, the window stays on the site's page with a line asking for the site's
// login, and completes the moment the key appears in the store. Closed before that, the
// account login stands without the key.

#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <QWebEngineCertificateError>
#include <QWebEngineView>
#include <set>
#include <string>

#include "service/endpoints.h"
#include "session/login_slots.h"
#include "ui/login/login_profile.h"

namespace zarvex {

class LoginWindow : public QDialog {
  Q_OBJECT
 public:
  // Clears the login service's old cookies and opens the login page. `results` receives the
  // result and must outlive the window.
  LoginWindow(const Endpoints& endpoints, LoginSlots& results, LoginProfile& profile,
              QWidget* parent = nullptr);
  ~LoginWindow() override;

  QWebEngineView* browser() const { return browser_; }
  // The line above the page asking for the site's login; hidden until it is needed.
  QLabel* site_login_line() const { return site_line_; }

 private:
  void page_changed();
  // The account login completed with `cookie` (the script's view, GBK): adds the site's
  // cookies and either closes or waits for the site's key.
  void complete(const std::string& cookie);
  // A cookie reached the store while waiting for the site's key.
  void cookie_arrived(const QNetworkCookie& cookie);
  // The site's key and the cookies set with it are in the store: the login completes.
  void take_site_key();
  std::string with_site_cookies(const std::string& cookie) const;
  void certificate_error(const QWebEngineCertificateError& error);

  LoginSlots& results_;
  LoginProfile& profile_;
  QString ca_file_;
  std::string site_host_;
  bool site_login_ = true;  // the service's site signs in on its own and downloads need its key
  bool waiting_for_site_key_ = false;
  // The account login of this window has returned to the site: site keys from now on are its.
  bool returned_to_site_ = false;
  // Values of site keys that were in the store before that: an earlier login's, never taken.
  std::set<std::string> stale_keys_;
  QWebEngineView* browser_ = nullptr;
  QLabel* site_line_ = nullptr;
  QTimer* settle_ = nullptr;  // restarted by each site key that arrives
};

// Shows the login window as a modal window and waits until it is closed; then returns copies of
// the slots, whether or not this attempt completed (the last completed login's values, or
// empty texts and false when none ever completed). The browser keeps its cookies in `profile`.
LoginResult run_login(QWidget* parent, const Endpoints& endpoints, LoginSlots& results,
                      LoginProfile& profile);

// The slots every login of this process shares.
LoginSlots& process_login_slots();

}  // namespace zarvex
