// The plot-file device: pictures drawn while HPGL or PXLG has a graphic file open are written
// into it as SVG, PostScript or HP-GL, and the file takes its name only when it is complete.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "drawing/palette.h"
#include "drawing/plot_file.h"
#include "engine/engine.h"
#include "frontend/script/script_frontend.h"
#include "temp_dir.h"

using namespace latix;

namespace {

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

void polygon(Engine& e, std::initializer_list<Point2> points) {
  e.draw(Primitive::kStartPolygon, *points.begin());
  for (auto p = points.begin() + 1; p != points.end(); ++p) e.draw(Primitive::kAddPolygonPoint, *p);
}

// A picture as the plot executor sends it: extent 10 x 5 cm, origin shifted by (1, 1), a red
// line of two segments, a green filled square with a blue outline, and an erasing polygon.
void draw_picture(Engine& e) {
  e.draw(Primitive::kUserExtent, Extent{0, 10, 0, 5});
  e.draw(Primitive::kSetOrigin, Point2{0, 0});
  e.draw(Primitive::kBeginPicture);
  e.draw(Primitive::kShiftOrigin, Point2{1, 1});
  e.draw(Primitive::kColour, PenColour{4});
  e.draw(Primitive::kLineThickness, LineThickness{3});
  e.draw(Primitive::kMoveTo, Point2{1, 1});
  e.draw(Primitive::kDrawTo, Point2{3, 1});
  e.draw(Primitive::kDrawTo, Point2{3, 4});
  e.draw(Primitive::kColour, PenColour{1});
  e.draw(Primitive::kOutlineFlag, OutlineFlag{1});
  polygon(e, {{5, 1}, {6, 1}, {6, 2}, {5, 2}});
  e.draw(Primitive::kColour, PenColour{2});
  e.draw(Primitive::kOutlineFlag, OutlineFlag{0});
  e.draw(Primitive::kFillPolygon, FillPolygon{1});
  polygon(e, {{7, 1}, {8, 1}, {8, 2}});
  e.draw(Primitive::kFillPolygon, FillPolygon{0});
  e.draw(Primitive::kEndPicture);
}

struct Session {
  ScriptFrontEnd fe;
  Engine e{fe, all_commands()};
  // What HPGL / PXLG do: open unit 20 under `name`, then start the device.
  void open(const std::string& name, const char* device) {
    ASSERT_TRUE(e.open_unit(20, Engine::OpenKind::kPlain, name, false));
    e.draw(Primitive::kDeviceStart, DeviceNames{{text4(device)}, 1});
  }
  // What HEND / PXLE do.
  void close(const char* device) {
    e.draw(Primitive::kDeviceEnd, DeviceNames{{text4(device)}, -1});
    fe.graphic_file("", -2);
  }
};

class PlotFile : public InTempDir {};

}  // namespace

TEST_F(PlotFile, SvgHoldsTheLastPictureWithTheCanvasColoursAndAFlippedY) {
  Session s;
  s.open("pic.svg", "PXLG");
  draw_picture(s.e);
  // A second picture erases the first: only its line is in the file.
  s.e.draw(Primitive::kBeginPicture);
  draw_picture(s.e);
  EXPECT_FALSE(std::filesystem::exists("pic.svg"));  // written only when complete
  s.close("PXLG");
  const std::string svg = slurp("pic.svg");
  EXPECT_FALSE(std::filesystem::exists("pic.svg.part"));
  ASSERT_EQ(svg.rfind("<?xml", 0), 0u) << svg;
  EXPECT_NE(svg.find("viewBox=\"0 0 10 5\""), std::string::npos);
  EXPECT_NE(svg.find("width=\"10cm\" height=\"5cm\""), std::string::npos);
  EXPECT_EQ(count(svg, "<svg"), 1u);
  EXPECT_EQ(count(svg, "</svg>"), 1u);
  EXPECT_EQ(count(svg, "<path"), 3u);  // the line and two polygons of the last picture
  // The line: origin (-1, -1) after the shift, so (1, 1) is at x 2 and y 5 - 2 = 3.
  EXPECT_NE(svg.find("<path d=\"M2 3L4 3L4 0\" stroke=\"#ff0000\" stroke-width=\"0.03\"/>"),
            std::string::npos)
      << svg;
  // The square: fill in the current colour (green), outline in the fill colour (flag 0 at the
  // fill).
  EXPECT_NE(svg.find("<path d=\"M6 3L7 3L7 2L6 2Z\" fill=\"#008000\" fill-rule=\"evenodd\" "
                     "stroke=\"#008000\""),
            std::string::npos)
      << svg;
  // The erasing polygon takes the background colour for fill and outline.
  EXPECT_NE(svg.find("<path d=\"M8 3L9 3L9 2Z\" fill=\"#000000\""), std::string::npos);
  EXPECT_NE(svg.find("<rect width=\"10\" height=\"5\" fill=\"#000000\"/>"), std::string::npos);
}

TEST_F(PlotFile, EpsAndPostScriptAndHpgl) {
  struct Case {
    const char* name;
    const char* device;
    int pictures;
    std::vector<std::pair<std::string, size_t>> counts;  // text and its number of occurrences
  };
  const std::vector<Case> cases = {
      {"pic.eps",
       "PXLG",
       2,
       {{"%!PS-Adobe-3.0 EPSF-3.0\n", 1},
        {"%%BoundingBox: 0 0 284 142\n", 1},
        {"showpage", 1},
        {" m ", 3},
        {" l\n", 2},
        {"eofill", 2},
        {"%%EOF", 1}}},
      {"pic.ps",
       "PXLG",
       2,
       {{"%!PS-Adobe-3.0\n", 1}, {"%%Pages: 2\n", 1}, {"%%Page: ", 2}, {"showpage", 2}}},
      {"pic.plt",
       "HPGL",
       2,
       {{"IN;", 1},
        {"PG;", 1},
        {"PU800,800;", 2},
        {"PD", 2 * (2 + 1 + 1)},
        {"FP;", 2},
        {"SP4;", 2},
        {"SP0;", 1}}},
      {"PIC.HPGL", "PXLG", 1, {{"IN;", 1}, {"PD1600,800;", 1}}},
      {"unknown.dat", "HPGL", 1, {{"IN;", 1}}},
      {"unknown.dat", "PXLG", 1, {{"<svg", 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.device);
    Session s;
    s.open(c.name, c.device);
    for (int i = 0; i < c.pictures; ++i) draw_picture(s.e);
    s.close(c.device);
    const std::string text = slurp(c.name);
    for (const auto& [what, n] : c.counts) EXPECT_EQ(count(text, what), n) << what << "\n" << text;
  }
}

TEST_F(PlotFile, CommandsWriteTheFileAndLeaveNothingHalfWritten) {
  {
    std::ofstream old("kept.svg");
    old << "old picture\n";
  }
  ScriptFrontEnd fe({"pxlg 'kept.svg'", "pxcm 0 12 0 8", "ls", "pxle", "pxlg 'open.svg'", "ls",
                     "npen 3", "hpgl 'p.plt'", "ls", "end"});
  Engine e(fe, all_commands());
  e.run();
  // PXLE wrote a picture of the new extent in place of the old file.
  const std::string kept = slurp("kept.svg");
  EXPECT_NE(kept.find("viewBox=\"0 0 12 8\""), std::string::npos) << kept;
  // A new graphic file finishes the one still open; the end of the program finishes the last.
  EXPECT_NE(slurp("open.svg").find("<svg"), std::string::npos);
  EXPECT_NE(slurp("p.plt").find("IN;"), std::string::npos);
  for (const auto& entry : std::filesystem::directory_iterator("."))
    EXPECT_NE(entry.path().extension(), ".part") << entry.path();
}

TEST_F(PlotFile, FailuresAreReportedOnceAndReplaceNothing) {
  std::filesystem::create_directories("dir.svg/inner");
  ScriptFrontEnd fe({"pxlg 'no/such/dir/x.svg'", "pxle", "pxlg 'dir.svg'", "ls", "pxle", "end"});
  Engine e(fe, all_commands());
  e.run();
  EXPECT_EQ(std::count(fe.output.begin(), fe.output.end(), "Unable to open file."), 1);
  EXPECT_EQ(std::count(fe.output.begin(), fe.output.end(), "Unable to write graphic file!"), 1);
  EXPECT_TRUE(std::filesystem::is_directory("dir.svg/inner"));
  EXPECT_FALSE(std::filesystem::exists("dir.svg.part"));
}

TEST(PlotFileWriter, NoPictureNoDocumentAndNumbersStayCompact) {
  PlotFileWriter w;
  w.start(PlotFormat::kSvg);
  w.take(PrimitiveCall(Primitive::kDrawTo, Point2{1, 1}));  // before any begin picture
  EXPECT_EQ(w.finish(), "");
  EXPECT_FALSE(w.active());

  w.take(PrimitiveCall(Primitive::kUserExtent, Extent{0, 2, 0, 2}));
  w.start(PlotFormat::kSvg);
  w.take(PrimitiveCall(Primitive::kBeginPicture));
  w.take(PrimitiveCall(Primitive::kColour, PenColour{-3}));  // taken modulo 16: 13
  w.take(PrimitiveCall(Primitive::kMoveTo, Point2{0.1234f, -0.0001f}));
  w.take(PrimitiveCall(Primitive::kDrawTo, Point2{1.5f, 2}));
  const std::string svg = w.finish();
  EXPECT_NE(svg.find("d=\"M0.123 2L1.5 0\" stroke=\"#ff00ff\""), std::string::npos) << svg;
}

TEST(Palette, PensAndWidths) {
  EXPECT_EQ(kPenRgb[0], 0x000000u);
  EXPECT_EQ(kPenRgb[15], 0xffffffu);
  EXPECT_EQ(pen_index(-1), 15);
  EXPECT_EQ(pen_index(17), 1);
  EXPECT_FLOAT_EQ(line_width_cm(3), 0.03f);
  EXPECT_EQ(line_width_cm(0), 0.0f);
  EXPECT_EQ(line_width_px(3, 1000.0f / 30.0f), 0);  // about one pixel: the thinnest line
  EXPECT_EQ(line_width_px(3, 2000.0f / 24.0f), 3);
  EXPECT_FLOAT_EQ(fill_coverage(17), 1.0f);
  EXPECT_FLOAT_EQ(fill_coverage(0), 1.0f);
  EXPECT_FLOAT_EQ(fill_coverage(16), 0.0f);
}
