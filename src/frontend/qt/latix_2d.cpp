#include "frontend/qt/latix_2d.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageWriter>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "drawing/palette.h"
#include "frontend/qt/event_wait.h"

namespace latix::qt {

namespace {

// Truncation toward zero, kept inside the range QPainter handles.
int trunc_to_int(float v) {
  if (!std::isfinite(v)) return 0;
  v = std::clamp(v, -1.0e7f, 1.0e7f);
  return static_cast<int>(v);
}

// Brush style for fill polygon n >= 1: the Qt style numbered n modulo 16. Numbers 1..14 are the
// same in Qt 2.3 and Qt 6 (solid, dense 1..7, horizontal, vertical, cross, diagonals); 0 is no
// brush; 15, which Qt 2.3 did not define (Qt 6 uses it for gradients), is taken as no brush.
Qt::BrushStyle brush_style(int n) {
  int s = n % 16;
  if (s >= 1 && s <= 14) return static_cast<Qt::BrushStyle>(s);
  return Qt::NoBrush;
}

void resize_keeping(QImage& image, QSize size, const QColor& fill) {
  if (image.size() == size) return;
  QImage next(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  next.fill(fill);
  if (!image.isNull()) {
    QPainter p(&next);
    p.drawImage(0, 0, image);
  }
  image = std::move(next);
}

// The primitive a recorded one stands for.
PrimitiveCall recorded_call(Primitive kind, float x, float y, int32_t n) {
  switch (kind) {
    case Primitive::kColour: return {kind, PenColour{n}};
    case Primitive::kLineThickness: return {kind, LineThickness{n}};
    case Primitive::kFillPolygon: return {kind, FillPolygon{n}};
    case Primitive::kOutlineFlag: return {kind, OutlineFlag{n}};
    case Primitive::kUserExtent: return {kind, Extent{0, x, 0, y}};
    case Primitive::kBeginPicture:
    case Primitive::kEndPicture: return PrimitiveCall(kind);
    default: return {kind, Point2{x, y}};
  }
}

// At most this many primitives of a picture are kept; a larger picture is not kept at all.
constexpr size_t kMaxRecorded = size_t{1} << 21;

}  // namespace

QString with_default_suffix(const QString& name, const QString& suffix) {
  return QFileInfo(name).suffix().isEmpty() ? name + '.' + suffix : name;
}

CLatix2D::CLatix2D(QWidget* parent) : QFrame(parent) {
  setObjectName("Latix Graphics");
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  setLineWidth(3);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setCursor(Qt::CrossCursor);
  setMinimumSize(20, 20);
  for (size_t i = 0; i < colours_.size(); ++i) colours_[i] = QColor::fromRgb(kPenRgb[i]);
  pen_ = QPen(Qt::black, 0);
}

CLatix2D::~CLatix2D() {
  end_painter();
}

QPoint CLatix2D::map(float x, float y) const {
  return {offset_x_ + trunc_to_int((x - origin_x_) * scale_x_),
          offset_y_ + extent_h_ - trunc_to_int((y - origin_y_) * scale_y_)};
}

void CLatix2D::end_wait(int code) {
  if (host_ != nullptr) host_->end_wait(code);
}

void CLatix2D::end_painter() {
  if (painter_.isActive()) painter_.end();
}

bool CLatix2D::begin_on_target() {
  QPaintDevice* device = nullptr;
  if (exporting_) {
    device = vector_target_ ? vector_target_.get() : static_cast<QPaintDevice*>(&export_);
  } else if (printing_ && printer_) {
    device = printer_.get();
  } else {
    if (back_.isNull()) resize_surfaces();
    device = buffered_ ? &back_ : &screen_;
  }
  if (!painter_.begin(device)) return false;
  painter_.setBackground(colours_[0]);
  if (printing_ && device == printer_.get()) {
    // The square drawing area stands in the middle of the page.
    const int side = std::min(printer_->width(), printer_->height());
    painter_.translate((printer_->width() - side) / 2, (printer_->height() - side) / 2);
  }
  return true;
}

// The drawing area is a square of the surface's shorter side; on the screen it stands in the
// middle of the canvas.
void CLatix2D::compute_pixel_extent() {
  offset_x_ = 0;
  offset_y_ = 0;
  if (exporting_) {
    extent_w_ = export_.width();
    extent_h_ = export_.height();
  } else if (printing_ && printer_) {
    // A print fills the page's shorter side, at the printer's resolution.
    extent_w_ = std::min(printer_->width(), printer_->height());
    extent_h_ = extent_w_;
  } else {
    extent_w_ = std::min(back_.width(), back_.height());
    extent_h_ = extent_w_;
    if (!printing_) {
      offset_x_ = (back_.width() - extent_w_) / 2;
      offset_y_ = (back_.height() - extent_h_) / 2;
    }
  }
}

void CLatix2D::erase_target() {
  if (!painter_.isActive()) return;
  if (exporting_) {
    painter_.eraseRect(export_.rect());
  } else if (printing_ && painter_.device() == printer_.get()) {
    painter_.eraseRect(0, 0, extent_w_, extent_h_);
  } else if (buffered_) {
    painter_.eraseRect(back_.rect());
  } else {
    painter_.eraseRect(frameRect());
  }
  drew();
}

// Left to the implementer: with no user extent yet, one pixel per plot unit.
void CLatix2D::recompute_scale() {
  scale_x_ = user_w_ > 0.0f ? static_cast<float>(extent_w_) / user_w_ : 1.0f;
  scale_y_ = user_h_ > 0.0f ? static_cast<float>(extent_h_) / user_h_ : 1.0f;
}

void CLatix2D::resize_surfaces() {
  const QSize size = frameRect().size();
  resize_keeping(back_, size, colours_[0]);
  resize_keeping(screen_, size, colours_[0]);
}

void CLatix2D::drew() {
  if (painter_.device() == &screen_) {
    own_update_ = true;
    update();
  }
}

void CLatix2D::set_buffered(bool on) {
  if (on == buffered_) return;
  buffered_ = on;
  // The surface the widget shows changes: show the last picture on it.
  if (!on && !back_.isNull()) {
    const bool active_on_screen = painter_.device() == &screen_;
    if (active_on_screen) end_painter();
    screen_ = back_.copy();
  }
  own_update_ = true;
  update();
}

void CLatix2D::toggle_background() {
  const QRgb from = colours_[0].rgb(), to = colours_[15].rgb();
  std::swap(colours_[0], colours_[15]);
  pen_.setColor(colours_[static_cast<size_t>(current_colour_)]);
  brush_.setColor(colours_[static_cast<size_t>(current_colour_)]);
  // The pictures on the surfaces swap the two colours as well, so the change shows at once.
  change_surfaces([&] {
    for (QImage* image : {&back_, &screen_}) {
      for (int y = 0; y < image->height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image->scanLine(y));
        for (int x = 0; x < image->width(); ++x) {
          const QRgb c = row[x] | 0xff000000u;
          if (c == from) {
            row[x] = to;
          } else if (c == to) {
            row[x] = from;
          }
        }
      }
    }
  });
}

void CLatix2D::clear_picture() {
  if (printing_ || exporting_) return;
  change_surfaces([this] {
    back_.fill(colours_[0]);
    screen_.fill(colours_[0]);
  });
}

void CLatix2D::change_surfaces(const std::function<void()>& change) {
  QPaintDevice* active = painter_.isActive() ? painter_.device() : nullptr;
  const bool on_surface = active == &back_ || active == &screen_;
  if (on_surface) end_painter();
  change();
  if (on_surface && painter_.begin(active)) {
    painter_.setBackground(colours_[0]);
    painter_.setPen(pen_);
    painter_.setBrush(brush_);
  }
  own_update_ = true;
  update();
}

void CLatix2D::finish_output() {
  if (!printing_ && !exporting_) return;
  // No picture came from the redraw: the page or file gets the last picture of the screen, drawn
  // again; without one, the image the canvas shows, fitted into the middle.
  if (!output_drawn_ && !replay_picture() && (printing_ || exporting_)) {
    end_painter();
    QPaintDevice* target =
        exporting_ ? (vector_target_ ? vector_target_.get() : static_cast<QPaintDevice*>(&export_))
                   : printer_.get();
    QPainter p(target);
    const QImage& shown = shown_image();
    if (p.isActive() && !shown.isNull()) {
      const QSize size =
          shown.size().scaled(target->width(), target->height(), Qt::KeepAspectRatio);
      p.drawImage(QRect(QPoint((target->width() - size.width()) / 2,
                               (target->height() - size.height()) / 2),
                        size),
                  shown);
    }
  }
  if (printing_) end_print();
  printer_.reset();
  if (exporting_) finish_export();
  output_drawn_ = false;
  own_update_ = true;
  update();
}

void CLatix2D::primitive(PrimitiveCall& primitive) {
  const Point2* point = primitive.get<Point2>();
  if (!printing_ && !exporting_ && !replaying_) record(primitive);
  switch (primitive.kind) {
    case Primitive::kEndPicture:
      // The page is finished here, at the end of its picture (the described program finished
      // it at the next begin or paint event).
      if (printing_) end_print();
      if (exporting_) finish_export();
      if (buffered_) {
        own_update_ = true;
        update();
      }
      break;
    case Primitive::kDeviceStart:  // reset the surface
      end_painter();
      resize_surfaces();
      if (begin_on_target()) {
        compute_pixel_extent();
        erase_target();
        end_painter();
      }
      break;
    case Primitive::kDrawTo:
      if (point == nullptr) break;
      if (painter_.isActive()) {
        painter_.drawLine(map(last_x_, last_y_), map(point->x, point->y));
        drew();
      }
      last_x_ = point->x;
      last_y_ = point->y;
      break;
    case Primitive::kMoveTo:
      if (point == nullptr) break;
      last_x_ = point->x;
      last_y_ = point->y;
      break;
    case Primitive::kSetOrigin:
      if (point == nullptr) break;
      origin_x_ = -point->x;
      origin_y_ = -point->y;
      break;
    case Primitive::kShiftOrigin:
      if (point == nullptr) break;
      origin_x_ -= point->x;
      origin_y_ -= point->y;
      break;
    case Primitive::kBeginPicture:
      end_painter();
      if (printing_ || exporting_) output_drawn_ = true;
      if (begin_on_target()) {
        compute_pixel_extent();
        erase_target();
      } else {
        compute_pixel_extent();
      }
      recompute_scale();
      pen_.setWidth(line_width_px(thickness_, scale_x_));
      break;
    case Primitive::kPointerInput:
      if (PointerAnswer* answer = primitive.get<PointerAnswer>()) pointer_input(*answer);
      break;
    case Primitive::kColour: {
      const PenColour* pen = primitive.get<PenColour>();
      if (pen == nullptr) break;
      current_colour_ = pen_index(pen->pen);
      const QColor& c = colours_[static_cast<size_t>(current_colour_)];
      pen_.setColor(c);
      brush_.setColor(c);
      if (colour_applied_ && painter_.isActive()) {
        painter_.setPen(pen_);
        painter_.setBrush(brush_);
      }
      colour_applied_ = true;
      break;
    }
    case Primitive::kLineThickness:
      // The files' rule (0.01 cm per unit) at this surface's scale; about a pixel or less is
      // the one-pixel line.
      if (const LineThickness* t = primitive.get<LineThickness>()) {
        thickness_ = t->thickness;
        pen_.setWidth(line_width_px(t->thickness, scale_x_));
        if (colour_applied_ && painter_.isActive()) painter_.setPen(pen_);
      }
      break;
    case Primitive::kUserExtent:
      if (const Extent* e = primitive.get<Extent>()) {
        user_w_ = e->cm_x;
        user_h_ = e->cm_y;
        recompute_scale();
      }
      break;
    case Primitive::kFillPolygon:
      if (const FillPolygon* f = primitive.get<FillPolygon>()) fill_polygon(f->pattern);
      break;
    case Primitive::kAddPolygonPoint:
      if (point != nullptr) polygon_ << map(point->x, point->y);
      break;
    case Primitive::kStartPolygon:
      if (point == nullptr) break;
      polygon_.clear();
      polygon_ << map(point->x, point->y);
      break;
    case Primitive::kOutlineFlag:
      if (const OutlineFlag* f = primitive.get<OutlineFlag>()) outline_flag_ = f->flag;
      break;
    case Primitive::kCursor:
      if (const Cursor* c = primitive.get<Cursor>()) {
        const bool cross = std::isfinite(c->shape) && std::trunc(c->shape) == 0.0f;
        setCursor(cross ? Qt::CrossCursor : Qt::ArrowCursor);
      }
      break;
    default: break;  // point mark, the plot-file settings, the 3D scene: not drawn here
  }
}

void CLatix2D::fill_polygon(int n) {
  const QColor& current = colours_[static_cast<size_t>(current_colour_)];
  const QColor fill = n == 0 ? colours_[0] : current;
  const QColor outline = outline_flag_ != 0 ? current : fill;
  pen_.setColor(outline);
  brush_.setColor(fill);
  brush_.setStyle(n < 1 ? Qt::SolidPattern : brush_style(n));
  if (!painter_.isActive()) return;
  painter_.setPen(pen_);
  painter_.setBrush(brush_);
  painter_.drawPolygon(polygon_, Qt::OddEvenFill);
  drew();
}

void CLatix2D::pointer_input(PointerAnswer& answer) {
  waiting_ = true;
  int result = kWaitCancel;
  if (host_ != nullptr) {
    std::string line;
    do {
      result = host_->read_line(line);
    } while (result == kWaitLine);
  }
  waiting_ = false;
  if (result != kWaitClick) {
    answer.key = kPointerCancel;  // right button, repaint, quit
    return;
  }
  answer.key = kPointerClick;
  const float sx = scale_x_ != 0.0f ? scale_x_ : 1.0f;
  const float sy = scale_y_ != 0.0f ? scale_y_ : 1.0f;
  const float px = static_cast<float>(pointer_.x() - offset_x_);
  const float py = static_cast<float>(pointer_.y() - offset_y_);
  answer.x = px / sx + origin_x_;
  answer.y = (static_cast<float>(extent_h_) - py) / sy + origin_y_;
}

// Keeps the primitives that draw the screen's picture (those of an unbroken picture only).
void CLatix2D::record(const PrimitiveCall& call) {
  if (call.kind == Primitive::kDeviceStart) {
    picture_.clear();
    return;
  }
  if (call.kind == Primitive::kBeginPicture) {
    // The picture starts from the extent, origin, pen and point the canvas holds now.
    picture_ = {{Primitive::kUserExtent, user_w_, user_h_},
                {Primitive::kSetOrigin, -origin_x_, -origin_y_},
                {Primitive::kOutlineFlag, 0, 0, outline_flag_},
                {Primitive::kLineThickness, 0, 0, thickness_},
                {Primitive::kMoveTo, last_x_, last_y_},
                {Primitive::kBeginPicture}};
    return;
  }
  Recorded r{call.kind};
  if (const Point2* p = call.get<Point2>()) {
    r.x = p->x, r.y = p->y;
  } else if (const PenColour* c = call.get<PenColour>()) {
    r.n = c->pen;
  } else if (const LineThickness* t = call.get<LineThickness>()) {
    r.n = t->thickness;
  } else if (const FillPolygon* f = call.get<FillPolygon>()) {
    r.n = f->pattern;
  } else if (const OutlineFlag* o = call.get<OutlineFlag>()) {
    r.n = o->flag;
  } else if (const Extent* e = call.get<Extent>()) {
    r.x = e->cm_x, r.y = e->cm_y;
  } else if (call.kind != Primitive::kEndPicture) {
    return;  // not drawing
  }
  if (picture_.empty()) return;
  if (picture_.size() >= kMaxRecorded) {
    picture_ = {};
    return;
  }
  picture_.push_back(r);
}

// Draws the kept picture onto the print or export target; false when none is kept.
bool CLatix2D::replay_picture() {
  if (picture_.empty()) return false;
  end_painter();
  replaying_ = true;
  for (const Recorded& r : picture_) {
    PrimitiveCall call = recorded_call(r.kind, r.x, r.y, r.n);
    primitive(call);
  }
  replaying_ = false;
  return true;
}

// The page is complete; the canvas takes back the extent and scale of the screen.
void CLatix2D::end_print() {
  printing_ = false;
  if (painter_.isActive() && painter_.device() == printer_.get()) end_painter();
  take_screen_extent();
}

// After a print or export: pointer input and drawing map on the screen again.
void CLatix2D::take_screen_extent() {
  compute_pixel_extent();
  recompute_scale();
  pen_.setWidth(line_width_px(thickness_, scale_x_));
}

void CLatix2D::finish_export() {
  exporting_ = false;
  end_painter();
  bool ok = false;
  if (vector_target_) {
    // The vector device has written into the file while drawing; its painter's end closed it.
    vector_target_.reset();
    ok = export_out_ && export_out_->error() == QFileDevice::NoError && export_out_->commit();
  } else {
    QSaveFile out(export_file_);
    if (out.open(QIODevice::WriteOnly)) {
      QImageWriter writer(&out, export_format_.toLatin1());
      ok = writer.write(export_) && out.commit();
    }
  }
  export_out_.reset();
  take_screen_extent();
  if (!ok) emit exportFailed(export_file_);
}

void CLatix2D::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    if (waiting_) {
      end_wait(kWaitCancel);
    } else {
      emit interrupt();
    }
  } else if (event->button() == Qt::LeftButton && waiting_) {
    pointer_ = event->position();
    end_wait(kWaitClick);
  }
  event->accept();
}

void CLatix2D::paintEvent(QPaintEvent* /*event*/) {
  const bool size_changed = back_.size() != frameRect().size();
  const bool exposed = !own_update_ || size_changed;
  own_update_ = false;
  if (exposed && waiting_) end_wait(kWaitCancel);

  QPainter widget_painter(this);
  if (printing_ || exporting_ || !exposed) {
    if (!shown_image().isNull()) widget_painter.drawImage(0, 0, shown_image());
    drawFrame(&widget_painter);
    return;
  }
  end_painter();
  resize_surfaces();
  QImage& surface = buffered_ ? back_ : screen_;
  if (painter_.begin(&surface)) {
    painter_.setBackground(colours_[0]);
    if (size_changed) painter_.eraseRect(frameRect());
  }
  widget_painter.drawImage(0, 0, surface);
  drawFrame(&widget_painter);
  if (!buffered_ || size_changed) end_wait(kWaitRedraw);
}

void CLatix2D::print() {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  // Without a printer Qt offers "Print to File (PDF)": propose a file in the working directory.
  if (printer->outputFormat() == QPrinter::PdfFormat && printer->outputFileName().isEmpty()) {
    printer->setOutputFileName(QDir::current().filePath("latix.pdf"));
  }
  QPrintDialog dialog(printer.get(), this);
  if (dialog.exec() != QDialog::Accepted) return;
  start_print(std::move(printer));
}

void CLatix2D::start_print(std::unique_ptr<QPrinter> printer) {
  if (painter_.isActive() && painter_.device() == printer_.get()) end_painter();
  printer_ = std::move(printer);
  printing_ = true;
  output_drawn_ = false;
  end_wait(kWaitRedraw);
}

void CLatix2D::export_as(const QString& title, const QString& filter, const QString& format) {
  const QString name = QFileDialog::getSaveFileName(this, title, QString(), filter);
  if (!name.isEmpty()) start_export(with_default_suffix(name, format.toLower()), format);
}

void CLatix2D::exportBMP() {
  export_as(tr("Export BMP"), "*.bmp", "BMP");
}

void CLatix2D::exportXPM() {
  export_as(tr("Export XPM"), "*.xpm", "XPM");
}

void CLatix2D::exportPNG() {
  export_as(tr("Export PNG"), "*.png", "PNG");
}

void CLatix2D::exportSVG() {
  export_as(tr("Export SVG"), "*.svg", "SVG");
}

void CLatix2D::exportPDF() {
  export_as(tr("Export PDF"), "*.pdf", "PDF");
}

void CLatix2D::start_export(const QString& file, const QString& format) {
  if (painter_.isActive() && (painter_.device() == &export_ ||
                              (vector_target_ && painter_.device() == vector_target_.get())))
    end_painter();
  vector_target_.reset();
  export_out_.reset();
  export_ = QImage(kExportSize, kExportSize, QImage::Format_RGB32);
  export_.fill(colours_[0]);
  if (format == "SVG" || format == "PDF") {
    // The redraw paints into a vector device of the export size, which writes the file.
    export_out_ = std::make_unique<QSaveFile>(file);
    if (!export_out_->open(QIODevice::WriteOnly)) {
      export_out_.reset();
      emit exportFailed(file);
      return;
    }
    if (format == "SVG") {
      auto svg = std::make_unique<QSvgGenerator>();
      svg->setOutputDevice(export_out_.get());
      svg->setSize(QSize(kExportSize, kExportSize));
      svg->setViewBox(QRect(0, 0, kExportSize, kExportSize));
      svg->setTitle("latix");
      vector_target_ = std::move(svg);
    } else {
      auto pdf = std::make_unique<QPdfWriter>(export_out_.get());
      pdf->setResolution(254);  // 2000 dots: a page of 20 cm square
      pdf->setPageSize(QPageSize(QSizeF(200.0, 200.0), QPageSize::Millimeter));
      pdf->setPageMargins(QMarginsF(0, 0, 0, 0));
      pdf->setCreator("latix");
      vector_target_ = std::move(pdf);
    }
  }
  exporting_ = true;
  output_drawn_ = false;
  export_file_ = file;
  export_format_ = format;
  end_wait(kWaitRedraw);
}

}  // namespace latix::qt
