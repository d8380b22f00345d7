// The plot-file device's writer: turns the 2D primitive stream into an SVG, PostScript or HP-GL
// document, reading the primitives as the screen canvas does (origin 4/5, extent 14, colour 10,
// thickness 11, move/draw 3/2, polygons 23/22/21 with outline flag 24, begin 6, end 0).
//
// A begin picture erases the page as on the screen: an SVG or EPS file holds the last picture
// drawn before the file was closed (what the canvas shows at that moment). PostScript (.ps) and
// HP-GL keep every picture, one page each. A file into which no picture was begun stays empty.
#pragma once

#include <string>
#include <string_view>

#include "core/primitive.h"

namespace latix {

enum class PlotFormat { kSvg, kEps, kPostScript, kHpgl };

// The format a file name asks for by its extension (.svg, .eps, .ps, .plt, .hpgl, in any case).
// Other names: SVG for the pixel-graphics device, HP-GL for the plotter device.
PlotFormat plot_format_for(std::string_view file_name, bool plotter);

class PlotFileWriter {
 public:
  // Starts a new document (nothing drawn yet). The page state (extent, origin) is kept.
  void start(PlotFormat format);
  bool active() const { return active_; }
  PlotFormat format() const { return format_; }
  // Takes one primitive. The extent and the origin are followed whether or not a document is
  // being written; drawing is recorded only while active, after a begin picture.
  void take(const PrimitiveCall& call);
  // Ends the document and returns it (empty when no picture was begun); inactive afterwards.
  std::string finish();

 private:
  struct Style {
    int colour = 0;
    int thickness = 0;
    bool operator==(const Style&) const = default;
  };
  void begin_picture();
  void end_page();
  void flush_path();
  void line_to(float x, float y);
  void fill_polygon(int32_t pattern);
  void num(std::string& out, float v) const;
  void point(std::string& out, float x, float y);  // page cm -> document coordinates
  float width() const { return extent_w_ > 0 ? extent_w_ : kDefaultExtent; }
  float height() const { return extent_h_ > 0 ? extent_h_ : kDefaultExtent; }

  static constexpr float kDefaultExtent = 24.0f;  // the program's drawing field

  PlotFormat format_ = PlotFormat::kSvg;
  bool active_ = false;
  bool picture_ = false;  // a picture has begun in this document
  int pages_ = 0;         // pages finished (PostScript, HP-GL)
  float extent_w_ = 0, extent_h_ = 0, origin_x_ = 0, origin_y_ = 0;
  float last_x_ = 0, last_y_ = 0;
  int colour_ = 15, pen_colour_ = 0, thickness_ = 0, outline_flag_ = 0;
  // The open line path: its style, and whether its pen stands at the last point.
  bool path_open_ = false, path_at_last_ = false;
  Style path_style_;
  std::string path_;
  std::string polygon_;        // points of the polygon being collected
  std::string polygon_first_;  // its first point
  int polygon_points_ = 0;
  std::string page_;        // drawing of the current page
  std::string pages_text_;  // finished pages (PostScript, HP-GL)
};

// The plot-file device of an engine: the graphic file (unit 20) and its writer.
struct PlotFileOutput {
  std::string name;        // the graphic file's name as opened
  bool file_open = false;  // the front end holds the file open for writing
  PlotFileWriter writer;
};

}  // namespace latix
