/*
 * Lays a row of sunken labels across the bar, sizes them on each resize, and handles the bar's own
 * mouse and tooltip events. The labels let the mouse through, so clicks and tooltip requests reach
 * the bar itself. Status texts arrive through set_text by part index, and indices out of range are
 * ignored.
 */
#include "ui/status_bar.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>

namespace zarvex {
namespace {

// Widths of parts 0..2; part 3 takes the rest.
constexpr int part_widths[] = {160, 170, 110};

}  // namespace

StatusBar::StatusBar(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::NoFrame);
  setAutoFillBackground(true);
  for (int i = 0; i < part_count; ++i) {
    auto* part = new QLabel(this);
    part->setObjectName(QStringLiteral("状态条1_%1").arg(i));
    part->setFrameShape(QFrame::StyledPanel);
    part->setFrameShadow(QFrame::Sunken);
    part->setContentsMargins(3, 0, 3, 0);
    part->setAttribute(Qt::WA_TransparentForMouseEvents);
    parts_[static_cast<std::size_t>(i)] = part;
  }
}

void StatusBar::set_text(int part, const QString& text) {
  if (part < 0 || part >= part_count) return;
  parts_[static_cast<std::size_t>(part)]->setText(text);
}

QString StatusBar::text(int part) const {
  if (part < 0 || part >= part_count) return {};
  return parts_[static_cast<std::size_t>(part)]->text();
}

QString StatusBar::cut_text_at(QPoint position) const {
  // Returns the whole text only when it is wider than the part's contents; a text that fits, or a
  // point over no part, gives an empty string.
  for (const QLabel* part : parts_) {
    if (!part->geometry().contains(position)) continue;
    const bool cut =
        part->fontMetrics().horizontalAdvance(part->text()) > part->contentsRect().width();
    return cut ? part->text() : QString();
  }
  return {};
}

bool StatusBar::event(QEvent* event) {
  // The parts are narrow (a login state, a version notice): a text they cut shows whole.
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString text = cut_text_at(help->pos());
    if (text.isEmpty()) {
      QToolTip::hideText();
    } else {
      QToolTip::showText(help->globalPos(), text, this);
    }
    // The event is consumed in both cases, so the frame's default tooltip handling never runs.
    return true;
  }
  return QFrame::event(event);
}

void StatusBar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    emit clicked();
    event->accept();
    return;
  }
  QFrame::mouseReleaseEvent(event);
}

void StatusBar::resizeEvent(QResizeEvent* event) {
  int x = 0;
  for (int i = 0; i < part_count; ++i) {
    // After the fixed widths 160, 170 and 110 (440 pixels), a 600-pixel bar gives the last part
    // 160; a bar narrower than 440 gives it 0.
    const int w = i < part_count - 1 ? part_widths[i] : std::max(0, width() - x);
    parts_[static_cast<std::size_t>(i)]->setGeometry(x, 0, w, height());
    x += w;
  }
  QFrame::resizeEvent(event);
}

}  // namespace zarvex
