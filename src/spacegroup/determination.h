// Space-group determination: completes a table of operations to a group, identifies the
// space-group type from the counts of its kinds of symmetry elements and finds the
// transformation to the standard setting. No files and no engine: what the steps report goes
// to a line sink, the outcome comes back as a Determination.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/format.h"
#include "core/numeric.h"
#include "model/operation_analysis.h"
#include "model/structure.h"

namespace latix {

inline constexpr int kRgsMaxOps = 192;

// One operation of the table with its analysis.
struct RgsOp {
  Mat3 w;
  Vec3 t{0, 0, 0};
  int type = 1;  // 0: analysis failed
  int flag = 0;  // 1: intrinsic translation present
  std::array<int, 3> axis{0, 0, 0};
  Vec3 location{0, 0, 0};
  Vec3 glide{0, 0, 0};

  SymOp symop() const {
    SymOp s;
    s.set(w, t);
    return s;
  }
};

enum class SearchState { kNone, kSearching, kFound, kRetry, kFailed };

// Why a determination failed; the value is the error number the result file reports.
enum class DeterminationFailure : int {
  kCell = 1,             // lattice constants not plausible or invalid
  kInvalidSymmetry = 2,  // the operations do not form a group of a lattice
  kTableFull = 3,        // more than kRgsMaxOps operations
  kAnalysis = 4,         // an operation of a batch run could not be analysed
  kNotIdentified = 5,    // no space-group type or no standard setting found
};

// The table of operations and the settings the determination works on. It lasts from one
// command of the detection program to the next.
struct DeterminationTable {
  // cell and metric
  std::array<float, 6> cell{10, 10, 10, 90, 90, 90};
  bool cell_given = false;
  Orthogonalisation metric;
  // operations; ops[0] is operation 1, the identity
  std::array<RgsOp, kRgsMaxOps> ops;
  int count = 1;
  // accumulated transformation and origin
  Mat3 p;
  // The reductions of the cell made while operations were added (their axes beyond the
  // analysis's directions): new axes in terms of the axes the operations are given in, which
  // every later operation is transformed by.
  Mat3 entry_axes;
  Vec3 origin{0, 0, 0};
  // result
  int number = 0;
  std::string symbol = std::string(12, ' ');
  Vec3 result_shift{0, 0, 0};
  SearchState state = SearchState::kNone;
  std::optional<DeterminationFailure> failure;
  int attempts = 0;  // identifications of the current run
  // settings
  int more = 0;  // output level 0..3
  float tolv = 0.5f, tolp = 0.5f, tola = 4.0f;
  bool origin_fixed = false;
  int given = 0;  // group given with RG/IDG/SPG; -1 while RG or MKG generates
  // A batch run: an operation that cannot be analysed is a failure, and after a change of
  // axes the identification is tried again at once.
  bool batch = false;
  bool quiet = false;  // no report of failed analyses (coordinate search)
};

// The outcome of a determination.
struct Determination {
  int number = 0;       // space-group number, 0 when none was found
  int setting = 0;      // setting of that number the transformation leads to (0: the only one)
  Mat3 transformation;  // new axes in terms of the starting axes (as TZ takes it)
  Vec3 origin_shift{0, 0, 0};  // in the starting axes (as TZUR takes it)
  std::string symbol;          // symbol of the standard setting (12 characters)
  std::optional<DeterminationFailure> failure;

  int error() const { return failure ? static_cast<int>(*failure) : 0; }
  // number * 100 + setting, or the number alone
  int code() const { return setting == 0 ? number : number * 100 + setting; }
};

// A translation into [0, 1); values within 0.001 below 1 become 0.
float translation_into_cell(float x);

// Groups whose standard setting has two origin choices (the determination leads to the second)
// and the rhombohedral groups (the determination leads to hexagonal axes, setting 1).
bool has_two_origins(int number);
bool is_rhombohedral(int number);

// Receives each line the determination reports; an empty sink discards them.
using LineSink = std::function<void(const std::string&)>;

// The steps of the determination on a table, for the detection program's commands.
class Determiner {
 public:
  Determiner(DeterminationTable& t, LineSink sink) : t_(t), sink_(std::move(sink)) {}

  // Settings and results to their start values; the table is kept (duplicates removed).
  void start();
  // Only the identity remains.
  void clear_operations();

  // ---- cell ----
  void set_metric();
  void print_cell();
  bool set_cell(const std::array<float, 6>& c);  // false (failure kCell) when not plausible
  // Without a given cell a 3- or 6-fold axis along cell axis i sets the angle between the
  // other two axes to 120 degrees; the cell then counts as given.
  bool hexagonal_angle(const std::array<int, 3>& axis);

  // ---- operations ----
  // Adding an operation (S, SY, C, SPG). Returns false when it was not kept.
  bool add_operation(const Mat3& w, const Vec3& t);
  // Appends an operation with its analysis given; false (and the table listed) when full.
  bool append_analysed(const RgsOp& op);
  bool analyse_all();
  int remove_duplicates();  // returns the count removed
  void table_full();        // lists the table, failure kTableFull

  // The listing lines of operation k: the twelve numbers, and its analysis.
  std::string numeric_line(int k) const;
  std::string element_line(int k) const;

  // ---- transformations ----
  bool transform(const Mat3& t);  // new axes (columns) in terms of the present ones
  void shift_origin(const Vec3& shift);
  void reduce_cell();
  bool coordinate_search();  // true when the axes were changed

  // ---- the determination ----
  bool complete_group();  // step A
  bool identify();        // step B; true when the group was identified
  // Steps A and B, and the searches after a failed identification; when these rules fail,
  // the standard setting is found by exact arithmetic on the operations (exact_setting).
  void run();
  // That last step alone, on operations in the axes the table started from (P = identity)
  // and a cell in those axes; true when it identified the group. The table then holds the
  // standard setting.
  bool identify_exactly(const std::array<float, 6>& cell,
                        const std::vector<std::pair<Mat3, Vec3>>& ops);

  // The state of the table as a determination (no failure and number 0 while none was found).
  Determination result() const;

 private:
  DeterminationTable& t_;
  LineSink sink_;

  struct Keys {
    bool allowed = true;
    int key1 = 0, key2 = 0;
  };
  struct Ref {
    Mat3 w;
    Vec3 t;
  };

  void out(const std::string& line) const {
    if (sink_) sink_(line);
  }
  void outf(std::string_view f, std::initializer_list<FmtArg> args) const {
    if (sink_) sink_(fmt(f, args));
  }
  RgsOp& op(int k) { return t_.ops[static_cast<size_t>(k - 1)]; }
  const RgsOp& op(int k) const { return t_.ops[static_cast<size_t>(k - 1)]; }
  bool analyse(int k);
  // The failure reason of operation k's analysis (0: analysed), without a report.
  int analysis_failure(int k) const;
  bool all_analysable() const;
  // The table to the Niggli-reduced cell of its axes, where the axes of the operations have
  // small indices again; false when the cell is reduced already or the change was refused.
  bool reduce_to_niggli();
  bool duplicate_of_earlier() const;  // the last operation of the table is an earlier one
  void remove_op(int k);
  std::string listing_line(int k) const;
  Cell transformed_cell(const Mat3& t) const;
  int find_op(const Mat3& w, const Vec3& t) const;
  int product(int a, int b);
  bool cell_reducing(int k);
  bool invalid_symmetry();
  void temporary_origin(int first);
  Keys fingerprint() const;
  void list_for_identification() const;
  bool fail_identification();
  bool rhombohedral_axes();
  bool monoclinic_standardisation();
  std::vector<Mat3> axis_settings(int n) const;
  std::vector<Ref> references(int n) const;
  bool offset_for(const std::vector<Ref>& refs, const Mat3& q, int grid, Vec3& found) const;
  bool setting_test(int n, int grid);
  void success(const Vec3& shift, const Mat3& q);
  bool coordinate_search_inner();
  void take_snapshot();
  bool verifies(int n, const Vec3& sft, const Mat3& q) const;
  void run_rules();
  void print_success(const Vec3& shift);

  // The operations as the determination found them, in the starting axes, with the lattice
  // of the axes they were given in; every result is checked against them.
  std::vector<std::pair<Mat3, Vec3>> snapshot_;
  bool keep_snapshot_ = false;
};

// True when the operations (W, t), after the origin shift (t + W s - s) and the change of axes
// p (W' = p^-1 W p, t' = p^-1 t), together with the lattice translations of the starting
// axes, generate exactly the operations of the standard setting of space group n, compared in
// integers and twelfths.
bool operations_in_standard_setting(int n, const std::vector<std::pair<Mat3, Vec3>>& ops,
                                    const Vec3& shift, const Mat3& p);

// The determination of a batch run for one cell and operation list (the identity may be
// among them). An empty sink keeps it silent.
Determination determine(const std::array<float, 6>& cell, const std::vector<SymOp>& ops,
                        const LineSink& sink = {});

}  // namespace latix
