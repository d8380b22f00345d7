// Transcript tests: each file in tests/transcripts holds cases of typed lines ("> ...") and the
// exact lines the program writes. Every case runs through a fresh engine in a fresh working
// directory. With LATIX_UPDATE_TRANSCRIPTS=1 the expected text is rewritten from the output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "commands/command_table.h"
#include "engine/engine.h"
#include "frontend/script/script_frontend.h"

namespace fs = std::filesystem;

namespace {

// Turns blocks of text files into parameterized GoogleTest cases and compares the program's
// console dialogue with them line by line. all_cases parses the transcript files into Case values,
// and the Transcript test hands each one to run_case, which feeds the "> " lines to an engine
// through RecordingFrontEnd. That front end logs typed and written lines in one sequence, so their
// interleaving is checked too. Expected file contents are appended to both sides in the same
// marked form, so one comparison covers them. In update mode the recorded lines replace the
// expected ones on disk.
struct Case {
  std::string file;
  std::string name;
  size_t first_line = 0;                                   // index of the "===" line in the file
  size_t end_line = 0;                                     // one past the last line of the case
  std::vector<std::pair<std::string, std::string>> files;  // fixture files
  std::vector<std::pair<std::string, std::string>> expect_files;  // contents after the run
  std::vector<std::string> transcript;                            // expected "> " and output lines
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to print the parameter.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.file << ": " << c.name;
}

std::vector<std::string> read_lines(const fs::path& p) {
  std::ifstream in(p);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// Strips trailing blanks and carriage returns, so CRLF files compare equal; trailing tabs stay
// significant.
std::string rtrim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.pop_back();
  return s;
}

std::vector<Case> parse_file(const fs::path& p) {
  std::vector<Case> cases;
  std::vector<std::string> lines = read_lines(p);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (l.rfind("=== ", 0) == 0) {
      if (!cases.empty()) cases.back().end_line = i;
      Case c;
      c.file = p.filename().string();
      c.name = l.substr(4);
      c.first_line = i;
      cases.push_back(c);
      continue;
    }
    // Text before the first "=== " line belongs to no case and is skipped.
    if (cases.empty()) continue;
    Case& c = cases.back();
    if (l.rfind("--- expect file ", 0) == 0) {
      std::string name = l.substr(16), content;
      // Stops on the "--- end" line, which the outer loop's ++i then steps over. Lines inside the
      // block are taken literally, even ones starting with "=== " or "#".
      for (++i; i < lines.size() && lines[i] != "--- end"; ++i) content += lines[i] + "\n";
      c.expect_files.emplace_back(name, content);
      continue;
    }
    if (l.rfind("--- file ", 0) == 0) {
      std::string name = l.substr(9), content;
      for (++i; i < lines.size() && lines[i] != "--- end"; ++i) content += lines[i] + "\n";
      c.files.emplace_back(name, content);
      continue;
    }
    // "#" is a comment only until the transcript starts; after that it may be program output and
    // is kept.
    if (l.rfind("#", 0) == 0 && c.transcript.empty()) continue;
    c.transcript.push_back(l);
  }
  if (!cases.empty()) cases.back().end_line = lines.size();
  // trailing empty lines separate cases; they are not output
  for (Case& c : cases)
    while (!c.transcript.empty() && c.transcript.back().empty()) c.transcript.pop_back();
  return cases;
}

class RecordingFrontEnd : public latix::ScriptFrontEnd {
 public:
  using ScriptFrontEnd::ScriptFrontEnd;
  std::vector<std::string> transcript;
  void write_line(std::string_view text) override {
    ScriptFrontEnd::write_line(text);
    transcript.push_back(rtrim(std::string(text)));
  }
  latix::ReadResult read_line(std::string& line) override {
    const latix::ReadResult r = ScriptFrontEnd::read_line(line);
    // Only a line actually delivered is logged, so the end of input leaves no trace in the
    // transcript.
    if (r == latix::ReadResult::kLine) transcript.push_back("> " + line);
    return r;
  }
};

std::vector<std::string> run_case(const Case& c) {
  // The process id keeps test processes running at the same time out of each other's directories.
  fs::path dir = fs::temp_directory_path() / ("latix-transcript-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::path old = fs::current_path();
  // Must come before the fixtures are written: their names are relative, as are those of the
  // expected files read back after the run.
  fs::current_path(dir);
  for (const auto& [name, content] : c.files) {
    fs::path file(name);
    if (file.has_parent_path()) fs::create_directories(file.parent_path());
    std::ofstream(file) << content;
  }
  std::vector<std::string> inputs;
  // A bare ">" stands for an empty typed line, the form "> " takes once rtrim has removed its
  // blank. Other lines are expected output and are not fed in.
  for (const std::string& l : c.transcript)
    if (l.rfind("> ", 0) == 0)
      inputs.push_back(l.substr(2));
    else if (l == ">")
      inputs.emplace_back();
  RecordingFrontEnd fe(inputs);
  latix::Engine engine(fe, latix::all_commands());
  engine.run();
  for (const auto& [name, content] : c.expect_files) {
    std::ifstream in(name);
    std::stringstream got;
    got << in.rdbuf();
    fe.transcript.push_back("--- expect file " + name);
    std::string line;
    while (std::getline(got, line)) fe.transcript.push_back(rtrim(line));
    fe.transcript.push_back("--- end");
  }
  fs::current_path(old);
  fs::remove_all(dir);
  return fe.transcript;
}

std::vector<Case> all_cases() {
  std::vector<Case> cases;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(LATIX_TRANSCRIPT_DIR))
    if (entry.path().extension() == ".txt") files.push_back(entry.path());
  // Directory iteration order is unspecified; sorting keeps the case indices, and so the test
  // names, stable.
  std::sort(files.begin(), files.end());
  for (const fs::path& p : files) {
    std::vector<Case> c = parse_file(p);
    cases.insert(cases.end(), c.begin(), c.end());
  }
  return cases;
}

class Transcript : public ::testing::TestWithParam<Case> {};

TEST_P(Transcript, Matches) {
  const Case& c = GetParam();
  std::vector<std::string> actual = run_case(c);
  std::vector<std::string> expected;
  for (const std::string& l : c.transcript) expected.push_back(rtrim(l));
  for (const auto& [name, content] : c.expect_files) {
    expected.push_back("--- expect file " + name);
    std::istringstream in(content);
    std::string line;
    while (std::getline(in, line)) expected.push_back(rtrim(line));
    expected.push_back("--- end");
  }
  // Typed lines are recorded untrimmed, so an empty one is still "> " here and must become ">" to
  // match.
  for (std::string& l : actual) l = rtrim(l);
  if (std::getenv("LATIX_UPDATE_TRANSCRIPTS")) {
    // Rewrite this case in its file (cases are rewritten one at a time, from the file on disk).
    fs::path p = fs::path(LATIX_TRANSCRIPT_DIR) / c.file;
    std::vector<std::string> lines = read_lines(p);
    // Parsed again because rewriting an earlier case of this file may have moved the line numbers
    // held in c; the case is found again by name.
    std::vector<Case> now = parse_file(p);
    for (const Case& n : now) {
      if (n.name != c.name) continue;
      std::vector<std::string> out(lines.begin(),
                                   lines.begin() + static_cast<long>(n.first_line) + 1);
      size_t i = n.first_line + 1;
      // Keeps the leading fixtures and comments, which the recorded output does not contain.
      while (i < n.end_line &&
             (lines[i].rfind("--- file ", 0) == 0 || (lines[i].rfind("#", 0) == 0))) {
        if (lines[i].rfind("--- file ", 0) == 0) {
          for (; i < n.end_line && lines[i] != "--- end"; ++i) out.push_back(lines[i]);
          out.push_back("--- end");
          ++i;
        } else {
          out.push_back(lines[i++]);
        }
      }
      for (const std::string& l : actual) out.push_back(l);
      out.emplace_back();
      // Everything from the next "===" line on is copied back unchanged.
      out.insert(out.end(), lines.begin() + static_cast<long>(n.end_line), lines.end());
      std::ofstream o(p);
      for (const std::string& l : out) o << l << "\n";
      break;
    }
    return;
  }
  // Running to the longer length makes missing or extra lines count as a difference: with 4 actual
  // and 5 expected lines, i = 4 compares "<end of output>" with the fifth.
  size_t n = std::max(actual.size(), expected.size());
  for (size_t i = 0; i < n; ++i) {
    std::string a = i < actual.size() ? actual[i] : "<end of output>";
    std::string e = i < expected.size() ? expected[i] : "<end of output>";
    if (a != e) {
      std::ostringstream msg;
      msg << c.file << " case '" << c.name << "': first difference at transcript line " << i + 1
          << "\n  expected: |" << e << "|\n  actual:   |" << a << "|\n  context:";
      // Shows up to three preceding lines; the test on i keeps the unsigned subtraction from
      // wrapping.
      for (size_t k = (i > 3 ? i - 3 : 0); k < i && k < actual.size(); ++k)
        msg << "\n    " << actual[k];
      FAIL() << msg.str();
    }
  }
}

// GoogleTest wants unique names of letters, digits and underscores. Case "a b" of "cell.txt" at
// index 3 becomes "cell_a_b_3"; the index separates names that would otherwise coincide.
std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  std::string s = info.param.file.substr(0, info.param.file.size() - 4) + "_" + info.param.name;
  for (char& ch : s)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return s + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Transcripts, Transcript, ::testing::ValuesIn(all_cases()), case_name);

}  // namespace
