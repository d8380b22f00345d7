// The CIF tokenizer, the symmetry texts of foreign files, the SHELX line rules, and every
// structure of the shared test data loaded through LCIF and SXL against reference data
// (tools/gen_import_crosscheck.py).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "commands/command_table.h"
#include "engine/engine.h"
#include "formats/cif_import.h"
#include "formats/cif_tokenizer.h"
#include "formats/shelx_reader.h"
#include "frontend/script/script_frontend.h"
#include "model/displacement.h"
#include "temp_dir.h"

namespace cif = latix::cif;
namespace shelx = latix::shelx;

namespace {

// Binary mode keeps line ends and control characters as they are in the file, which the line
// numbers and the binary data checks depend on. A file that cannot be opened gives an empty
// string.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A quote closes a value only when white space follows it, so both apostrophes of it''s and the
// one in don't stay in the text.
TEST(CifTokenizer, ValuesInEveryQuotingAndTextFields) {
  const std::string text =
      "data_x\n"
      "_a 'it''s quoted' _b \"two words\" # comment\n"
      "_c\n"
      "  1.5(3)\n"
      "_d 'don't stop'\n"
      "_e\n"
      ";first line\n"
      "loop_ inside the field\n"
      ";\n"
      "_f ? _g . _h '?'\n";
  std::vector<cif::Block> blocks;
  ASSERT_FALSE(cif::parse(text, blocks));
  ASSERT_EQ(blocks.size(), 1u);
  const cif::Block& b = blocks[0];
  EXPECT_EQ(b.find({"_a"})->text, "it''s quoted");
  EXPECT_EQ(b.find({"_b"})->text, "two words");
  EXPECT_EQ(*cif::number(*b.find({"_c"})), 1.5);
  EXPECT_EQ(b.find({"_c"})->line, 4);
  EXPECT_EQ(b.find({"_d"})->text, "don't stop");
  // A semicolon in the first column opens and closes the field. The line break before the closing
  // one is not part of the value, and loop_ inside is plain text, which is why b.loops is empty at
  // the end.
  EXPECT_EQ(b.find({"_e"})->text, "first line\nloop_ inside the field");
  EXPECT_TRUE(b.find({"_f"})->missing());
  EXPECT_TRUE(b.find({"_g"})->missing());
  // A bare ? or . means no value, but the quoted '?' is a real one-character text.
  EXPECT_FALSE(b.find({"_h"})->missing());
  EXPECT_TRUE(b.loops.empty());
}

TEST(CifTokenizer, LoopRowsOverSeveralLinesAndBlocks) {
  const std::string text =
      "data_one\nloop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n"
      "C1 0.1\n 0.2\nC2\n0.3 0.4\n"
      "data_two\n_cell_length_a 5\n";
  std::vector<cif::Block> blocks;
  ASSERT_FALSE(cif::parse(text, blocks));
  ASSERT_EQ(blocks.size(), 2u);
  const cif::Loop& l = blocks[0].loops.at(0);
  // Rows are counted by values, not by lines: three tags and six values make two rows, though they
  // are spread over four lines. The next data_ heading ends the loop.
  ASSERT_EQ(l.rows(), 2u);
  EXPECT_EQ(l.at(1, 0).text, "C2");
  EXPECT_EQ(l.at(1, 2).text, "0.4");
  EXPECT_EQ(blocks[1].name, "two");
  EXPECT_EQ(blocks[1].line, 10);
}

TEST(CifTokenizer, FailuresNameTheirLine) {
  struct Case {
    std::string text;
    int line;
    std::string message_part;
  } cases[] = {
      {"data_x\n_a 'open\n", 2, "quoted value not closed"},
      {"data_x\n_a \"open\n", 2, "quoted value not closed"},
      {"data_x\n_a\n;text\nmore\n", 3, "text field opened on line 3 is not closed"},
      {"data_x\nloop_\n_a\n_b\n1 2\n3\n", 6, "ends with a row of 1 values"},
      {"data_x\n_a\n", 2, "tag without a value"},
      {"_cell_length_a 5\n", 1, "not a CIF file"},
      {"TITL x\nCELL 1 2 3\n", 1, "not a CIF file"},
      {"data_x\n_a 1 2\n", 2, "value without a tag"},
      {"# a comment only\n", 1, "no data block"},
      {"data_x\n_a 1\n\x01\x02\x03binary", 3, "binary data"},
  };
  for (const Case& c : cases) {
    std::vector<cif::Block> blocks;
    std::optional<cif::SyntaxError> err = cif::parse(c.text, blocks);
    ASSERT_TRUE(err) << c.text;
    EXPECT_EQ(err->line, c.line) << c.text;
    EXPECT_NE(err->message.find(c.message_part), std::string::npos) << err->message;
  }
}

// Every shared test structure, read in pieces cut anywhere (inside lines, quotes and text
// fields), gives the blocks of the whole text; read for plans (items and loops the plans do not
// read are not kept) it gives the same plans.
TEST(CifTokenizer, PiecesAndTheTagFilterChangeNothing) {
  // The quoted flag is compared as well as text and line, because it alone tells a bare ? from a
  // quoted one.
  auto same_values = [](const auto& a, const auto& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i].text != b[i].text || a[i].line != b[i].line || a[i].quoted != b[i].quoted)
        return false;
    return true;
  };
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(LATIX_SHARED_DATA_DIR "/cif")) {
    const std::string text = read_file(entry.path().string());
    SCOPED_TRACE(entry.path().filename().string());
    std::vector<cif::Block> whole, pieces, filtered;
    const std::optional<cif::SyntaxError> err = cif::parse(text, whole);
    cif::Parser by_pieces(pieces);
    // Piece lengths run 1, 2, ... 13 and start again, so the cuts drift through the text. The
    // position advances by the old length before the length changes; the other order would skip
    // characters. The last piece is clipped by substr.
    for (size_t at = 0, size = 1; at < text.size(); at += size, size = size % 13 + 1)
      by_pieces.feed(std::string_view(text).substr(at, size));
    // A faulty file is allowed here: the ways of reading must then agree that there is a fault,
    // and what was read is still compared below.
    EXPECT_EQ(by_pieces.finish().has_value(), err.has_value());
    cif::Parser for_plans(filtered, cif::read_by_plans);
    for_plans.feed(text);
    EXPECT_EQ(for_plans.finish().has_value(), err.has_value());
    ASSERT_EQ(pieces.size(), whole.size());
    // The filter may drop items and loops but not blocks, since the plans are matched by block
    // index.
    ASSERT_EQ(filtered.size(), whole.size());
    for (size_t b = 0; b < whole.size(); ++b) {
      ASSERT_EQ(pieces[b].items.size(), whole[b].items.size());
      for (size_t i = 0; i < whole[b].items.size(); ++i) {
        EXPECT_EQ(pieces[b].items[i].tag, whole[b].items[i].tag);
        EXPECT_TRUE(same_values(std::vector<cif::Value>{pieces[b].items[i].value},
                                std::vector<cif::Value>{whole[b].items[i].value}));
      }
      ASSERT_EQ(pieces[b].loops.size(), whole[b].loops.size());
      for (size_t l = 0; l < whole[b].loops.size(); ++l) {
        EXPECT_EQ(pieces[b].loops[l].tags, whole[b].loops[l].tags);
        EXPECT_TRUE(same_values(pieces[b].loops[l].values, whole[b].loops[l].values));
      }
      // The filtered blocks lack whatever the plans do not read, so comparing them item by item
      // would fail. Only the plans made from them have to agree.
      const cif::BlockPlan a = cif::plan_block(whole[b]), c = cif::plan_block(filtered[b]);
      EXPECT_EQ(c.head, a.head);
      EXPECT_EQ(c.atoms, a.atoms);
      EXPECT_EQ(c.aniso, a.aniso);
      EXPECT_EQ(c.notes, a.notes);
      EXPECT_EQ(c.symbol, a.symbol);
      EXPECT_EQ(c.it_number, a.it_number);
      EXPECT_EQ(c.listed.size(), a.listed.size());
      EXPECT_EQ(c.error, a.error);
    }
    ++files;
  }
  // Without this an empty directory would pass, as the loop would have compared nothing.
  EXPECT_GT(files, 20);
}

// A fault of the text is reported before a fault of the blocks that comes earlier in the file
// (a picture read as a CIF is binary data, not a value before the first block).
TEST(CifTokenizer, AFaultOfTheTextComesFirst) {
  std::vector<cif::Block> blocks;
  const std::optional<cif::SyntaxError> err = cif::parse("\x89PNG\r\n\x1a\n", blocks);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->line, 2);
  EXPECT_NE(err->message.find("binary data"), std::string::npos) << err->message;
}

// The uncertainty in brackets is dropped and a fraction is divided out. An open bracket, the word
// nan and a division by zero give no number, so a value that is returned can be used as a finite
// one.
TEST(CifNumbers, UncertaintiesFractionsAndNonNumbers) {
  struct Case {
    std::string text;
    std::optional<double> value;
  } cases[] = {{"0.1234(5)", 0.1234}, {"-1.5E-3", -0.0015},   {"+2", 2.0},
               {"3/4", 0.75},         {"?", std::nullopt},    {".", std::nullopt},
               {"abc", std::nullopt}, {"1.2(", std::nullopt}, {"nan", std::nullopt},
               {"1/0", std::nullopt}};
  for (const Case& c : cases) {
    std::optional<double> v = cif::number(cif::Value{c.text, 1, false});
    EXPECT_EQ(v.has_value(), c.value.has_value()) << c.text;
    // EXPECT does not end the test, so both optionals are checked again before they are
    // dereferenced.
    if (v && c.value) EXPECT_DOUBLE_EQ(*v, *c.value) << c.text;
  }
}

// The written text is a normal form: axes before the translation, small letters, no blanks, and
// the translation brought into the range from 0 to 1, so z-1/2 becomes z+1/2. Decimals near a
// common fraction become that fraction (0.6667 gives 2/3), while 1/8 is written as 0.1250.
TEST(CifOperations, WrittenFormsGiveTheSymmetryCommandsText) {
  struct Case {
    std::string written, text;
  } cases[] = {
      {"x,y,z", "x,y,z"},
      {"-x+1/2, y+1/2, -z+1/2", "-x+1/2,y+1/2,-z+1/2"},
      {"1/2+X,1/2-Y,Z", "x+1/2,-y+1/2,z"},
      {"+x,+y,+z", "x,y,z"},
      {"x,y,z-1/2", "x,y,z+1/2"},
      {"x-y,x,z+0.25", "x-y,x,z+1/4"},
      {"-y,x-y,0.6667+z", "-y,x-y,z+2/3"},
      {"y+3/4,x+1/4,-z+1/8", "y+3/4,x+1/4,-z+0.1250"},
  };
  for (const Case& c : cases) {
    std::optional<cif::Operation> op = cif::parse_operation(c.written);
    ASSERT_TRUE(op) << c.written;
    EXPECT_EQ(cif::operation_text(*op), c.text) << c.written;
  }
  // Refused are a wrong number of components, an empty one, a fractional factor on an axis,
  // unknown letters and a component without an axis.
  for (std::string bad : {"x,y", "x,y,z,", "x,y/2,z", "x,4/3*y,z", "a,b,c", "x,,z", "x,y,1/2"})
    EXPECT_FALSE(cif::parse_operation(bad)) << bad;
  // Sets are compared without regard to order and modulo whole cells: z-1/2 matches z+1/2, and x+1
  // matches x.
  EXPECT_TRUE(cif::same_operation_set(
      {*cif::parse_operation("x,y,z"), *cif::parse_operation("-x,-y,z+1/2")},
      {*cif::parse_operation("-x,-y,z-1/2"), *cif::parse_operation("x+1,y,z")}));
  EXPECT_FALSE(cif::same_operation_set({*cif::parse_operation("x,y,z")},
                                       {*cif::parse_operation("x,y,z+1/2")}));
}

TEST(CifPlan, LongLabelsAndParametersKeepTheCommandInItsColumns) {
  // The columns of the displacement loop are deliberately out of order, with U23 first, so a
  // reader that went by position instead of by tag would put the values in the wrong places.
  const std::string text =
      "data_long\n_cell_length_a 10 _cell_length_b 10 _cell_length_c 10 _cell_angle_alpha 90\n"
      "_cell_angle_beta 90 _cell_angle_gamma 90\n"
      "loop_ _atom_site_label _atom_site_type_symbol _atom_site_fract_x _atom_site_fract_y "
      "_atom_site_fract_z\n"
      "C101A C 0.123456789(12) -0.987654321(99) 0.5\n"
      "C101B C 0.1 0.2 0.3\n"
      "loop_ _atom_site_aniso_label _atom_site_aniso_U_23 _atom_site_aniso_U_11 "
      "_atom_site_aniso_U_22 _atom_site_aniso_U_33 _atom_site_aniso_U_12 _atom_site_aniso_U_13\n"
      "C101A -0.00123456(7) 0.01234567(8) 0.02345678(9) 0.03456789(10) -0.00456789(11) "
      "-0.00567891(12)\n"
      "C101B -1.2345678E-5 1.2345678E-5 1.2345678E-5 1.2345678E-5 1.2345678E-5 1.2345678E-5\n";
  std::vector<cif::Block> blocks;
  ASSERT_FALSE(cif::parse(text, blocks));
  cif::BlockPlan p = cif::plan_block(blocks[0]);
  ASSERT_TRUE(p.error.empty()) << p.error;
  ASSERT_EQ(p.atoms.size(), 2u);
  // The label is cut to four characters and the coordinates are rounded to seven decimals, with
  // the uncertainties gone: 0.123456789(12) becomes 0.1234568.
  EXPECT_EQ(p.atoms[0], "ATOM C 'C101' 0.1234568 -0.9876543 0.5");
  ASSERT_EQ(p.aniso.size(), 2u);
  // the six values in the order of the command, whatever the column order
  EXPECT_EQ(p.aniso[0],
            "TL 0.01234567 0.02345678 0.03456789 -0.00456789 -0.00567891 -0.00123456 8");
  // values in many columns: fewer digits
  EXPECT_EQ(p.aniso[1], "TL .000012 .000012 .000012 .000012 .000012 -.000012 8");
  EXPECT_EQ(p.notes, std::vector<std::string>{
                         " Data block long: 2 atom labels longer than 4 characters are cut to 4."});
}

// An = at the end joins the next line, except after TITL and REM, where it is ordinary text. Eight
// lines of input thus make six, and the keyword is not counted among the words: CELL has 0.7, 1, 2
// and the joined 3, 90, 90, 90, which is seven.
TEST(ShelxLines, ContinuationsInstructionsAndFreeVariables) {
  int binary = 0;
  std::vector<shelx::Line> lines = shelx::split_lines(
      "TITL a title =\nCELL 0.7 1 2 =\n  3 90 90 90\nC1 1 0.1 0.2 0.3 11 0.01 =\n 0.02 0.03 "
      "0 0 0\n rem\nREM x =\nEND\n",
      binary);
  EXPECT_EQ(binary, 0);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0].keyword, "TITL");
  EXPECT_EQ(lines[1].words.size(), 7u);
  EXPECT_EQ(lines[2].words.size(), 11u);
  EXPECT_EQ(lines[2].number, 4);
  // A line that begins with a blank has no keyword, so the indented rem is not taken as an
  // instruction.
  EXPECT_EQ(lines[3].keyword, "");
  EXPECT_EQ(lines[5].keyword, "END");
  shelx::split_lines("CELL 1 2 3\nC1 \x01\x02\n", binary);
  // The second argument returns the line of the first binary data, or 0 when there is none, as in
  // the call above.
  EXPECT_EQ(binary, 2);

  // Values beyond 10 carry a code. Around 10 the rest is a fixed value: 10.5 gives 0.5. Beyond
  // that the tens choose a free variable, counted from 1: 21 is 1 times the second, 0.25, and -21
  // is 1 - 0.25 = 0.75. There is no third variable, so 31 comes back unchanged with bad set.
  const std::vector<double> fv{0.9, 0.25};
  struct Case {
    double v, expected;
    bool bad;
  } cases[] = {{0.5, 0.5, false},    {-1.2, -1.2, false}, {11.0, 1.0, false},   {10.5, 0.5, false},
               {-10.5, -0.5, false}, {21.0, 0.25, false}, {-21.0, 0.75, false}, {31.0, 31.0, true}};
  for (const Case& c : cases) {
    bool bad = false;
    EXPECT_NEAR(shelx::resolve(c.v, fv, bad), c.expected, 1e-12) << c.v;
    EXPECT_EQ(bad, c.bad) << c.v;
  }
  EXPECT_TRUE(shelx::skipped_instruction("L.S."));
  EXPECT_TRUE(shelx::skipped_instruction("$H"));
  EXPECT_FALSE(shelx::skipped_instruction("CELL"));
  EXPECT_EQ(shelx::element("CL1", 0, {}), "CL");
  EXPECT_EQ(shelx::element("C1A", 0, {}), "C");
  // A type number within the element list outranks the label: CA with type 1 is the C of the list,
  // not calcium.
  EXPECT_EQ(shelx::element("CA", 1, {"C", "H"}), "C");
}

// ---- the shared structures against the reference data ----

struct Reference {
  std::string file, block;
  int index = 0;
  std::array<double, 6> cell{};
  std::vector<std::string> ops;
  std::vector<std::pair<std::string, std::array<double, 3>>> atoms;
  struct U {
    // Counted from 1 in the order of the atoms of this record, unlike index above, which counts
    // from 0.
    int atom;
    std::string label;
    std::array<double, 6> u;
  };
  std::vector<U> u;
};

// Reads one keyword per line. A file line opens a record and the other lines add to the last one,
// so file has to come first. A missing data file gives an empty list, which the caller catches by
// asking for at least 60 records.
std::vector<Reference> references() {
  std::ifstream in(std::string(LATIX_TEST_DATA_DIR) + "/import_crosscheck.txt");
  std::vector<Reference> out;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string key;
    s >> key;
    if (key == "file") {
      out.emplace_back();
      s >> out.back().file >> out.back().index >> out.back().block;
    } else if (key == "cell") {
      for (double& c : out.back().cell) s >> c;
    } else if (key == "op") {
      std::string t;
      s >> t;
      out.back().ops.push_back(t);
    } else if (key == "atom") {
      std::string label;
      std::array<double, 3> x{};
      s >> label >> x[0] >> x[1] >> x[2];
      out.back().atoms.emplace_back(label, x);
    } else if (key == "u") {
      Reference::U u;
      s >> u.atom >> u.label;
      for (double& v : u.u) s >> v;
      out.back().u.push_back(u);
    }
  }
  return out;
}

// The lines of the index-th data block that holds atoms.
std::string block_text(const std::string& text, int index) {
  std::vector<cif::Block> blocks;
  // A text with a syntax error gives an empty string, and so does an index beyond the last block
  // with atoms.
  if (cif::parse(text, blocks)) return {};
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  int k = 0;
  for (size_t b = 0; b < blocks.size(); ++b) {
    if (!blocks[b].find_loop({"_atom_site_fract_x"})) continue;
    // The counter moves only for blocks that passed the test above, so index 1 is the second block
    // with coordinates, even if blocks without atoms lie between.
    if (k++ != index) continue;
    // Block lines count from 1 and the vector from 0. The end is exclusive: it is the heading of
    // the next block, with or without atoms, or the end of the text.
    const size_t from = static_cast<size_t>(blocks[b].line - 1);
    const size_t to =
        b + 1 < blocks.size() ? static_cast<size_t>(blocks[b + 1].line - 1) : lines.size();
    std::string r;
    for (size_t i = from; i < to; ++i) r += lines[i] + "\n";
    return r;
  }
  return {};
}

// Names are filled up with blanks to four characters; these have to go before a comparison with
// the reference labels.
std::string trimmed(const latix::Text4& t) {
  std::string s = latix::to_string(t);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class ImportCrossCheck : public InTempDir {};

TEST_F(ImportCrossCheck, EveryStructureLoadsAsTheReferenceReadsIt) {
  const std::vector<Reference> refs = references();
  ASSERT_GE(refs.size(), 60u);
  for (const Reference& ref : refs) {
    SCOPED_TRACE(ref.file + " block " + std::to_string(ref.index));
    const bool is_cif = ref.file.rfind("cif/", 0) == 0;
    const std::string source = std::string(LATIX_SHARED_DATA_DIR) + "/" + ref.file;
    {
      // The inner scope closes the stream, so the file is complete on disk before the engine opens
      // it. Of a CIF only the block under test is written, while a SHELX file is copied whole.
      std::ofstream out(is_cif ? "in.cif" : "in.res", std::ios::binary);
      out << (is_cif ? block_text(read_file(source), ref.index) : read_file(source));
    }
    latix::ScriptFrontEnd fe(
        {is_cif ? "open 1 'in.cif'" : "open 1 'in.res'", is_cif ? "lcif" : "sxl"});
    latix::Engine e(fe, latix::all_commands());
    e.run();
    const latix::Structure& s = e.current();
    const latix::Cell& c = s.cell;
    const std::array<double, 6> cell{c.a, c.b, c.c, c.alpha, c.beta, c.gamma};
    // The tolerance is relative: 0.001 for an edge of 10 A, 0.009 for an angle of 90 degrees.
    for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(cell[i], ref.cell[i], 1e-4 * ref.cell[i]) << i;

    std::vector<cif::Operation> mine, theirs;
    for (int k = 1; k <= s.op_count; ++k) {
      cif::Operation op;
      for (int r = 0; r < 3; ++r) {
        for (int col = 0; col < 3; ++col)
          op.w[r][col] = static_cast<int>(std::lround(s.op(k).w(r, col)));
        op.t[r] = s.op(k).t(r);
      }
      mine.push_back(op);
    }
    for (const std::string& t : ref.ops) theirs.push_back(*cif::parse_operation(t));
    EXPECT_TRUE(cif::same_operation_set(mine, theirs))
        << s.op_count << " operations against " << theirs.size();

    // The atoms read follow the origin and null atoms of slots 1 and 2.
    ASSERT_EQ(s.atom_count, static_cast<int>(ref.atoms.size()) + 2);
    for (size_t i = 0; i < ref.atoms.size(); ++i) {
      const latix::Atom& a = s.atom(static_cast<int>(i) + 3);
      // The label of a CIF atom is looked up in ext, that of a SHELX atom in name.
      const std::string label = trimmed(is_cif ? a.ext : a.name);
      EXPECT_EQ(label, ref.atoms[i].first.substr(0, 4));
      const std::array<float, 3> x{a.x, a.y, a.z};
      for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(x[k], ref.atoms[i].second[k], 2e-6) << label;
    }
    for (const Reference::U& u : ref.u) {
      // Reference atom 1 is in slot 3, so 2 is added. The check against atom_count comes before
      // the slot is used.
      const int n = u.atom + 2;
      const std::string& label = u.label;
      ASSERT_LE(n, s.atom_count) << label;
      EXPECT_EQ(s.atom(n).displacement.kind, 8) << label;
      const std::array<float, 6> got = latix::displacement_components(s, n);
      for (size_t k = 0; k < 6; ++k) EXPECT_NEAR(got[k], u.u[k], 1e-5) << label << " U" << k;
    }
  }
}

}  // namespace

namespace {

std::vector<std::string> run_lines(const std::vector<std::string>& lines) {
  latix::ScriptFrontEnd fe(lines);
  latix::Engine e(fe, latix::all_commands());
  e.run();
  return fe.output;
}

// Matches a whole line, leading blanks included, not a part of one.
bool has_line(const std::vector<std::string>& out, const std::string& line) {
  return std::find(out.begin(), out.end(), line) != out.end();
}

class ImportFaults : public InTempDir {};

TEST_F(ImportFaults, BinaryFilesAreRefusedWithTheirLine) {
  {
    std::ofstream f("b.cif", std::ios::binary);
    // The length is given because the text begins with a zero character, which would otherwise end
    // it and leave nothing binary in the file.
    f << "data_x\n_cell_length_a 5\n" << std::string("\0\1\2\3", 4) << "\n";
  }
  std::vector<std::string> out = run_lines({"open 1 b.cif", "lcif", "oopn"});
  EXPECT_TRUE(has_line(out, " LCIF - line 3: binary data (character code 0)"));
  EXPECT_TRUE(has_line(out, " Nothing loaded from b.cif."));
  EXPECT_TRUE(has_line(out, "Files open:   5   6"));  // the unit is closed again
  {
    std::ofstream f("b.res", std::ios::binary);
    f << "TITL x\nCELL 0.7 5 5 5 90 90 90\nC1 1 0.1 0.2 0.3 11 \x01\x02\n";
  }
  out = run_lines({"open 1 b.res", "sxl"});
  EXPECT_TRUE(has_line(out, " SXL - line 3: binary data; nothing loaded from b.res."));
}

TEST_F(ImportFaults, HugeNumbersInShelxFieldsLoadWithoutOverflow) {
  {
    std::ofstream f("h.res");
    // The scattering number, coordinates and occupancy here lie far outside the range of int,
    // where a plain conversion from double is undefined. Both atoms must still load, which with
    // the two reserved slots makes four.
    f << "TITL h\nCELL 0.7 5 5 5 90 90 90\nSFAC C\nFVAR 1e300\n"
         "C1 2.1015e12 0.1 0.2 0.3 11 0.05\nC2 -1e300 0.3 0.2 0.1 1e300 0.05\nEND\n";
  }
  latix::ScriptFrontEnd fe({"open 1 h.res", "sxl"});
  latix::Engine e(fe, latix::all_commands());
  e.run();
  EXPECT_EQ(e.current().atom_count, 4);
  EXPECT_FLOAT_EQ(e.current().atom(3).x, 0.1f);
}

TEST_F(ImportFaults, SymbolTextCannotStartAnotherCommand) {
  std::vector<cif::Block> blocks;
  ASSERT_FALSE(cif::parse("data_x\n_symmetry_space_group_name_H-M 'P 1;PUT x'\n", blocks));
  // A semicolon separates commands on a line, so one kept in the symbol would let PUT run as a
  // command. Without it and the blanks the text stays a single word.
  EXPECT_EQ(cif::plan_block(blocks[0]).symbol, "P1PUTx");
}

TEST_F(ImportFaults, AFileNamedOnTheCommandLineLoadsByItsReader) {
  {
    std::ofstream f("arg.cif");
    f << "data_a\n_cell_length_a 5 _cell_length_b 5 _cell_length_c 5\n"
         "loop_ _atom_site_label _atom_site_fract_x _atom_site_fract_y _atom_site_fract_z\n"
         "Fe1 0 0 0\nFe2 0.5 0.5 0.5\n";
    std::ofstream g("arg.res");
    g << "TITL a\nCELL 0.7 5 5 5 90 90 90\nFE1 1 0 0 0 11 0.01\nEND\n";
  }
  for (const char* name : {"arg.cif", "arg.res"}) {
    // The front end gets no lines, so the atoms can only come from the name passed to the engine.
    // The expected counts are the two atoms of the CIF or the one of the SHELX file, plus the two
    // reserved slots.
    latix::ScriptFrontEnd fe;
    latix::Engine e(fe, latix::all_commands(), name);
    e.run();
    EXPECT_EQ(e.current().atom_count, std::string(name) == "arg.cif" ? 4 : 3) << name;
    EXPECT_EQ(e.units.current_name, name);
  }
}

}  // namespace
