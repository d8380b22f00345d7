// The five window styles of the "&Window Styles" menu. Windows is Qt's own; Qt 6 has
// no Motif or Platinum style any more, so these are the program's own QProxyStyle classes that
// give the look the names stand for, like the Wood and Metal styles with their textures drawn
// by the program (pictures.h).
#pragma once

#include <QImage>
#include <QProxyStyle>

namespace latix::qt {

enum class WindowStyle { kWindows, kMotif, kPlatinum, kWood, kMetal };

// A new style object for QApplication::setStyle (which takes ownership). Its objectName is
// "Windows", "Motif", "Platinum", "Wood" or "Metal".
QStyle* create_style(WindowStyle which);

// Motif: grey bevels two pixels wide, diamond radio buttons, square check boxes. Without
// highlight colours a selected menu entry is shown as a raised panel instead of in the
// highlight colour.
class MotifStyle : public QProxyStyle {
  Q_OBJECT
 public:
  explicit MotifStyle(bool highlight_colours = false);
  void polish(QPalette& palette) override;
  using QProxyStyle::polish;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget = nullptr) const override;
  int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr) const override;

 protected:
  bool highlight_colours_;
};

// Platinum: light grey surfaces, buttons with rounded, graded bevels.
class PlatinumStyle : public QProxyStyle {
  Q_OBJECT
 public:
  PlatinumStyle();
  void polish(QPalette& palette) override;
  using QProxyStyle::polish;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};

// Wood: the Motif style with highlight colours; backgrounds and buttons painted with two
// 96 x 96 wood-grain textures.
class WoodStyle : public MotifStyle {
  Q_OBJECT
 public:
  WoodStyle();
  void polish(QPalette& palette) override;
  void polish(QWidget* widget) override;
  void unpolish(QWidget* widget) override;
  using MotifStyle::polish;
  using MotifStyle::unpolish;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;

 private:
  QImage light_, dark_;
};

// Metal: the Windows style; backgrounds painted with three 96 x 96 grey stone and marble
// textures, menus in bold italic "times", push buttons drawn from a 154 x 77 metal picture.
class MetalStyle : public QProxyStyle {
  Q_OBJECT
 public:
  MetalStyle();
  void polish(QPalette& palette) override;
  void polish(QWidget* widget) override;
  void unpolish(QWidget* widget) override;
  using QProxyStyle::polish;
  using QProxyStyle::unpolish;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;

 private:
  QImage stone_[3];
  QImage metal_;
};

}  // namespace latix::qt
