/*
 * Loads the embedded style sheet once, then applies it to the running application and, through
 * apply_skin_library, to a skin library.
 */
#include "ui/decoration/skin.h"

#include <QApplication>
#include <QByteArray>
#include <QFile>

#include <span>

#include "program_image/skin_library.h"

// Resources of a static library are linked only when something asks for them by name.
static void load_skin_resource() {
  // Q_INIT_RESOURCE cannot be used inside a namespace, which is why this wrapper sits outside
  // zarvex.
  Q_INIT_RESOURCE(skin);
}

namespace zarvex {
namespace {

const QByteArray& skin_bytes() {
  // Initialised once; a resource that fails to open leaves an empty array cached for the rest of
  // the run.
  static const QByteArray bytes = [] {
    load_skin_resource();
    QFile file(QStringLiteral(":/skin/skin.qss"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }();
  return bytes;
}

}  // namespace

QString skin_style_sheet() {
  return QString::fromUtf8(skin_bytes());
}

void apply_skin(const MemoryLibrary& library, int value) {
  const QByteArray& bytes = skin_bytes();
  apply_skin_library(library,
                     std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                               static_cast<std::size_t>(bytes.size())),
                     value);
  if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance())) {
    application->setStyleSheet(skin_style_sheet());
  }
}

}  // namespace zarvex
