#pragma once
// A report-style list view over a ListTable. The user's selection is written to the table
// (workers read it from there), a selection the table changes on its own is shown, columns of
// width 0 are hidden, and a right click on a row says so when a row is selected (a click on the
// empty area below the rows opens nothing).

#include <QTreeView>
#include <vector>

#include "ui/list_table.h"
#include "ui/list_table_model.h"

namespace zarvex {

class ListView : public QTreeView {
  Q_OBJECT
 public:
  // `name_column` (when >= 0) takes the width the other columns leave: the list then never
  // scrolls sideways and a long text there ends in "…". A column is never narrower than its
  // title. Every row has the height of a row with a picture, whether it shows one or not.
  ListView(ListTable& table, const std::vector<int>& column_widths,
           std::vector<QPixmap> images = {}, QWidget* parent = nullptr, int name_column = -1);

  ListTable& table() const { return model_->table(); }
  ListTableModel* table_model() const { return model_; }

 signals:
  // A right click while a row is selected; `global_position` is where the mouse was.
  void right_clicked(QPoint global_position);

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void show_selected(int row);
  void take_selection();

  ListTableModel* model_;
  bool syncing_ = false;
};

}  // namespace zarvex
