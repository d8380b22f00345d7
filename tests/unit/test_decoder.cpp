// The decoder's modes on its work area: list entries, typed codes, positions and coordinates.
#include <gtest/gtest.h>

#include "commands/command_table.h"
#include "commands/model_commands.h"
#include "engine/engine.h"
#include "frontend/script/script_frontend.h"

namespace latix {
namespace {

TEST(Decoder, ModesFillTheSlotAndTheResults) {
  ScriptFrontEnd fe({"z 2 4 5", "sy x,y,z", "sy -x,-y,z+1/2", "at .1 .2 .3 .5 Si 1", "aci 164602"});
  Engine e(fe, all_commands());
  e.run();
  DecoderSlots d;

  ASSERT_TRUE(decode(e, d, kDecodeListEntry | kDecodePosition | kDecodeCartesian, 2, 1));
  EXPECT_EQ(d.code[1], make_code(1, 6, 4, 6, 2));
  EXPECT_EQ(d.op, 2);
  EXPECT_NEAR(d.position[1][0], 0.9f, 1e-6f);
  EXPECT_NEAR(d.position[1][1], -1.2f, 1e-6f);
  EXPECT_NEAR(d.position[1][2], 1.8f, 1e-6f);
  EXPECT_NEAR(d.cartesian[1], -4.8f, 1e-5f);

  d.code[0] = 1;  // a plain atom number is its identity copy
  ASSERT_TRUE(decode(e, d, kDecodeTyped + kDecodePosition, 1));
  EXPECT_EQ(d.code[0], identity_code(1));
  EXPECT_EQ(d.position[0], (Vec3{0.1f, 0.2f, 0.3f}));

  d.digit[2] = 9;  // edit the parts, then encode them into slot 3
  ASSERT_TRUE(decode(e, d, kDecodeEncode, 3));
  EXPECT_EQ(d.code[2], make_code(1, 5, 5, 9, 1));

  d.code[3] = make_code(1, 5, 5, 5, 3);
  EXPECT_FALSE(decode(e, d, kDecodeTyped + kDecodePosition, 4));
  EXPECT_EQ(fe.output.back(), "ZVDEK0088 - Illegal code (no. of symmetry):    155503");
  EXPECT_EQ(d.code[3], identity_code(1));
  EXPECT_FALSE(decode(e, d, kDecodeListEntry, 1, 2));
  EXPECT_EQ(fe.output.back(), "ZVDEK0061 - Illegal atom number:         2");
}

}  // namespace
}  // namespace latix
