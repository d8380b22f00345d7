// The output list: the engine's text lines beside the drawing area (fe_write_line). It keeps at
// most 600 lines and shows the newest. Lines are collected and handed to the view in batches (at
// the next event processing, or at most every 50 ms while the engine is busy), so that 100000 lines
// cost one model change per batch, not one repaint per line.
#pragma once

#include <QAbstractListModel>
#include <QElapsedTimer>
#include <QListView>
#include <QString>
#include <QStringList>
#include <deque>

namespace latix::qt {

inline constexpr int kMaxOutputLines = 600;

class OutputModel : public QAbstractListModel {
  Q_OBJECT
 public:
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // Appends lines, removing the oldest beyond 600, with at most one removal and one insertion.
  void append(std::deque<QString>& lines);
  const QString& line(int i) const { return lines_[static_cast<size_t>(i)]; }

 private:
  std::deque<QString> lines_;
};

class OutputList : public QListView {
  Q_OBJECT
 public:
  explicit OutputList(QWidget* parent = nullptr);

  // Queues one line (the bridge's fe_write_line). Trailing blanks are cut; a blank or empty
  // line becomes one blank.
  void append_line(const QString& text);
  // Hands queued lines to the view, scrolls to the newest and (when `repaint_now`) repaints.
  void flush(bool repaint_now = false);

  // The lines shown (after a flush).
  int count();
  QString line(int i);
  QStringList lines();

 private:
  void schedule();

  OutputModel model_;
  std::deque<QString> pending_;
  bool scheduled_ = false;
  QElapsedTimer since_flush_;
};

}  // namespace latix::qt
