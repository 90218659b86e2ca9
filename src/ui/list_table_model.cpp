/*
 * Mirrors a ListTable for a Qt view. The table's change callback posts at most one pending refresh
 * onto the GUI thread. refresh() copies the rows, converts the GBK texts to QString and tells the
 * view the narrowest change it finds: a changed range, appended rows or a full reset. data()
 * answers only from this copy, so painting never locks the table. Check boxes come from the
 * owner's RowChecks callbacks. Link lets a refresh that is already queued find the model gone.
 */
#include "ui/list_table_model.h"

#include <QMetaObject>
#include <QPainter>
#include <mutex>

#include "ui/gbk_text.h"

namespace zarvex {

namespace {

// The badge on a white plate: its outline colours are those of the selection, so on a selected
// row the bare badge nearly vanishes.
QPixmap on_plate(const QPixmap& picture) {
  QPixmap plate(picture.size());
  // The plate takes the badge's pixel ratio so it stays the same size as the badge on high-DPI
  // screens.
  plate.setDevicePixelRatio(picture.devicePixelRatio());
  plate.fill(Qt::white);
  QPainter painter(&plate);
  painter.drawPixmap(0, 0, picture);
  return plate;
}

}  // namespace

// Shared by the model and every posted callback. mutex orders the destructor's clearing of model
// against a callback posting to it, and pending marks that a refresh is already queued.
struct ListTableModel::Link {
  std::mutex mutex;
  ListTableModel* model = nullptr;  // cleared by the model's destructor
  std::atomic<bool> pending{false};
};

ListTableModel::ListTableModel(ListTable& table, std::vector<QPixmap> images, QObject* parent)
    : QAbstractTableModel(parent),
      table_(table),
      images_(std::move(images)),
      link_(std::make_shared<Link>()) {
  for (const auto& title : table_.column_titles())
    titles_ << qt_from_gbk(title);
  // A selected row shows its badge on a plate, untinted by the style.
  for (const QPixmap& picture : images_) {
    QIcon icon;
    icon.addPixmap(picture, QIcon::Normal);
    icon.addPixmap(on_plate(picture), QIcon::Selected);
    icons_.push_back(icon);
  }
  link_->model = this;
  std::weak_ptr<Link> weak = link_;
  table_.set_on_change([weak] {
    auto link = weak.lock();
    // exchange returns the old flag, so a change that arrives while a refresh is queued joins that
    // refresh. For example, ten set_cell calls from a worker before the GUI thread runs give one
    // refresh.
    if (!link || link->pending.exchange(true)) return;
    std::lock_guard lock(link->mutex);
    if (!link->model) return;
    QMetaObject::invokeMethod(
        link->model,
        [link] {
          // The flag is cleared before refresh reads the table, so a change made while refresh
          // runs posts a new refresh instead of being lost.
          link->pending = false;
          if (link->model) link->model->refresh();
        },
        Qt::QueuedConnection);
  });
  // Fills the copy with the rows the table already holds. Changes made after this arrive through
  // the callback.
  refresh();
}

ListTableModel::~ListTableModel() {
  // The callback is dropped first so no new refresh is posted. model is then cleared under the
  // mutex so a lambda that is already queued does nothing.
  table_.set_on_change(nullptr);
  std::lock_guard lock(link_->mutex);
  link_->model = nullptr;
}

ListTableModel::Row ListTableModel::convert(ListRow row) {
  Row out;
  for (const auto& cell : row.cells)
    out.texts << qt_from_gbk(cell);
  out.source = std::move(row);
  return out;
}

void ListTableModel::refresh() {
  std::vector<ListRow> fresh = table_.rows();
  const std::size_t old_count = rows_.size();
  auto same = [&](std::size_t i) {
    return rows_[i].source.cells == fresh[i].cells && rows_[i].source.image == fresh[i].image;
  };
  // Old A B C with fresh A X C gives common 1, and last walks back from 2 to 1, so only row 1 is
  // replaced and announced. Old A B with fresh A B C D inserts rows 2 and 3. Old A B C with fresh
  // A C is neither case, so the model resets.
  std::size_t common = 0;
  while (common < old_count && common < fresh.size() && same(common))
    ++common;

  const int columns = columnCount();
  if (fresh.size() == old_count) {
    if (common != old_count) {
      // old_count is at least 1 here, because common differs from it. last stops at common, whose
      // row is known to differ.
      std::size_t last = old_count - 1;
      while (last > common && same(last))
        --last;
      for (std::size_t i = common; i <= last; ++i)
        rows_[i] = convert(std::move(fresh[i]));
      emit dataChanged(index(static_cast<int>(common), 0),
                       index(static_cast<int>(last), columns - 1));
    }
  } else if (fresh.size() > old_count && common == old_count) {
    beginInsertRows({}, static_cast<int>(old_count), static_cast<int>(fresh.size()) - 1);
    for (std::size_t i = old_count; i < fresh.size(); ++i)
      rows_.push_back(convert(std::move(fresh[i])));
    endInsertRows();
  } else {
    beginResetModel();
    rows_.clear();
    rows_.reserve(fresh.size());
    for (auto& row : fresh)
      rows_.push_back(convert(std::move(row)));
    endResetModel();
  }
  // The selection may change on its own (a worker clearing the table), so the view hears it
  // also when no cell changed.
  emit refreshed(table_.selected());
}

int ListTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ListTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(titles_.size());
}

QVariant ListTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
  const Row& row = rows_[static_cast<std::size_t>(index.row())];
  // A row's own tooltip (why a download failed) stands over its cells' texts.
  if (role == Qt::ToolTipRole && !row.source.tooltip.empty())
    return qt_from_gbk(row.source.tooltip);
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
    if (index.column() < row.texts.size()) return row.texts[index.column()];
    return {};
  }
  // The box state is asked from the owner each time, so it follows the owner's data rather than
  // the copied rows.
  if (role == Qt::CheckStateRole && index.column() == 0 && checks_.checked) {
    return checks_.checked(static_cast<std::size_t>(index.row())) ? Qt::Checked : Qt::Unchecked;
  }
  if (role == Qt::DecorationRole && index.column() == 0) {
    const int image = row.source.image;
    if (image >= 0 && static_cast<std::size_t>(image) < icons_.size()) {
      return icons_[static_cast<std::size_t>(image)];
    }
  }
  return {};
}

Qt::ItemFlags ListTableModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags flags = QAbstractTableModel::flags(index);
  if (index.isValid() && index.column() == 0 && checks_.checked) flags |= Qt::ItemIsUserCheckable;
  return flags;
}

bool ListTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::CheckStateRole || index.column() != 0 || !checks_.set_checked ||
      index.row() >= static_cast<int>(rows_.size()))
    return false;
  // The owner stores the new state. dataChanged makes the view read it back through data().
  checks_.set_checked(static_cast<std::size_t>(index.row()),
                      value.value<Qt::CheckState>() == Qt::Checked);
  emit dataChanged(index, index, {Qt::CheckStateRole});
  return true;
}

void ListTableModel::set_row_checks(RowChecks checks) {
  checks_ = std::move(checks);
  checks_changed();
}

void ListTableModel::checks_changed() {
  // With no rows, index(-1, 0) would be invalid, so nothing is announced.
  if (rows_.empty()) return;
  emit dataChanged(index(0, 0), index(static_cast<int>(rows_.size()) - 1, 0), {Qt::CheckStateRole});
}

QVariant ListTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
      section < titles_.size()) {
    return titles_[section];
  }
  return QAbstractTableModel::headerData(section, orientation, role);
}

}  // namespace zarvex
