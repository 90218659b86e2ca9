#pragma once
// The system's own dialogs (the folder chooser, the buttons of message boxes, a line edit's
// menu) speak Chinese like the rest of the program: Qt's Chinese translations, from the folder
// the Qt installation keeps them in (Debian: qt6-translations-l10n).

#include <QCoreApplication>

namespace zarvex {

// Installs Qt's Chinese translation into `application`; false when the system has none (the
// dialogs then stay in English).
bool install_qt_translations(QCoreApplication& application);

}  // namespace zarvex
