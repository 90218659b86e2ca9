/*
 * Carries the program's user-interface requests over to Qt. Each request converts its GBK text to
 * QString on the calling thread, then runs on this object's thread either at once or through a
 * queued call. Message boxes go through show_box, where a box handler can take the place of the
 * real dialog. A Yes/No question from another thread blocks on question_mutex_ and
 * question_answered_ until the posted box returns or close() sets closing_. Addresses reach the
 * desktop only as web addresses or existing folders, and folders go through xdg-open so that a
 * failure can be reported.
 */
#include "ui/qt_ui.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QProcess>
#include <QThread>
#include <QUrl>
#include <memory>

#include "ui/gbk_text.h"
#include "update/update_notice.h"

namespace zarvex {
namespace {

// MessageIcon::none, and any value the switch does not name, maps to no icon.
QMessageBox::Icon box_icon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::information:
      return QMessageBox::Information;
    case MessageIcon::warning:
      return QMessageBox::Warning;
    case MessageIcon::error:
      return QMessageBox::Critical;
    case MessageIcon::question:
      return QMessageBox::Question;
    case MessageIcon::none:
      break;
  }
  return QMessageBox::NoIcon;
}

QtUi::Box make_box(std::string_view text, std::string_view caption, MessageIcon icon,
                   bool question) {
  QtUi::Box box;
  box.text = qt_from_gbk(text);
  // An empty caption gets the default title; any other caption is converted from GBK.
  box.caption = caption.empty() ? QStringLiteral("信息：") : qt_from_gbk(caption);
  box.icon = icon;
  box.question = question;
  return box;
}

}  // namespace

QtUi::QtUi(QObject* parent) : QObject(parent) {}

QtUi::~QtUi() {
  close();
}

void QtUi::close() {
  std::lock_guard lock(question_mutex_);
  closing_ = true;
  question_answered_.notify_all();
}

// Compares against the thread that owns this object, so "the GUI thread" throughout means that
// thread.
bool QtUi::on_gui_thread() const {
  return QThread::currentThread() == thread();
}

// The queued call runs the action in this object's thread on a later event-loop pass, even when it
// is posted from that same thread.
void QtUi::post(std::function<void()> action) {
  QMetaObject::invokeMethod(this, std::move(action), Qt::QueuedConnection);
}

void QtUi::on_gui(std::function<void()> action) {
  if (on_gui_thread()) {
    action();
  } else {
    post(std::move(action));
  }
}

void QtUi::attach(QWidget* root) {
  root_ = root;
  // The progress tick sets a status text every second: the bar is not searched for each time.
  status_bar_ = root ? root->findChild<StatusBar*>(QStringLiteral("状态条1")) : nullptr;
}

void QtUi::set_box_handler(BoxHandler handler) {
  box_handler_ = std::move(handler);
}
void QtUi::set_open_handler(OpenHandler handler) {
  open_handler_ = std::move(handler);
}

bool QtUi::show_box(const Box& box) {
  if (box_handler_) return box_handler_(box);
  QMessageBox dialog(box_icon(box.icon), box.caption, box.text,
                     box.question ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok,
                     root_ ? root_->window() : nullptr);
  // An OK box returns Ok, so only a question answered Yes gives true.
  return dialog.exec() == QMessageBox::Yes;
}

void QtUi::set_status_text(int part, std::string_view text) {
  // The text is converted before posting because the string_view may not outlive this call; a
  // missing root or a deleted bar turns the update into nothing.
  on_gui([this, part, qtext = qt_from_gbk(text)] {
    if (status_bar_) status_bar_->set_text(part, qtext);
  });
}

void QtUi::message(std::string_view text, std::string_view caption, MessageIcon icon) {
  on_gui([this, box = make_box(text, caption, icon, false)] { show_box(box); });
}

bool QtUi::ask_yes_no(std::string_view text, std::string_view caption, MessageIcon icon) {
  Box box = make_box(text, caption, icon, true);
  if (on_gui_thread()) return show_box(box);
  {
    std::lock_guard lock(question_mutex_);
    // Checked under the lock before posting, so no new box is queued after close().
    if (closing_) return false;
  }
  // The worker waits for the GUI thread's answer (or for the program to close).
  struct Answer {
    bool ready = false;
    bool yes = false;
  };
  // Shared, so the posted box can still record its answer after this worker has given up on
  // close() and returned.
  auto answer = std::make_shared<Answer>();
  post([this, box, answer] {
    const bool yes = show_box(box);
    std::lock_guard lock(question_mutex_);
    answer->yes = yes;
    answer->ready = true;
    question_answered_.notify_all();
  });
  std::unique_lock lock(question_mutex_);
  // The predicate also covers spurious wakeups; close() ends the wait with ready still false,
  // which answers No.
  question_answered_.wait(lock, [&] { return answer->ready || closing_; });
  return answer->ready && answer->yes;
}

void QtUi::set_clipboard(std::string_view text) {
  on_gui([qtext = qt_from_gbk(text)] {
    if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(qtext);
  });
}

void QtUi::open_url(std::string_view address) {
  // Only web addresses and existing folders go to the desktop: anything else could start a
  // program or open a file the user never chose.
  QString target;
  if (is_web_address(address)) {
    target = qt_from_gbk(address);
  } else {
    const QString folder = qt_from_gbk(address);
    // An empty path, a missing one or one that is not a folder is dropped without a message.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return;
    target = QUrl::fromLocalFile(QFileInfo(folder).absoluteFilePath()).toString();
  }
  // The folder travels as a file URL and is turned back into a local path in open_folder.
  const bool folder = !is_web_address(address);
  on_gui([this, target, folder] {
    if (open_handler_) {
      open_handler_(target);
    } else if (folder) {
      open_folder(QUrl(target).toLocalFile());
    } else {
      QDesktopServices::openUrl(QUrl(target));
    }
  });
}

void QtUi::open_folder(const QString& folder) {
  // The desktop's opener says whether anything could show the folder; without a file manager
  // the user would otherwise see nothing happen.
  auto* opener = new QProcess(this);
  auto say_so = [this, opener, folder] {
    opener->deleteLater();
    show_box({QStringLiteral("没有找到可以打开文件夹的程序。下载目录在：\n") + folder,
              {},
              MessageIcon::warning,
              false});
  };
  connect(opener, &QProcess::errorOccurred, this, [say_so](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) say_so();
  });
  // A non-zero exit from the opener also counts as nothing opened; after FailedToStart no finished
  // signal comes, so the box is shown once.
  connect(opener, &QProcess::finished, this, [opener, say_so](int code, QProcess::ExitStatus) {
    if (code != 0) {
      say_so();
    } else {
      opener->deleteLater();
    }
  });
  opener->start(QStringLiteral("xdg-open"), {folder});
}

}  // namespace zarvex
