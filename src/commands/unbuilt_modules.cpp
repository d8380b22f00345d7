// Rows of the modules that are not built yet: each command keeps its name and code (for HELP,
// macros and files) and answers "not available in this version". A module that lands moves its
// rows into its own file and drops them here.
#include "commands/module_rows.h"

namespace latix {

namespace {

// The rows here name no handler. A code is the module number times 100 plus a number within the
// module: 501 is number 1 of module 5.
constexpr CommandRow kModule5[] = {
    {"USR", 501},
};
// O, like UC in module 63, carries After::kEndCheck although it has no handler; the flag belongs
// to the command and has to move along with its row.
constexpr CommandRow kModule14[] = {
    {"O", 1401, After::kEndCheck},
};
constexpr CommandRow kModule15[] = {
    {"SHKL", 1501},
    {"SYML", 1502},
};
constexpr CommandRow kModule16[] = {
    {"GPOL", 1601},
};
constexpr CommandRow kModule17[] = {
    {"PZA", 1701},
    {"PZAA", 1702},
};
constexpr CommandRow kModule18[] = {
    {"PDA", 1801},
    {"PAW", 1802},
    {"LSWS", 1803},
};
constexpr CommandRow kModule23[] = {
    {"ORTF", 2301},
};
// Codes are written out because they do not follow the position: 2506, 2509 and 2511 are not used
// in this table, so ACAL, the sixth row, is 2507. Inserting or sorting rows must leave the codes
// as they are.
constexpr CommandRow kModule25[] = {
    {"PVA", 2501},  {"VPV", 2502}, {"VP", 2503},  {"AMC", 2504},  {"WA", 2505},   {"ACAL", 2507},
    {"VNRM", 2508}, {"WTB", 2510}, {"FDG", 2512}, {"FRG", 2513},  {"QDG", 2514},  {"BAM", 2515},
    {"BTM", 2516},  {"VGV", 2517}, {"VG", 2518},  {"GREL", 2519}, {"BVLM", 2520},
};
constexpr CommandRow kModule26[] = {
    {"ID", 2601},
    {"IDL", 2602},
    {"AI", 2603},
    {"IDG", 2604},
};
constexpr CommandRow kModule27[] = {
    {"DRMO", 2701},
};
constexpr CommandRow kModule32[] = {
    {"MNOV", 3201},
};
constexpr CommandRow kModule33[] = {
    {"PEZA", 3301},
};
constexpr CommandRow kModule35[] = {
    {"GNSX", 3501}, {"THEO", 3502}, {"THPR", 3503}, {"SXAT", 3504},
    {"AIDZ", 3505}, {"NRCA", 3506}, {"MSIN", 3507}, {"GSXJ", 3508},
};
// The codes skip 3602 and 3604, so the fourth row is 3606.
constexpr CommandRow kModule36[] = {
    {"OPK", 3601},
    {"EPK", 3603},
    {"MPK", 3605},
    {"UMPK", 3606},
};
constexpr CommandRow kModule38[] = {
    {"ZFND", 3801},
};
constexpr CommandRow kModule42[] = {
    {"SM", 4201},
};
constexpr CommandRow kModule43[] = {
    {"ZZ", 4301},
};
// 4403 is left out between TSYI and TR.
constexpr CommandRow kModule44[] = {
    {"TSY", 4401},
    {"TSYI", 4402},
    {"TR", 4404},
    {"EAR", 4405},
};
constexpr CommandRow kModule45[] = {
    {"ZK", 4501},
};
constexpr CommandRow kModule46[] = {
    {"GDTU", 4601},
    {"GZTU", 4602},
    {"GPHU", 4603},
    {"GETU", 4604},
};
constexpr CommandRow kModule49[] = {
    {"SVV", 4901},
    {"MILL", 4902},
    {"MLLE", 4903},
    {"OFCE", 4905},
};
constexpr CommandRow kModule50[] = {
    {"PCDS", 5001}, {"PN", 5002}, {"PSCD", 5003}, {"PSN", 5004}, {"ZA", 5005},
};
constexpr CommandRow kModule52[] = {
    {"GNKO", 5201},
    {"GRZ", 5202},
    {"IOMX", 5203},
};
constexpr CommandRow kModule57[] = {
    {"APK", 5701},
    {"APBF", 5702},
};
constexpr CommandRow kModule59[] = {
    {"MDLS", 5901}, {"AR", 5902}, {"WR", 5903}, {"OR", 5904}, {"ARE", 5905}, {"WRE", 5906},
};
constexpr CommandRow kModule63[] = {
    {"AZIN", 6301},
    {"UC", 6302, After::kEndCheck},
};
constexpr CommandRow kModule65[] = {
    {"SMSY", 6501},
};
// Three rows reach up to 6606; counting them does not give the last code.
constexpr CommandRow kModule66[] = {
    {"TSZ", 6601},
    {"RDZ", 6603},
    {"ITS", 6606},
};
// 6707 is left out, so TGL in seventh place is 6708.
constexpr CommandRow kModule67[] = {
    {"FDGC", 6701}, {"FRGC", 6702}, {"FLGC", 6703}, {"SEL", 6704},
    {"VGDP", 6705}, {"PVOL", 6706}, {"TGL", 6708},  {"WSU", 6709},
};
constexpr CommandRow kModule76[] = {
    {"LZIN", 7601},
};
constexpr CommandRow kModule85[] = {
    {"CNRM", 8501}, {"ONRM", 8502}, {"TNRM", 8503}, {"VZDP", 8504},
    {"DZV", 8505},  {"VZ", 8506},   {"VZV", 8507},  {"VDZ", 8508},
};
constexpr CommandRow kModule87[] = {
    {"UFR", 8701}, {"UFRA", 8702}, {"ACAF", 8703}, {"OUM", 8704}, {"CFS", 8705}, {"UFFL", 8707},
};
constexpr CommandRow kModule89[] = {
    {"IDF", 8901},
};
constexpr CommandRow kModule90[] = {
    {"PLDO", 9001},
    {"PLDA", 9002},
};
constexpr CommandRow kModule91[] = {
    {"CCL", 9101},
};

// Pairs each table above with its module number, in ascending order; a table without an entry here
// would not reach the caller. Modules 48, 58 and 62 are absent because they have files of their
// own, where commands without a handler, such as SU, stand as bare rows beside the built ones.
// When a module moves out, its array and its entry go together.
constexpr ModuleRows kUnbuilt[] = {
    {5, kModule5},   {14, kModule14}, {15, kModule15}, {16, kModule16}, {17, kModule17},
    {18, kModule18}, {23, kModule23}, {25, kModule25}, {26, kModule26}, {27, kModule27},
    {32, kModule32}, {33, kModule33}, {35, kModule35}, {36, kModule36}, {38, kModule38},
    {42, kModule42}, {43, kModule43}, {44, kModule44}, {45, kModule45}, {46, kModule46},
    {49, kModule49}, {50, kModule50}, {52, kModule52}, {57, kModule57}, {59, kModule59},
    {63, kModule63}, {65, kModule65}, {66, kModule66}, {67, kModule67}, {76, kModule76},
    {85, kModule85}, {87, kModule87}, {89, kModule89}, {90, kModule90}, {91, kModule91},
};

}  // namespace

// The span refers to a constant array with static storage, so it stays valid for the whole run and
// the caller owns nothing.
std::span<const ModuleRows> unbuilt_modules() {
  return kUnbuilt;
}

}  // namespace latix
