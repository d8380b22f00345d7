// The program's built-in pictures, drawn in code: the 16-pixel tool-button pictures, the About
// picture and the textures of the wood and metal styles. Their exact
// pixels are our own design.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>

namespace latix::qt {

enum class Picture {
  kNew,           // blank page with folded corner
  kOpen,          // open folder
  kSave,          // floppy disk
  kPrint,         // printer
  kEpu,           // red strokes on black
  kStpu,          // red strokes on black (a stereo pair)
  kZoomBest,      // magnifying glass
  kDoubleField,   // "DF"
  kHalfField,     // "HF"
  k2D,            // "2D"
  k3D,            // "3D"
  kMolecule,      // red balls joined by black sticks
  kCell,          // a cell outline
  kGenerateCell,  // a cell with atoms
  kNextEntry,     // open folder with red letters
};

QPixmap picture(Picture which);
// 100 x 100, four colours.
QPixmap about_picture();
// 96 x 96 wood grain; variant 0 light (backgrounds), 1 dark (buttons).
QImage wood_texture(int variant);
// 96 x 96 grey stone and marble; variants 0, 1, 2.
QImage stone_texture(int variant);
// 154 x 77 brushed metal.
QImage metal_picture();

}  // namespace latix::qt
