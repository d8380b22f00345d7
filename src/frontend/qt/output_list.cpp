#include "frontend/qt/output_list.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QScrollBar>
#include <QTimer>
#include <optional>

namespace latix::qt {

int OutputModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

QVariant OutputModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) return {};
  return lines_[static_cast<size_t>(index.row())];
}

void OutputModel::append(std::deque<QString>& lines) {
  if (lines.empty()) return;
  while (lines.size() > static_cast<size_t>(kMaxOutputLines)) lines.pop_front();
  const int add = static_cast<int>(lines.size());
  const int keep = std::min(static_cast<int>(lines_.size()), kMaxOutputLines - add);
  const int remove = static_cast<int>(lines_.size()) - keep;
  if (remove > 0) {
    beginRemoveRows(QModelIndex(), 0, remove - 1);
    lines_.erase(lines_.begin(), lines_.begin() + remove);
    endRemoveRows();
  }
  const int first = static_cast<int>(lines_.size());
  beginInsertRows(QModelIndex(), first, first + add - 1);
  for (auto& l : lines) lines_.push_back(std::move(l));
  endInsertRows();
  lines.clear();
}

namespace {

// The system's fixed-width font. Some monospaced families (variable fonts among them) do not
// declare their spacing, so the font matcher calls them proportional; then an installed family
// that does declare it is taken instead, so columns line up. The well-known families are tried
// first: asking every installed family for its spacing loads them all, which is slow.
QFont fixed_width_font() {
  QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  if (QFontInfo(f).fixedPitch()) return f;
  const QStringList all = QFontDatabase::families();
  auto usable = [&f](const QString& family) -> std::optional<QFont> {
    if (!QFontDatabase::isFixedPitch(family)) return std::nullopt;
    QFont g(family);
    g.setPointSizeF(f.pointSizeF() > 0 ? f.pointSizeF() : 10);
    if (!QFontInfo(g).fixedPitch()) return std::nullopt;
    return g;
  };
  const QStringList preferred{"DejaVu Sans Mono", "Liberation Mono", "Noto Mono", "Courier New"};
  for (const QString& family : preferred)
    if (all.contains(family))
      if (auto g = usable(family)) return *g;
  for (const QString& family : all)
    if (!QFontDatabase::isPrivateFamily(family))
      if (auto g = usable(family)) return *g;
  return f;
}

}  // namespace

OutputList::OutputList(QWidget* parent) : QListView(parent), model_(this) {
  setObjectName("Output List");
  // The system's fixed-width font, at a readable size.
  QFont f = fixed_width_font();
  if (f.pointSizeF() > 0 && f.pointSizeF() < 10) f.setPointSizeF(10);
  setFont(f);
  setModel(&model_);
  setUniformItemSizes(true);
  setLayoutMode(QListView::SinglePass);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setFocusPolicy(Qt::ClickFocus);
  since_flush_.start();
}

void OutputList::append_line(const QString& text) {
  qsizetype n = text.size();
  while (n > 1 && text[n - 1] == QLatin1Char(' ')) --n;
  if (n == 0 || (n == 1 && text[0] == QLatin1Char(' '))) {
    pending_.emplace_back(QStringLiteral(" "));
  } else {
    pending_.emplace_back(text.left(n));
  }
  if (pending_.size() > static_cast<size_t>(kMaxOutputLines)) pending_.pop_front();
  // While the engine computes without polling, show progress now and then.
  if (since_flush_.elapsed() >= 50) {
    flush(true);
  } else {
    schedule();
  }
}

void OutputList::schedule() {
  if (scheduled_) return;
  scheduled_ = true;
  QTimer::singleShot(0, this, [this] { flush(); });
}

void OutputList::flush(bool repaint_now) {
  scheduled_ = false;
  since_flush_.restart();
  if (pending_.empty()) return;
  model_.append(pending_);
  scrollToBottom();
  if (repaint_now && isVisible()) viewport()->repaint();
}

int OutputList::count() {
  flush();
  return model_.rowCount();
}

QString OutputList::line(int i) {
  flush();
  return model_.line(i);
}

QStringList OutputList::lines() {
  flush();
  QStringList l;
  for (int i = 0; i < model_.rowCount(); ++i) l << model_.line(i);
  return l;
}

}  // namespace latix::qt
