#include "app/translations.h"

#include <QLibraryInfo>
#include <QTranslator>

namespace zarvex {

bool install_qt_translations(QCoreApplication& application) {
  // Owned by the application: it must live as long as the texts are looked up.
  auto* translator = new QTranslator(&application);
  if (!translator->load(QStringLiteral("qtbase_zh_CN"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

}  // namespace zarvex
