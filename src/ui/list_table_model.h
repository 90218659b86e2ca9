#pragma once
// Shows a ListTable in a Qt view. The table may change on any thread; each change posts one
// refresh onto the GUI thread (several changes before it runs make one refresh), which copies
// the rows and tells the view what moved. Cell texts are GBK in the table, QString here.

#include <QAbstractTableModel>
#include <QIcon>
#include <QPixmap>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "ui/list_table.h"

namespace zarvex {

class ListTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // `images` are what a row's image index shows in column 0 (the quality marks).
  explicit ListTableModel(ListTable& table, std::vector<QPixmap> images = {},
                          QObject* parent = nullptr);
  ~ListTableModel() override;

  ListTable& table() const { return table_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  // Check boxes in column 0, kept by whoever owns the rows (the song list), so a new set of
  // rows comes with its own boxes. Without them (the default) no box shows.
  struct RowChecks {
    std::function<bool(std::size_t row)> checked;
    std::function<void(std::size_t row, bool checked)> set_checked;
  };
  void set_row_checks(RowChecks checks);
  // The owner changed boxes on its own (all on, all off): the view draws them again.
  void checks_changed();

  // Brings the copy up to date with the table now (GUI thread).
  void refresh();

 signals:
  // After every refresh that changed something, with the table's selected row.
  void refreshed(int selected_row);

 private:
  struct Row {
    ListRow source;
    QStringList texts;
  };
  struct Link;  // lets the table's callback reach this model only while it exists

  static Row convert(ListRow row);

  ListTable& table_;
  std::vector<QPixmap> images_;
  std::vector<QIcon> icons_;  // the pictures, the same in every mode
  QStringList titles_;
  std::vector<Row> rows_;
  RowChecks checks_;
  std::shared_ptr<Link> link_;
};

}  // namespace zarvex
