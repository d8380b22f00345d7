// Engine error codes: a message number 1..100, or routine * 1000000 + line * 100 + message.
// The routine and message tables give the text of "ZV" lines written by the error reporter.
#pragma once

#include <cstdint>
#include <string>

namespace latix {

// Routine numbers of the routine name table.
enum class Routine : int {
  MAIN = 1,
  ADD,
  ASCI,
  AVBR,
  DEK,
  ERR,
  EXPU,
  GTY,
  GE01,
  GE02,
  K,
  LPK,
  O,
  ORTN,
  PRIM,
  PST,
  P2A,
  P3A,
  VBU,
  Z,
  SYDC,
  SYOU,
  ORTP,
  SRT,
  GE03,
  IDL,
  XDAT,
  GRTS,
  FKTR,
  B800,
  HMS,
  LABL,
  LENT,
  MACR,
  BSCH,
  PKED,
  BILF,
  GTYA,
  AWTB,
  EFIT,
  EIGN,
  SPG,
  ZNTR,
  TSY,
  LCD,
  PLTO,
  MINO,
  RPSY,
  SPVV,
  PNCD,
  EHND,
  GNKO,
  GNZL,
  GOML,
  TFHN,
  GUMN,
  ZK,
  FNIN,
  GNSX,
  DRMO,
  BDGB,
  PEZA,
  MNOV,
  GC01,
  PYER,
  PLDR,
  SHFL,
  EXMC,
  SHKL,
  GE04,
  GC02,
  USR,
  SXL,
  APK,
  GC03,
  MDLS,
  SYAN,
  TSZ,
  ST,
  GE06,
  SFND,
  AFND,
  SMSY,
  GC04,
  DTAB,
  EHMS,
  TEAC,
  ZIDL,
  TUG,
  LZIN,
  OAWY,
  CMPC,
  VSUM,
  SFTX,
  GC05,
  GE05,
  ZFND,
  IDF,
  PFND
};

// Message numbers of the message table.
enum Msg : int {
  kMsgCodesFull = 1,
  kMsgParamsFull = 2,
  kMsgSymFull = 3,
  kMsgAtomRange = 4,
  kMsgMissingSym = 5,
  kMsgCoplanar = 6,
  kMsgAxes = 7,
  kMsgMissingAtoms = 8,
  kMsgCodeInvalid = 9,
  kMsgCellInvalid = 10,
  kMsgPlotFull = 11,
  kMsgMissingCodes = 12,
  kMsgStick = 13,
  kMsgLattice = 14,
  kMsgNoPoint = 15,
  kMsgParams = 16,
  kMsgOutOfField = 17,
  kMsgScale = 18,
  kMsgListEmpty = 19,
  kMsgStack = 20,
  kMsgRange = 21
};

constexpr int32_t error_code(Routine r, int line, int message) {
  return static_cast<int32_t>(r) * 1000000 + line * 100 + message;
}

// The four-character routine name (blank-padded); "    " outside 1..99.
std::string routine_name(int routine);
// The message text; "Illegal call of error routine." outside 1..21.
std::string message_text(int message);
// The reporter's line for a positive error code, given the location word for short codes.
std::string error_line(int32_t code, int32_t location_word);

}  // namespace latix
