/*
 * Turns a numeric error code into the one line of text shown for it. error_line splits the code
 * into routine, line and message numbers, then routine_name and message_text look the first and
 * last up in two constant tables. Both lookups check their range first, so an unknown number
 * yields a placeholder text instead of a read outside a table.
 */
#include "core/errors.h"

#include <array>

#include "core/format.h"

namespace latix {

namespace {

// Entry n - 1 belongs to the Routine enumerator with value n, so names must stay in the enum's
// order; GE01, value 9, is at index 8.
constexpr std::array<const char*, 99> kRoutineNames = {
    "MAIN", "ADD",  "ASCI", "AVBR", "DEK",  "ERR",  "EXPU", "GTY",  "GE01", "GE02", "K",
    "LPK",  "O",    "ORTN", "PRIM", "PST",  "P2A",  "P3A",  "VBU",  "Z",    "SYDC", "SYOU",
    "ORTP", "SRT",  "GE03", "IDL",  "XDAT", "GRTS", "FKTR", "B800", "HMS",  "LABL", "LENT",
    "MACR", "BSCH", "PKED", "BILF", "GTYA", "AWTB", "EFIT", "EIGN", "SPG",  "ZNTR", "TSY",
    "LCD",  "PLTO", "MINO", "RPSY", "SPVV", "PNCD", "EHND", "GNKO", "GNZL", "GOML", "TFHN",
    "GUMN", "ZK",   "FNIN", "GNSX", "DRMO", "BDGB", "PEZA", "MNOV", "GC01", "PYER", "PLDR",
    "SHFL", "EXMC", "SHKL", "GE04", "GC02", "USR",  "SXL",  "APK",  "GC03", "MDLS", "SYAN",
    "TSZ",  "ST",   "GE06", "SFND", "AFND", "SMSY", "GC04", "DTAB", "EHMS", "TEAC", "ZIDL",
    "TUG",  "LZIN", "OAWY", "CMPC", "VSUM", "SFTX", "GC05", "GE05", "ZFND", "IDF",  "PFND"};

// Indexed by Msg value minus 1. A further message needs its enumerator, the array size and the
// bound in message_text changed together.
constexpr std::array<const char*, 21> kMessages = {"Table of codes full.",
                                                   "Table for parameters full.",
                                                   "Table for symmetries full.",
                                                   "Atom number out of range.",
                                                   "Missing symmetries.",
                                                   "Zero vector or vectors coplanar.",
                                                   "Illegal number for axes.",
                                                   "Missing atoms.",
                                                   "Code or adress invalid.",
                                                   "Cell constants invalid.",
                                                   "Table for plot commands full.",
                                                   "Missing codes.",
                                                   "Size of stick bigger than atom.",
                                                   "Unknown lattice type.",
                                                   "Point does not exist.",
                                                   "Command parameters incomplete or invalid.",
                                                   "Atom out of drawing field.",
                                                   "Impossible to scale model.",
                                                   "List is empty.",
                                                   "Stack overflow.",
                                                   "One number out of range."};

}  // namespace

std::string routine_name(int routine) {
  if (routine < 1 || routine > 99) return "    ";
  std::string s = kRoutineNames[static_cast<size_t>(routine - 1)];
  // Pads short names, "K" becoming "K   ", so that the line number after it keeps its column.
  s.resize(4, ' ');
  return s;
}

std::string message_text(int message) {
  if (message < 1 || message > 21) return "Illegal call of error routine.";
  return kMessages[static_cast<size_t>(message - 1)];
}

std::string error_line(int32_t code, int32_t location_word) {
  int routine, line, message;
  if (code > 100) {
    routine = code / 1000000;
    line = (code % 1000000) / 100;
    message = code % 100;
  } else {
    message = code;
    routine = location_word / 10000;
    line = location_word % 10000;
  }
  // A short code reported without a location names the error routine itself.
  if (routine < 1 || routine > 99) routine = static_cast<int>(Routine::ERR);
  return "ZV" + routine_name(routine) + format_int(line, 4) + " - " + message_text(message);
}

}  // namespace latix
