/*
 * Makes a QTreeView a flat, single-selection report list over a ListTableModel. It keeps the
 * view's selection and the table's selected row equal both ways: the user's choice goes to the
 * table through take_selection, and each refresh brings the table's choice back through
 * show_selected. Column widths come from the caller; 0 hides a column, and other widths are never
 * narrower than the title.
 */
#include "ui/list_view.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStyledItemDelegate>
#include <algorithm>

namespace zarvex {
namespace {

// Rows with and without a badge are equally tall, so lists of songs without any badge look
// like the others.
class RowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const int text = option.fontMetrics.height();
    const int picture = option.decorationSize.height();
    // With the 25×13 icon size and a 15-pixel font, every row is at least 21 pixels tall, whether
    // it shows a badge or not.
    size.setHeight(std::max(size.height(), std::max(text, picture) + 6));
    return size;
  }
};

}  // namespace

ListView::ListView(ListTable& table, const std::vector<int>& column_widths,
                   std::vector<QPixmap> images, QWidget* parent, int name_column)
    : QTreeView(parent), model_(new ListTableModel(table, std::move(images), this)) {
  setModel(model_);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setIconSize(QSize(25, 13));
  header()->setStretchLastSection(false);
  header()->setSectionsMovable(false);
  header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  setItemDelegate(new RowDelegate(this));
  setTextElideMode(Qt::ElideRight);
  for (int c = 0; c < static_cast<int>(column_widths.size()); ++c) {
    const int width = column_widths[static_cast<std::size_t>(c)];
    if (width <= 0) {
      setColumnHidden(c, true);
    } else {
      // sectionSizeHint is the width the title needs, so a width of 40 under a wider title grows
      // to fit it.
      setColumnWidth(c, std::max(width, header()->sectionSizeHint(c)));
    }
  }
  if (name_column >= 0 && name_column < model_->columnCount()) {
    // The stretched name column takes the width the others leave. With no horizontal scroll bar, a
    // long name is elided on the right instead.
    header()->setSectionResizeMode(name_column, QHeaderView::Stretch);
    header()->setMinimumSectionSize(24);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  }
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { take_selection(); });
  connect(model_, &ListTableModel::refreshed, this, [this](int row) { show_selected(row); });
  // A model reset replaces the selection model's contents, not the object.
  show_selected(table.selected());
}

void ListView::take_selection() {
  if (syncing_) return;
  const QModelIndexList rows = selectionModel()->selectedRows();
  table().set_selected(rows.isEmpty() ? -1 : rows.front().row());
}

void ListView::show_selected(int row) {
  const QModelIndexList rows = selectionModel()->selectedRows();
  const int shown = rows.isEmpty() ? -1 : rows.front().row();
  // If the view already shows this row, nothing is done. This avoids a selectionChanged that would
  // only write back the same row.
  if (shown == row) return;
  // syncing_ makes take_selection ignore the selectionChanged these calls raise, so the table's
  // value is not written back to it.
  syncing_ = true;
  if (row < 0 || row >= model_->rowCount()) {
    selectionModel()->clearSelection();
  } else {
    selectionModel()->setCurrentIndex(
        model_->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  syncing_ = false;
}

void ListView::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  // Only a click on a row acts: the empty area below the rows belongs to no song.
  const bool on_row = event->reason() != QContextMenuEvent::Mouse ||
                      indexAt(viewport()->mapFromGlobal(event->globalPos())).isValid();
  // A menu opened from the keyboard (reason not Mouse) always counts as on a row. The signal is
  // sent only while the table has a selected row.
  if (on_row && table().selected() != -1) emit right_clicked(event->globalPos());
}

}  // namespace zarvex
