// zarvex: the desktop program.

#include <unistd.h>

#include <QApplication>
#include <QScreen>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/app.h"
#include "app/translations.h"
#include "platform/places.h"
#include "update/update_notice.h"

namespace {

void usage(std::FILE* out) {
  std::fprintf(out,
               "usage: zarvex [--home DIR]\n\n"
               "  --home DIR  a program folder of its own: settings in DIR/data/musicsetting.ini,\n"
               "              songs in DIR/downsong (the same when the program's own folder\n"
               "              holds a data folder)\n"
               "  --version   the version\n\n"
               "Otherwise the settings are in $XDG_CONFIG_HOME/zarvex (~/.config/zarvex), the\n"
               "login in $XDG_DATA_HOME/zarvex (~/.local/share/zarvex) and the songs in the\n"
               "music folder's Zarvex folder (~/Music/Zarvex).\n"
               "scripts/demo.sh starts the program against a local stand-in of the service.\n");
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      usage(stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("zarvex %.*s\n", static_cast<int>(zarvex::program_version.size()),
                  zarvex::program_version.data());
      return 0;
    }
  }
  // The login window's web engine refuses to run as root inside its sandbox.
  if (::geteuid() == 0) {
    ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 0);
  }

  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Zarvex"));
  // The desktop matches the windows with the menu entry (its icon and name) by this.
  QGuiApplication::setDesktopFileName(QStringLiteral("org.zarvex.Zarvex"));
  QApplication::setQuitOnLastWindowClosed(false);
  zarvex::install_qt_translations(application);

  // Qt has taken its own options; what is left is ours.
  std::string home;
  const QStringList words = QApplication::arguments();
  for (qsizetype i = 1; i < words.size(); ++i) {
    const QString& word = words[i];
    if (word == QLatin1String("--home") && i + 1 < words.size()) {
      home = words[++i].toStdString();
    } else {
      // An option not understood must not start the program against the real service.
      std::fprintf(stderr, "zarvex: unknown option %s\n", qPrintable(word));
      usage(stderr);
      return 2;
    }
  }

  // Built once and never freed: workers may run until the process ends.
  auto* app = new zarvex::App(zarvex::find_places(home));
  QObject::connect(&app->main_window(), &zarvex::MainWindow::end_program_requested,
                   [] { zarvex::end_program(); });
  zarvex::MainWindow& window = app->main_window();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    window.move(screen->availableGeometry().center() - window.rect().center());
  }
  window.show();
  application.exec();
  zarvex::end_program();
}
