// The 3D view's camera, stick geometry and scene records, and the EPS writer on known feedback
// buffers: plain functions, no OpenGL context needed.
#include <QtTest>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "frontend/qt/eps_writer.h"
#include "frontend/qt/scene3d.h"
#include "gui_test_main.h"

using namespace latix::qt;
using latix::Primitive;
using latix::PrimitiveCall;

namespace {

// The search resumes one character after each hit, so overlapping matches count too. A `what` that
// does not occur gives 0.
int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A vertex of GL_3D_COLOR feedback.
void vertex(std::vector<float>& b, float x, float y, float z, float r, float g, float bl) {
  // Each vertex takes seven floats: position, colour and an alpha fixed at 1. The buffer sizes
  // built by `line` and `quad` rest on this length.
  b.insert(b.end(), {x, y, z, r, g, bl, 1.f});
}

// Appends 15 floats: the token and two vertices. Unlike a polygon, a line carries no vertex count.
// Both ends share the depth `z`, which defaults to the middle of the range so that a test that
// doesn't care about sorting can leave it out.
void line(std::vector<float>& b, float x1, float y1, float x2, float y2, const float* c1,
          const float* c2, float z = 0.5f) {
  b.push_back(kLineToken);
  vertex(b, x1, y1, z, c1[0], c1[1], c1[2]);
  vertex(b, x2, y2, z, c2[0], c2[1], c2[2]);
}

// Appends 30 floats: token, count 4 and four vertices of a 10 by 10 square. Only the third corner
// takes `c2`, so passing the same colour twice makes a flat polygon and two different ones make a
// smooth one.
void quad(std::vector<float>& b, const float* c1, const float* c2, float z = 0.5f) {
  b.push_back(kPolygonToken);
  b.push_back(4);
  vertex(b, 0, 0, z, c1[0], c1[1], c1[2]);
  vertex(b, 10, 0, z, c1[0], c1[1], c1[2]);
  vertex(b, 10, 10, z, c2[0], c2[1], c2[2]);
  vertex(b, 0, 10, z, c1[0], c1[1], c1[2]);
}

// The tests look for these colours as text, such as "1 0 0 setrgbcolor", so a change here must be
// followed in the search strings below.
constexpr float kRed[3] = {1, 0, 0}, kBlue[3] = {0, 0, 1};

// The values reappear literally in the expected output: the viewport as "0 0 200 100" in the
// bounding box and in the rectfill, the clear colour as "0 0 0 setrgbcolor" before it.
EpsFrame frame() {
  EpsFrame f;
  f.viewport = {0, 0, 200, 100};
  f.clear = {0, 0, 0};
  return f;
}

}  // namespace

// Qt Test runs each private slot as a test of its own and feeds a slot from the rows of the slot
// with the same name plus `_data`. The class has no data members, so no test depends on what
// another one left behind.
class Scene3DTest : public QObject {
  Q_OBJECT

 private slots:
  // Angles are in degrees. For a vertical stick the turn about Y has no effect on the direction,
  // and the rows fix it at 0. A stick of zero length has no direction at all and must give zeros
  // rather than NaN.
  void stickGeometry_data() {
    QTest::addColumn<double>("dx");
    QTest::addColumn<double>("dy");
    QTest::addColumn<double>("dz");
    QTest::addColumn<double>("angleX");
    QTest::addColumn<double>("angleY");
    QTest::addColumn<double>("length");
    // d = P(key 1) - P(key 2)
    QTest::newRow("key 2 above key 1") << 0.0 << -2.0 << 0.0 << 90.0 << 0.0 << 2.0;
    QTest::newRow("key 1 above key 2") << 0.0 << 2.0 << 0.0 << -90.0 << 0.0 << 2.0;
    QTest::newRow("45 degrees in the plane") << 1.0 << 0.0 << 1.0 << 0.0 << 45.0 << M_SQRT2;
    QTest::newRow("towards -x") << -1.0 << 0.0 << 0.0 << 0.0 << -90.0 << 1.0;
    QTest::newRow("towards -z") << 0.0 << 0.0 << -3.0 << 0.0 << 180.0 << 3.0;
    QTest::newRow("rising") << 0.0 << 1.0 << 1.0 << -45.0 << 0.0 << M_SQRT2;
    QTest::newRow("zero length") << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
  }
  void stickGeometry() {
    QFETCH(double, dx);
    QFETCH(double, dy);
    QFETCH(double, dz);
    QFETCH(double, angleX);
    QFETCH(double, angleY);
    QFETCH(double, length);
    const StickGeometry g = stick_geometry(dx, dy, dz);
    QVERIFY2(std::fabs(g.angle_x - angleX) < 1e-3, qPrintable(QString::number(g.angle_x)));
    QVERIFY2(std::fabs(g.angle_y - angleY) < 1e-3, qPrintable(QString::number(g.angle_y)));
    QVERIFY(std::fabs(g.length - length) < 1e-5);
    // Rotating +Z about X, then about Y, gives the direction of d.
    if (length > 0) {
      // Checks the angles by what they do, independently of the table. +Z turned about X becomes
      // (0, -sin ax, cos ax), and the turn about Y then splits the z part into x and z. For
      // "rising", ax is -45 degrees, so y and z are both 0.7071, and times the length 1.4142 this
      // gives (0, 1, 1) back.
      const double ax = g.angle_x / 57.29578, ay = g.angle_y / 57.29578;
      const double y = -std::sin(ax), z0 = std::cos(ax);
      const double x = z0 * std::sin(ay), z = z0 * std::cos(ay);
      QVERIFY(std::fabs(x * length - dx) < 1e-4 && std::fabs(y * length - dy) < 1e-4 &&
              std::fabs(z * length - dz) < 1e-4);
    }
  }

  // A new camera has its eye at z = 10 with the centre at the origin. Equal drags in opposite
  // directions cancel: -0.5 takes 10 to 5 and 0.5 brings it back to 10.
  void zoomHalvesAndDoubles() {
    Camera c;
    c.zoom(-0.5);
    QCOMPARE(c.eye.z, 5.0);
    c.zoom(0.5);
    QCOMPARE(c.eye.z, 10.0);
    // A drag far beyond the widget neither reaches nor passes the centre.
    c.zoom(5);
    // The large drag back must be limited. An eye at or beyond the centre would turn the view
    // round, and a distance of 0 could not be zoomed out of by a factor.
    c.zoom(-5);
    QVERIFY(c.eye.z > 0 && std::isfinite(c.eye.z));
  }

  // The centre is deliberately not the origin, so an orbit that turned about the origin would
  // fail. The eye starts 10 in front of the centre on z, and the quarter turn must bring it to x =
  // 1 - 10 = -9 with z = 3, level with the centre.
  void orbitKeepsTheDistance() {
    Camera c;
    c.centre = {1, 2, 3};
    c.eye = {1, 2, 13};
    c.orbit(1.0, 0, false);  // a quarter turn: -90 degrees of azimuth
    QVERIFY(std::fabs(c.eye.x - (1 - 10)) < 1e-3 && std::fabs(c.eye.z - 3) < 1e-3);
    c.orbit(0.3, 0.4, false);
    QVERIFY(std::fabs(c.distance() - 10) < 1e-9);
    QVERIFY(c.eye.y < 2);  // dragging up lowers the eye
    const double y = c.eye.y;
    // The same upward drag of 0.4 that lowered the eye just before must now leave its height
    // alone, while the horizontal part may still act.
    c.orbit(0.2, 0.4, true);  // the shift lock keeps the height
    QCOMPARE(c.eye.y, y);
  }

  // The shift in the plane grows with the distance between centre and eye. With centre z 0 and eye
  // z 10, a drag of 0.5 gives (0 - 10) * 0.5 / 2 = -2.5, and the locked drag of 0.2 gives -1.
  void panMovesCentreAndEye() {
    Camera c;
    c.pan(0.5, 0, false);
    QCOMPARE(c.centre.x, -2.5);  // (Cz - Ez) dx / 2
    QCOMPARE(c.eye.x, -2.5);
    QCOMPARE(c.eye.z, 10.0);
    c.pan(0, 0.2, true);  // the shift lock moves the centre only
    QCOMPARE(c.centre.y, -1.0);
    QCOMPARE(c.eye.y, 0.0);
  }

  // The turn given with the mouse (and the rotation about X) handed over: turning the points by
  // it and straightening the camera leaves every point where the eye saw it, and the screen
  // angles rebuild the turn as Rz * Ry * Rx.
  void turnHandedOver_data() {
    QTest::addColumn<double>("orbitX");
    QTest::addColumn<double>("orbitY");
    QTest::addColumn<double>("panX");
    QTest::addColumn<double>("rotation");
    QTest::newRow("untouched") << 0.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("about the vertical") << 0.7 << 0.0 << 0.0 << 0.0;
    QTest::newRow("from above") << 0.0 << 0.4 << 0.0 << 0.0;
    QTest::newRow("both, panned") << -1.3 << -0.3 << 0.4 << 0.0;
    QTest::newRow("behind, rotating") << 2.2 << 0.2 << 0.0 << 73.0;
  }
  void turnHandedOver() {
    QFETCH(double, orbitX);
    QFETCH(double, orbitY);
    QFETCH(double, panX);
    QFETCH(double, rotation);
    Camera c;
    c.orbit(orbitX, orbitY, false);
    c.pan(panX, 0, false);
    // `t` holds the camera's own turn together with the model's rotation. With an argument of 0,
    // `turn` gives the camera's part alone; the two must not be mixed up in the comparison below.
    const Turn t = c.turn(rotation);
    auto apply = [](const Turn& m, Vec3 v) {
      return Vec3{m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
                  m[6] * v.x + m[7] * v.y + m[8] * v.z};
    };
    // Eye coordinates: the camera's turn after the rotation, less the turned eye.
    auto seen = [&](const Camera& cam, double angle, Vec3 p) {
      // The eye is turned with angle 0 because the rotation moves the model and not the camera.
      // Using `angle` for both would hide an error in how the two are combined.
      const Vec3 q = apply(cam.turn(angle), p), e = apply(cam.turn(0), cam.eye);
      return Vec3{q.x - e.x, q.y - e.y, q.z - e.z};
    };
    // `straighten` works on a copy because the original camera is still needed for the "before"
    // view. Afterwards the camera alone must have no turn left, at an unchanged distance, so that
    // `t` applied to the points carries the whole turn.
    Camera after = c;
    after.straighten();
    for (size_t i = 0; i < 9; ++i) QVERIFY(qAbs(after.turn(0)[i] - kNoTurn[i]) < 1e-9);
    QVERIFY(qAbs(after.distance() - c.distance()) < 1e-9);
    // Each point is seen twice: untouched through the old camera with the rotation, and already
    // turned by `t` through the straightened one. The panned row also shows that the offset of the
    // eye survives the handover.
    for (const Vec3 p : {Vec3{1, 2, 3}, Vec3{-4, 0.5, 2}, Vec3{0, 0, -7}}) {
      const Vec3 before = seen(c, rotation, p), now = seen(after, 0, apply(t, p));
      QVERIFY(qAbs(before.x - now.x) < 1e-9 && qAbs(before.y - now.y) < 1e-9 &&
              qAbs(before.z - now.z) < 1e-9);
    }
    // The angles come in degrees in the order X, Y, Z. Several sets of angles can describe one
    // turn, so the test compares the rebuilt matrix and not the angles.
    const std::array<double, 3> a = screen_angles(t);
    const double r = M_PI / 180;
    const double cx = std::cos(a[0] * r), sx = std::sin(a[0] * r), cy = std::cos(a[1] * r),
                 sy = std::sin(a[1] * r), cz = std::cos(a[2] * r), sz = std::sin(a[2] * r);
    // Rz * Ry * Rx written out row by row, the layout that `apply` reads. The X turn acts on a
    // point first; another order of the factors would give a different matrix for the same angles.
    const Turn rebuilt{cz * cy,
                       cz * sy * sx - sz * cx,
                       cz * sy * cx + sz * sx,
                       sz * cy,
                       sz * sy * sx + cz * cx,
                       sz * sy * cx - cz * sx,
                       -sy,
                       cy * sx,
                       cy * cx};
    for (size_t i = 0; i < 9; ++i) QVERIFY(qAbs(rebuilt[i] - t[i]) < 1e-5);
  }

  // The reset position is not the starting one: a new camera has its eye at z = 10, a reset one at
  // 10.985. Orbit and pan come first so that both the eye and the centre have something to undo.
  void resetGoesTo10985() {
    Camera c;
    c.orbit(0.3, 0.2, false);
    c.pan(0.1, 0.1, false);
    c.reset();
    QCOMPARE(c.eye.x, 0.0);
    QCOMPARE(c.eye.y, 0.0);
    QCOMPARE(c.eye.z, 10.985);
    QCOMPARE(c.centre.z, 0.0);
  }

  void sceneRecords() {
    Scene s;
    QCOMPARE(s.size, 40.f);
    s.apply(PrimitiveCall(Primitive::kSceneSize, latix::SceneSize{12}));
    QCOMPARE(s.default_size, 12.f);
    s.apply(PrimitiveCall(Primitive::kScenePoint, latix::ScenePoint{0, 0, 0, 1}));
    s.apply(PrimitiveCall(Primitive::kScenePoint, latix::ScenePoint{0, 2, 0, 2}));
    s.apply(PrimitiveCall(Primitive::kScenePoint, latix::ScenePoint{9, 9, 9, 2}));  // not used
    latix::Sphere sphere;
    sphere.key = 1;
    sphere.colour = 20;
    s.apply(PrimitiveCall(Primitive::kSphere, sphere));
    // The local record is changed and sent again, as the stick is below, so the scene must keep
    // its own copy. Two spheres with the same key are both kept.
    sphere.colour = -1;
    s.apply(PrimitiveCall(Primitive::kSphere, sphere));
    latix::Stick stick;
    stick.key1 = 1;
    stick.key2 = 2;
    s.apply(PrimitiveCall(Primitive::kStick, stick));
    stick.key2 = 7;  // no such point
    s.apply(PrimitiveCall(Primitive::kStick, stick));
    s.apply(PrimitiveCall(Primitive::kScenePolygon, latix::ScenePolygon{3, 4, {1, 2, 7}}));
    QCOMPARE(s.apply(PrimitiveCall(Primitive::kEndPicture)), SceneAction::kDraw);
    // Only the low four bits of a colour count: 20 is 10100 in binary and leaves 4, and -1 has all
    // bits set and leaves 15. A plain remainder would leave -1 for the second.
    QCOMPARE(s.spheres[0].colour, 4);
    QCOMPARE(s.spheres[1].colour, 15);
    // Stick geometry is worked out here from the points the keys name. Stick 0 runs from (0, 0, 0)
    // to (0, 2, 0), so d = (0, -2, 0), giving 90 degrees and length 2. With the later point (9, 9,
    // 9) the length would be about 15.6. The missing key 7 gives length 0 instead of a failure.
    s.update_sticks();
    QCOMPARE(s.sticks[0].angle_x, 90.f);  // the first point with key 2 wins
    QCOMPARE(s.sticks[0].length, 2.f);
    QCOMPARE(s.sticks[1].length, 0.f);
    // The polygon keeps key 7 although no point has it, so code that draws polygons has to expect
    // keys for which `point` returns null.
    QCOMPARE(s.polygons[0].keys.size(), size_t{3});
    QCOMPARE(s.apply(PrimitiveCall(Primitive::kBeginPicture)), SceneAction::kClear);
    s.clear();
    QVERIFY(s.points.empty() && s.spheres.empty() && s.sticks.empty() && s.polygons.empty());
    // The lookup by key must be emptied along with the lists. As the first point with a key wins,
    // a leftover entry for key 1 would also hide the new point at x = 5.
    QVERIFY(s.point(1) == nullptr);
    s.apply(PrimitiveCall(Primitive::kScenePoint, latix::ScenePoint{5, 0, 0, 1}));
    QCOMPARE(s.point(1)->x, 5.f);
  }

  // Spheres and sticks appended to one mesh: each piece's vertices where they belong, its
  // triangles pointing at its own vertices only, the counts the view reserves room by.
  void meshOfSpheresAndSticks() {
    Mesh mesh;
    const float rgb[3] = {0.25f, 0.5f, 0.75f};
    struct Piece {
      bool sphere;
      int slices;
      Vec3 a, b;
      double radius;
    };
    const std::vector<Piece> pieces = {{true, 6, {1, 2, 3}, {}, 0.5},
                                       {false, 6, {0, 0, 0}, {0, 0, 2}, 0.1},
                                       {true, 2, {-1, 0, 0}, {}, 2},  // at least 3 slices
                                       {true, 16, {0, 0, 0}, {}, 1}};
    for (const Piece& p : pieces) {
      const size_t first = mesh.vertices(), first_index = mesh.indices.size();
      if (p.sphere) {
        append_sphere(mesh, p.a, p.radius, p.slices, rgb);
      } else {
        append_stick(mesh, p.a, p.b, p.radius, p.slices, rgb);
      }
      // The minimum of three slices must hold in the counting functions and in the appending ones
      // alike. For the piece with 2 slices, n is 3 and the sphere has 6 * 3 * 3 = 54 indices; the
      // stick with 6 slices has 36, two triangles for each side.
      const size_t n = static_cast<size_t>(std::max(p.slices, 3));
      QCOMPARE(mesh.vertices() - first,
               p.sphere ? sphere_vertices(p.slices) : stick_vertices(p.slices));
      QCOMPARE(mesh.indices.size() - first_index, p.sphere ? 6 * n * n : 6 * n);
      // Indices count from the start of the whole mesh, not of the piece. Without adding `first`,
      // the second piece would draw triangles from the first one's vertices.
      for (size_t i = first_index; i < mesh.indices.size(); ++i)
        QVERIFY(mesh.indices[i] >= first && mesh.indices[i] < mesh.vertices());
      for (size_t v = first; v < mesh.vertices(); ++v) {
        // One vertex is laid out as position at 0 to 2, normal at 3 to 5, colour at 6 to 8 and
        // texture coordinates at 9 and 10. The colours can be compared exactly because 0.25, 0.5
        // and 0.75 have exact float values.
        const float* d = &mesh.data[v * Mesh::kStride];
        QCOMPARE(std::hypot(d[3], d[4], d[5]), 1.f);                  // unit normal
        QVERIFY(d[6] == rgb[0] && d[7] == rgb[1] && d[8] == rgb[2]);  // colour
        QVERIFY(d[9] >= 0 && d[9] <= 1 && d[10] >= 0 && d[10] <= 1);  // texture
        if (p.sphere) {
          // on the surface, along the normal
          for (int k = 0; k < 3; ++k) {
            const double centre = k == 0 ? p.a.x : k == 1 ? p.a.y : p.a.z;
            QVERIFY(std::fabs(d[k] - (centre + p.radius * d[3 + k])) < 1e-5);
          }
        } else {
          // This relies on the stick in the table lying on the z axis from 0 to 2: the distance
          // from the axis is then just hypot(x, y), and vertices may sit only at the two ends. A
          // stick elsewhere in the table would need another check.
          QVERIFY(std::fabs(std::hypot(d[0], d[1]) - p.radius) < 1e-6);
          QVERIFY(d[2] == 0.f || d[2] == 2.f);
        }
      }
    }
    // the north pole of the last sphere first, the south pole last
    const float* north = &mesh.data[(mesh.vertices() - sphere_vertices(16)) * Mesh::kStride];
    const float* south = &mesh.data[(mesh.vertices() - 1) * Mesh::kStride];
    // The last piece is a unit sphere at the origin, so its poles are at z = 1 and z = -1. Another
    // piece added to the end of the table would break both lookups.
    QCOMPARE(north[2], 1.f);
    QCOMPARE(south[2], -1.f);
    // a stick of no length adds nothing
    const size_t before = mesh.vertices();
    append_stick(mesh, {1, 1, 1}, {1, 1, 1}, 0.1, 6, rgb);
    QCOMPARE(mesh.vertices(), before);
  }

  void emptySceneEps() {
    const EpsResult r = write_eps({}, frame());
    const std::string expected_start =
        "%!PS-Adobe-2.0 EPSF-2.0\n"
        "%%Creator: rendereps (using OpenGL feedback)\n"
        "%%BoundingBox: 0 0 200 100\n"
        "%%EndComments\n\ngsave\n\n"
        "% the gouraudtriangle PostScript fragement below is free\n"
        "/threshold 0.1 def\n";
    const std::string expected_end =
        "\n1 setlinewidth\n0 0 0 setrgbcolor\n0 0 200 100 rectfill\n\n"
        "grestore\n\n"
        "%Add `showpage' to the end of this file to be able to print to a printer.\n";
    QVERIFY(r.text.starts_with(expected_start));
    QVERIFY2(r.text.ends_with(expected_end), r.text.c_str());
    // The start has 9 line breaks and the end has 8, which leaves 25 for the procedures between
    // them. This notices a line added or lost there without repeating their text.
    QCOMPARE(count(r.text, "\n"), 9 + 25 + 8);
    QCOMPARE(r.primitives, 0);
    QVERIFY(r.skipped.empty() && !r.truncated);
  }

  void linesAndPolygons_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("times");
    QTest::newRow("red to blue line, 100 pixels") << "line"
                                                  << "lineto stroke" << 7;
    QTest::newRow("one-colour line") << "flat line"
                                     << "lineto stroke" << 1;
    QTest::newRow("flat quadrilateral") << "flat quad"
                                        << "closepath fill" << 1;
    QTest::newRow("smooth quadrilateral") << "smooth quad"
                                          << "gouraudtriangle\n"
                                          << 2;
    QTest::newRow("point") << "point"
                           << "0 360 arc fill" << 1;
  }
  void linesAndPolygons() {
    QFETCH(QString, kind);
    QFETCH(QString, what);
    QFETCH(int, times);
    std::vector<float> b;
    if (kind == "line") line(b, 0, 0, 60, 80, kRed, kBlue);
    if (kind == "flat line") line(b, 0, 0, 60, 80, kRed, kRed);
    if (kind == "flat quad") quad(b, kRed, kRed);
    if (kind == "smooth quad") quad(b, kRed, kBlue);
    if (kind == "point") {
      b.push_back(kPointToken);
      vertex(b, 3, 4, 0.5f, 1, 0, 0);
    }
    const EpsResult r = write_eps(b, frame());
    // The procedures contain drawing operators too, and counting them would spoil the numbers. If
    // "rectfill" were missing, `substr` would throw because `find` returns npos.
    const std::string drawing = r.text.substr(r.text.find("rectfill"));  // after the procedures
    QCOMPARE(count(drawing, what.toStdString()), times);
    // Counts primitives read from the buffer, not pieces drawn: the line with 7 strokes and the
    // quadrilateral split into 2 triangles are each one.
    QCOMPARE(r.primitives, 1);
  }

  // Over 100 pixels a full step is 16.6667 long, but the first stroke ends at half of that,
  // 8.33333. The strokes then break at 25, 41.6667 and so on to 91.6667, and a short last one
  // reaches 100, seven in all. Each takes the colour at its start: 8.33333 of 100 is 1/12, hence
  // red 0.916667 and blue 0.0833333.
  void lineStepsRunFromRedToBlue() {
    std::vector<float> b;
    line(b, 0, 0, 100, 0, kRed, kBlue);
    const std::string t = write_eps(b, frame()).text;
    const size_t at = t.find("1 0 0 setrgbcolor\n0 0 moveto\n");
    QVERIFY(at != std::string::npos);
    // Six steps, each ending half a step past its start, then the end point.
    QVERIFY(t.find("8.33333 0 lineto stroke\n0.916667 0 0.0833333 setrgbcolor\n8.33333 0 moveto",
                   at) != std::string::npos);
    QVERIFY(t.find("91.6667 0 lineto stroke\n0.0833333 0 0.916667 setrgbcolor\n91.6667 0 moveto\n"
                   "100 0 lineto stroke\n",
                   at) != std::string::npos);
  }

  // PostScript paints later shapes over earlier ones, so the farthest has to be written first. A
  // larger z is farther away: blue at 0.9, green at 0.5, red at 0.2. The buffer holds them in
  // another order, so copying it straight through would fail.
  void sortedFarthestFirst() {
    std::vector<float> b;
    const float green[3] = {0, 1, 0};
    quad(b, kRed, kRed, 0.2f);
    quad(b, kBlue, kBlue, 0.9f);
    line(b, 0, 0, 5, 5, green, green, 0.5f);
    const std::string t = write_eps(b, frame()).text;
    const size_t blue = t.find("0 0 1 setrgbcolor"), green_at = t.find("0 1 0 setrgbcolor"),
                 red = t.find("1 0 0 setrgbcolor");
    QVERIFY(blue != std::string::npos && green_at != std::string::npos && red != std::string::npos);
    QVERIFY(blue < green_at && green_at < red);
  }

  // Tokens the scene never makes are skipped and reported; the file is always finished.
  void unexpectedTokens() {
    std::vector<float> b;
    // Skipping works because the length of these entries is known: one vertex after a bitmap
    // token, one value after a pass-through token. The red quadrilateral behind them is therefore
    // still found and counted.
    b.push_back(kBitmapToken);
    vertex(b, 1, 1, 0.5f, 1, 1, 1);
    b.insert(b.end(), {kPassThroughToken, 7});
    quad(b, kRed, kRed);
    EpsResult r = write_eps(b, frame());
    QCOMPARE(r.skipped, (std::vector<int>{1796, 1792}));
    QVERIFY(!r.truncated);
    QCOMPARE(r.primitives, 1);
    QVERIFY(r.text.ends_with("to a printer.\n"));

    b.push_back(1234);  // unknown: nothing after it can be read
    quad(b, kBlue, kBlue);
    r = write_eps(b, frame());
    QCOMPARE(r.skipped.back(), 1234);
    QVERIFY(r.truncated);
    // Still 1: the red quadrilateral read before the unknown token is kept, and the blue one after
    // it is lost.
    QCOMPARE(r.primitives, 1);
    QVERIFY(r.text.ends_with("to a printer.\n"));

    // A polygon cut off by the end of the buffer, and a nonsense vertex count.
    std::vector<float> cut;
    quad(cut, kRed, kRed);
    // Leaves the last vertex with four of its seven floats, so a reader that trusts the count of 4
    // would run past the end of the buffer.
    cut.resize(cut.size() - 3);
    QVERIFY(write_eps(cut, frame()).truncated);
    // Vertex counts arrive as floats and need checking before use: -5 is no count, and 1e30 does
    // not fit an int, where the conversion itself would be undefined behaviour.
    const std::vector<float> nonsense = {kPolygonToken, -5, kPolygonToken, 1e30f};
    r = write_eps(nonsense, frame());
    QVERIFY(r.truncated && r.primitives == 0);
  }
};

LATIX_GUI_TEST_MAIN(Scene3DTest)
#include "test_scene3d.moc"
