// CLatix2D: the 2D plot canvas. It turns the engine's plotting primitives into
// QPainter calls in pixel coordinates, through a back buffer or straight onto the screen image,
// sends the next picture to a printer or into a BMP or XPM file, and collects mouse positions.
//
// Qt 6 paints widgets only inside paintEvent, so "drawing on the widget" (unbuffered drawing)
// draws into a screen image that the paint event shows; repaints that the canvas asks for itself
// to show new drawing do not count as exposures (they neither cancel pointer input nor request
// a redraw from the engine).
#pragma once

#include <QBrush>
#include <QColor>
#include <QCursor>
#include <QFrame>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QPolygon>
#include <QSizeF>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/primitive.h"

class QPrinter;
class QSaveFile;

namespace latix::qt {

class CanvasHost;

inline constexpr int kExportSize = 2000;

// `name` with ".suffix" added when it has no suffix of its own (a name typed in a save dialog).
QString with_default_suffix(const QString& name, const QString& suffix);

class CLatix2D : public QFrame {
  Q_OBJECT

 public:
  explicit CLatix2D(QWidget* parent = nullptr);
  ~CLatix2D() override;

  void set_host(CanvasHost* host) { host_ = host; }

  // Handles one primitive (by its kind); kinds it does not draw are ignored. Pointer input
  // waits for a click and answers in the primitive's PointerAnswer.
  void primitive(PrimitiveCall& primitive);

  void set_buffered(bool on);
  bool buffered() const { return buffered_; }
  // Swaps colour 0 (background) and colour 15, on the surfaces shown at once as well.
  void toggle_background();
  // Erases the pictures on the screen surfaces (the structures they showed are gone).
  void clear_picture();
  // Ends a print or export that the engine's redraw left open (it drew no picture, or did not
  // end it): the page or file gets what the canvas shows, and drawing returns to the canvas.
  void finish_output();

  // Starts a print of the next picture (the dialog of print() already accepted) or an export
  // into `file` ("BMP", "XPM", "PNG" as images; "SVG", "PDF" as vector drawings of the redraw),
  // and asks the engine for a redraw (wait code 2). The file is written under a temporary name
  // and replaces `file` only when complete; a failure is signalled with exportFailed.
  void start_print(std::unique_ptr<QPrinter> printer);
  void start_export(const QString& file, const QString& format);

  // Inspection (tests, benchmarks).
  const QImage& back_buffer() const { return back_; }
  const QImage& screen_image() const { return screen_; }
  // What the widget shows at its next paint.
  const QImage& shown_image() const { return buffered_ ? back_ : screen_; }
  QPointF scale() const { return {scale_x_, scale_y_}; }
  QSize pixel_extent() const { return {extent_w_, extent_h_}; }
  // Where the drawing area's top-left corner lies on the surface: on the screen the area is
  // centred, on an export or print it starts at the corner.
  QPoint area_offset() const { return {offset_x_, offset_y_}; }
  QPointF origin() const { return {origin_x_, origin_y_}; }
  QSizeF user_extent() const { return {user_w_, user_h_}; }
  QPoint map(float x, float y) const;
  QColor colour(int i) const { return colours_[static_cast<size_t>(i & 15)]; }
  int current_colour() const { return current_colour_; }
  const QPen& pen() const { return pen_; }
  const QBrush& brush() const { return brush_; }
  bool painter_active() const { return painter_.isActive(); }
  QPen painter_pen() const { return painter_.isActive() ? painter_.pen() : QPen(); }
  bool waiting_for_pointer() const { return waiting_; }
  bool printing() const { return printing_; }
  bool exporting() const { return exporting_; }
  bool cross_cursor() const { return cursor().shape() == Qt::CrossCursor; }

 signals:
  void interrupt();
  void exportFailed(const QString& file);

 public slots:
  void print();
  void exportBMP();
  void exportXPM();
  void exportPNG();
  void exportSVG();
  void exportPDF();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void end_wait(int code);
  void end_painter();
  bool begin_on_target();
  void compute_pixel_extent();
  void erase_target();
  void recompute_scale();
  void resize_surfaces();
  void drew();  // after drawing on the screen image: show it
  // Runs `change` on the screen surfaces with the painter off them, then takes it up again
  // where it was, and shows the result.
  void change_surfaces(const std::function<void()>& change);
  void fill_polygon(int n);
  void pointer_input(PointerAnswer& answer);
  void finish_export();
  void end_print();
  void take_screen_extent();
  void export_as(const QString& title, const QString& filter, const QString& format);
  bool vector_export() const { return vector_target_ != nullptr; }
  void record(const PrimitiveCall& primitive);
  bool replay_picture();

  // The last picture drawn on the screen, as its primitives, for a print or export that gets no
  // picture from the engine's redraw: it is drawn again on the page or into the file.
  struct Recorded {
    Primitive kind;
    float x = 0, y = 0;  // point or extent
    int32_t n = 0;       // colour, thickness, pattern or flag
  };
  std::vector<Recorded> picture_;
  bool replaying_ = false;
  int32_t thickness_ = 0;  // the last line thickness

  CanvasHost* host_ = nullptr;
  QPainter painter_;
  std::unique_ptr<QPrinter> printer_;
  QPolygon polygon_;
  QPen pen_;
  QBrush brush_;
  QImage back_;    // back buffer, kept at the size of the frame rectangle
  QImage screen_;  // what unbuffered drawing paints on (stands for the widget)
  QImage export_;  // 2000 x 2000 target of an image export
  // An SVG or PDF export: the file being written and the vector device drawing into it.
  std::unique_ptr<QSaveFile> export_out_;
  std::unique_ptr<QPaintDevice> vector_target_;
  int outline_flag_ = 0;
  float last_x_ = 0.0f, last_y_ = 0.0f;
  float user_w_ = 0.0f, user_h_ = 0.0f;
  int extent_w_ = 0, extent_h_ = 0;
  int offset_x_ = 0, offset_y_ = 0;
  float origin_x_ = 0.0f, origin_y_ = 0.0f;
  float scale_x_ = 0.0f, scale_y_ = 0.0f;
  QPointF pointer_;
  int current_colour_ = 15;
  bool buffered_ = false;
  bool printing_ = false;
  bool waiting_ = false;
  bool exporting_ = false;
  bool output_drawn_ = false;  // the print or export target received a picture
  bool own_update_ = false;    // the pending repaint only shows the canvas's own drawing
  QString export_file_, export_format_;
  // The colour table (0 black ... 15 white) and the colour-applied flag; members
  // here rather than globals (one canvas per window).
  std::array<QColor, 16> colours_;
  bool colour_applied_ = false;
};

}  // namespace latix::qt
