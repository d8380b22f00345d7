// The state of the molecule volume and geometry tools that the engine holds: the bond lengths
// used when fragments are attached, the last frame of the picture, and the tolerances, elements
// and saved positions of the symmetry idealisation.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "model/structure.h"

namespace latix {

inline constexpr int kMaxAttachmentPairs = 16;
inline constexpr int kMaxIdealisationElements = 12;

// A bond length between two element symbols (four-character words, upper case).
struct AttachmentPair {
  Text4 a{' ', ' ', ' ', ' '}, b{' ', ' ', ' ', ' '};
  float distance = 0;
};

// The last frame of the picture (LAF): the two codes that span it, its colour and thickness.
struct PictureFrame {
  int32_t c1 = 0, c2 = 0, colour = 0, thickness = 0;
};

// A symmetry element for the idealisation (ISST): its kind (rotation order, negative for a
// rotoinversion), the crystal axis it runs along, and the operation it stands for.
struct IdealisationElement {
  int32_t kind = 0, direction = 0;
  SymOp op;
};

struct GeometryState {
  std::vector<AttachmentPair> attachment;
  float tols = 0.25f, tolt = 0.25f, tolg = 0.1f;  // site, translation and metric tolerances
  PictureFrame frame;
  std::vector<IdealisationElement> elements;
  // The positions before the last idealisation of structure `idealised` (1 or 2; 0: none).
  int32_t idealised = 0;
  std::vector<std::pair<int32_t, Vec3>> before_idealisation;
};

}  // namespace latix
