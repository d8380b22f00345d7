// Until the displacement module is built the readers store no ellipsoids.
#include <array>

namespace latix {

class Engine;
struct Structure;

__attribute__((weak)) bool set_displacement_from_parameters(Engine&, Structure&, int,
                                                            const std::array<double, 6>&, double) {
  return false;
}

}  // namespace latix
