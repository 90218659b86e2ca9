#include "ui/song_popup.h"

#include <algorithm>

namespace zarvex {
namespace {

struct QualityItem {
  const char* name;
  const char* caption;
  int quality;  // 0: no action
};

const QualityItem items[] = {
    {"标签1", "立即下载APE", 3},      {"标签2", "立即下载FLAC", 4},
    {"标签3", "立即下载320K mp3", 2}, {"标签4", "立即下载128K mp3", 1},
    {"标签5", "复制歌曲信息", 0},
};

struct BadgeBox {
  const char* name;
  bool sq;
  int item;
};

const BadgeBox badge_boxes[] = {
    {"图片框1", true, 0},
    {"图片框2", true, 1},
    {"图片框3", false, 2},
};

// The column of entries, measured in the font the pop-up shows: every entry whole and equally
// tall, the badge in its own room left of the text with a gap, so no entry is cut off at the
// bottom and no badge touches its caption.
constexpr int margin = 6;
constexpr int item_left = 5;
constexpr int item_width = 162;
constexpr int badge_left = 12;
constexpr int badge_width = 25;
constexpr int badge_height = 15;
constexpr int text_gap = 8;

int item_height(const QFontMetrics& metrics) {
  return std::max(32, metrics.height() + 14);
}

}  // namespace

SongPopup::SongPopup(const QPixmap& hq_badge, const QPixmap& sq_badge, QWidget* parent)
    : PopupWindow(172, 173, parent) {
  setWindowTitle(QStringLiteral("歌曲菜单"));
  const int height = item_height(fontMetrics());
  const int count = static_cast<int>(std::size(items));
  resize(width(), 2 * margin + count * height);
  for (int i = 0; i < count; ++i) {
    const int quality = items[i].quality;
    ClickLabel* label = add_item(
        QString::fromUtf8(items[i].name), {item_left, margin + i * height, item_width, height},
        QString::fromUtf8(items[i].caption),
        quality == 0 ? std::function<void()>{[this] { emit copy_chosen(); }}
                     : [this, quality] { emit quality_chosen(quality); });
    label->setIndent(badge_left + badge_width + text_gap - item_left);
  }
  for (const auto& box : badge_boxes) {
    const QRect place(badge_left, margin + box.item * height + (height - badge_height) / 2,
                      badge_width, badge_height);
    add_item_picture(box.item, box.name, place, box.sq ? sq_badge : hq_badge, false);
  }
}

ClickLabel* SongPopup::quality_label(int quality) const {
  for (int i = 0; i < static_cast<int>(std::size(items)); ++i) {
    if (items[i].quality == quality && quality != 0) return item_label(i);
  }
  return nullptr;
}

}  // namespace zarvex
