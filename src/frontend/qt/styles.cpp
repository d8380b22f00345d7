/*
 * Builds the selectable window looks, each based on Qt's own Windows style; those defined here
 * change the palette, paint a few elements themselves and pass the rest down. create_style() picks
 * one; polish(QPalette&) sets the colours and textures, and the drawing methods read most of them
 * back from the option's palette, so both sides must agree on the roles. The wood look builds on
 * the Motif one and overrides what differs, while Platinum shares just its palette helper. Texture
 * images are made once, in the constructors.
 */
#include "frontend/qt/styles.h"

#include <qdrawutil.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLCDNumber>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSlider>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>

#include "frontend/qt/pictures.h"

namespace latix::qt {

namespace {

// Makes a new base for each style: QProxyStyle takes ownership of the one it is given, so a shared
// object would be deleted more than once.
QStyle* windows_base() {
  return QStyleFactory::create(QStringLiteral("Windows"));
}

// The texture does the painting; the colour is what code gets that asks the palette for a plain
// colour instead of a brush.
QBrush textured(const QColor& colour, const QImage& image) {
  return QBrush(colour, QPixmap::fromImage(image));
}

bool is_sunken(const QStyleOption* option) {
  return (option->state & (QStyle::State_Sunken | QStyle::State_On)) != 0;
}

// Overwrites the disabled group too, so a separate disabled colour has to be set after this call.
void set_all_groups(QPalette& palette, QPalette::ColorRole role, const QBrush& brush) {
  palette.setBrush(QPalette::Active, role, brush);
  palette.setBrush(QPalette::Inactive, role, brush);
  palette.setBrush(QPalette::Disabled, role, brush);
}

// Derives the bevel shades from one background. For 0xb4 (180) Light would reach 270 and is capped
// at white, Midlight is 225, Mid about 138 and Dark 90. Base equals the background, so entry
// fields are not white unless the caller changes it afterwards.
void motif_palette(QPalette& p, const QColor& background) {
  const QColor bg = background;
  set_all_groups(p, QPalette::Window, bg);
  set_all_groups(p, QPalette::Button, bg);
  set_all_groups(p, QPalette::Light, bg.lighter(150));
  set_all_groups(p, QPalette::Midlight, bg.lighter(125));
  set_all_groups(p, QPalette::Mid, bg.darker(130));
  set_all_groups(p, QPalette::Dark, bg.darker(200));
  set_all_groups(p, QPalette::Shadow, Qt::black);
  set_all_groups(p, QPalette::WindowText, Qt::black);
  set_all_groups(p, QPalette::ButtonText, Qt::black);
  set_all_groups(p, QPalette::Text, Qt::black);
  set_all_groups(p, QPalette::Base, bg);
  p.setBrush(QPalette::Disabled, QPalette::WindowText, bg.darker(200));
  p.setBrush(QPalette::Disabled, QPalette::ButtonText, bg.darker(200));
  p.setBrush(QPalette::Disabled, QPalette::Text, bg.darker(200));
}

}  // namespace

// Returns a new object on each call, to be owned by the receiver. The result is null if Qt cannot
// supply its Windows style for kWindows, or if `which` is none of the enumerators.
QStyle* create_style(WindowStyle which) {
  QStyle* style = nullptr;
  switch (which) {
    case WindowStyle::kWindows:
      style = windows_base();
      if (style != nullptr) style->setObjectName("Windows");
      return style;
    case WindowStyle::kMotif:
      style = new MotifStyle(false);
      style->setObjectName("Motif");
      return style;
    case WindowStyle::kPlatinum:
      style = new PlatinumStyle;
      style->setObjectName("Platinum");
      return style;
    case WindowStyle::kWood:
      style = new WoodStyle;
      style->setObjectName("Wood");
      return style;
    case WindowStyle::kMetal:
      style = new MetalStyle;
      style->setObjectName("Metal");
      return style;
  }
  return style;
}

// ---- Motif ----

MotifStyle::MotifStyle(bool highlight_colours)
    : QProxyStyle(windows_base()), highlight_colours_(highlight_colours) {}

// Without highlight colours the black still serves selections outside menus, while drawControl()
// replaces it for menu entries. WoodStyle asks for the colours and then puts its own brown over
// the blue.
void MotifStyle::polish(QPalette& palette) {
  motif_palette(palette, QColor(0xb4, 0xb4, 0xb4));
  if (highlight_colours_) {
    set_all_groups(palette, QPalette::Highlight, QColor(0x00, 0x00, 0x80));
    set_all_groups(palette, QPalette::HighlightedText, Qt::white);
  } else {
    set_all_groups(palette, QPalette::Highlight, Qt::black);
    set_all_groups(palette, QPalette::HighlightedText, Qt::white);
  }
}

// Shows a pressed or switched-on button or indicator by swapping the light and dark edges and
// filling with Mid instead of Button.
void MotifStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                               QPainter* painter, const QWidget* widget) const {
  const QPalette& pal = option->palette;
  switch (element) {
    case PE_PanelButtonCommand:
    case PE_PanelButtonBevel:
    case PE_PanelButtonTool: {
      if (element == PE_PanelButtonTool &&
          !(option->state & (State_Raised | State_Sunken | State_On)))
        return;  // flat tool buttons
      const QBrush fill = is_sunken(option) ? pal.mid() : pal.button();
      qDrawShadePanel(painter, option->rect, pal, is_sunken(option), 2, &fill);
      return;
    }
    case PE_FrameDefaultButton:
      qDrawShadePanel(painter, option->rect, pal, true, 1, nullptr);
      return;
    case PE_Frame:
    case PE_FrameLineEdit:
    case PE_FrameGroupBox:
    case PE_FrameWindow:
      qDrawShadePanel(painter, option->rect, pal, element != PE_FrameWindow, 2, nullptr);
      return;
    case PE_PanelMenu:
    case PE_FrameMenu:
    case PE_PanelMenuBar:
      // PE_FrameMenu gets no fill, since a frame must not paint over the inside; the other two are
      // backgrounds.
      qDrawShadePanel(painter, option->rect, pal, false, 2,
                      element == PE_FrameMenu ? nullptr : &pal.button());
      return;
    case PE_IndicatorCheckBox: {
      // Just State_On counts here, not State_Sunken as in is_sunken(), so a box being pressed does
      // not yet look checked.
      const bool on = (option->state & State_On) != 0;
      const QBrush fill = on ? pal.mid() : pal.button();
      QRect r = option->rect.adjusted(1, 1, -1, -1);
      qDrawShadePanel(painter, r, pal, on, 2, &fill);
      return;
    }
    case PE_IndicatorRadioButton: {
      const bool on = (option->state & State_On) != 0;
      const QRect r = option->rect.adjusted(1, 1, -1, -1);
      const QPoint c = r.center();
      // With a 13-pixel indicator starting at 0 the inset rectangle is 11 wide, so h is 5 and the
      // diamond spans pixels 1 to 11 around the centre 6.
      const int h = std::min(r.width(), r.height()) / 2;
      QPolygon top({QPoint(c.x() - h, c.y()), QPoint(c.x(), c.y() - h), QPoint(c.x() + h, c.y())});
      QPolygon bottom(
          {QPoint(c.x() - h, c.y()), QPoint(c.x(), c.y() + h), QPoint(c.x() + h, c.y())});
      painter->save();
      painter->setRenderHint(QPainter::Antialiasing, false);
      painter->setBrush(on ? pal.mid() : pal.button());
      // The fill comes first and without a pen, so that the edge lines lie on top of it. When on,
      // the upper edges are dark and the lower ones light, which reads as pressed in.
      painter->setPen(Qt::NoPen);
      painter->drawPolygon(QPolygon({QPoint(c.x() - h, c.y()), QPoint(c.x(), c.y() - h),
                                     QPoint(c.x() + h, c.y()), QPoint(c.x(), c.y() + h)}));
      painter->setPen(QPen(on ? pal.dark().color() : pal.light().color(), 2));
      painter->drawPolyline(top);
      painter->setPen(QPen(on ? pal.light().color() : pal.dark().color(), 2));
      painter->drawPolyline(bottom);
      painter->restore();
      return;
    }
    default: QProxyStyle::drawPrimitive(element, option, painter, widget);
  }
}

void MotifStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
  if (!highlight_colours_ && (element == CE_MenuItem || element == CE_MenuBarItem) &&
      (option->state & State_Selected)) {
    // No highlight colours: draw the entry normally on a raised panel.
    if (const auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
      // The option is const, so a copy carries the changed brushes. With Highlight equal to
      // Button, a selection bar painted by the base blends in; the panel is added afterwards
      // without a fill and leaves the text intact. Separators get no panel.
      QStyleOptionMenuItem copy(*mi);
      copy.palette.setBrush(QPalette::Highlight, copy.palette.button());
      copy.palette.setBrush(QPalette::HighlightedText, copy.palette.buttonText());
      QProxyStyle::drawControl(element, &copy, painter, widget);
      if (mi->menuItemType != QStyleOptionMenuItem::Separator)
        qDrawShadePanel(painter, option->rect, option->palette, false, 2, nullptr);
      return;
    }
  }
  QProxyStyle::drawControl(element, option, painter, widget);
}

// The frame width of 2 matches the panels drawn above. The zero shifts keep a pressed button's
// label in place, and the odd indicator size gives the radio diamond a middle pixel.
int MotifStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                            const QWidget* widget) const {
  switch (metric) {
    case PM_DefaultFrameWidth: return 2;
    case PM_ButtonDefaultIndicator: return 3;
    case PM_ButtonShiftHorizontal:
    case PM_ButtonShiftVertical: return 0;
    case PM_ScrollBarExtent: return 16;
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight: return 13;
    default: return QProxyStyle::pixelMetric(metric, option, widget);
  }
}

// ---- Platinum ----

PlatinumStyle::PlatinumStyle() : QProxyStyle(windows_base()) {}

// Starts from the shared greys and replaces single roles, so the helper has to run first. Disabled
// text keeps its darker(200), which is 110 for 0xdc (220).
void PlatinumStyle::polish(QPalette& palette) {
  motif_palette(palette, QColor(0xdc, 0xdc, 0xdc));
  set_all_groups(palette, QPalette::Base, Qt::white);
  set_all_groups(palette, QPalette::Light, Qt::white);
  set_all_groups(palette, QPalette::Dark, QColor(0x80, 0x80, 0x80));
  set_all_groups(palette, QPalette::Highlight, QColor(0x66, 0x66, 0xcc));
  set_all_groups(palette, QPalette::HighlightedText, Qt::white);
}

void PlatinumStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                  QPainter* painter, const QWidget* widget) const {
  const QPalette& pal = option->palette;
  switch (element) {
    case PE_PanelButtonCommand:
    case PE_PanelButtonBevel: {
      const bool down = is_sunken(option);
      // Half a pixel inwards puts the one-pixel outline on pixel centres, so antialiasing does not
      // smear it over two rows.
      const QRectF r = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
      painter->save();
      painter->setRenderHint(QPainter::Antialiasing);
      QLinearGradient g(r.topLeft(), r.bottomLeft());
      g.setColorAt(0, down ? QColor(0x99, 0x99, 0x99) : Qt::white);
      g.setColorAt(1, down ? QColor(0xcc, 0xcc, 0xcc) : QColor(0xbb, 0xbb, 0xbb));
      painter->setBrush(g);
      painter->setPen(QPen(Qt::black, 1));
      painter->drawRoundedRect(r, 3, 3);
      painter->setPen(QPen(down ? QColor(0x77, 0x77, 0x77) : Qt::white, 1));
      painter->drawLine(r.topLeft() + QPointF(3, 1), r.topRight() + QPointF(-3, 1));
      painter->restore();
      return;
    }
    case PE_FrameDefaultButton: {
      painter->save();
      painter->setRenderHint(QPainter::Antialiasing);
      painter->setPen(QPen(Qt::black, 2));
      painter->setBrush(Qt::NoBrush);
      painter->drawRoundedRect(QRectF(option->rect).adjusted(1, 1, -1, -1), 4, 4);
      painter->restore();
      return;
    }
    case PE_Frame:
    case PE_FrameLineEdit:
      painter->save();
      painter->setPen(pal.dark().color());
      painter->drawLine(option->rect.topLeft(), option->rect.topRight());
      painter->drawLine(option->rect.topLeft(), option->rect.bottomLeft());
      // Drawn after the dark lines, so the shared corners at bottom left and top right end up
      // white.
      painter->setPen(Qt::white);
      painter->drawLine(option->rect.bottomLeft(), option->rect.bottomRight());
      painter->drawLine(option->rect.topRight(), option->rect.bottomRight());
      painter->setPen(Qt::black);
      // drawRect() with a one-pixel pen reaches one pixel beyond the given width, hence -2: for
      // pixels 0 to 9 the black frame runs from 1 to 8.
      painter->drawRect(option->rect.adjusted(1, 1, -2, -2));
      painter->restore();
      return;
    default: QProxyStyle::drawPrimitive(element, option, painter, widget);
  }
}

// ---- Wood ----

WoodStyle::WoodStyle() : MotifStyle(true), light_(wood_texture(0)), dark_(wood_texture(1)) {}

// The Motif colours go in first and remain for roles not named here, such as Text and Shadow.
// Buttons use the dark grain, hence the white label; the disabled label is set after it, or the
// white would cover it.
void WoodStyle::polish(QPalette& palette) {
  MotifStyle::polish(palette);
  const QColor wood(0xd6, 0xaa, 0x6e);
  set_all_groups(palette, QPalette::Light, wood.lighter(140));
  set_all_groups(palette, QPalette::Midlight, wood.lighter(115));
  set_all_groups(palette, QPalette::Mid, wood.darker(130));
  set_all_groups(palette, QPalette::Dark, wood.darker(200));
  set_all_groups(palette, QPalette::Window, textured(wood, light_));
  set_all_groups(palette, QPalette::Button, textured(wood.darker(130), dark_));
  set_all_groups(palette, QPalette::Base, QColor(0xf4, 0xe6, 0xcc));
  set_all_groups(palette, QPalette::ButtonText, Qt::white);
  set_all_groups(palette, QPalette::Highlight, QColor(0x80, 0x40, 0x00));
  palette.setBrush(QPalette::Disabled, QPalette::ButtonText, wood.darker(110));
}

// The widget classes the described wood style treats specially when polishing: their
// backgrounds show the parent's texture (no own fill), buttons and combo boxes react to hover,
// tool tips get the light wood.
void WoodStyle::polish(QWidget* widget) {
  MotifStyle::polish(widget);
  // Qt's tooltip class is private, so it is recognised by name. It derives from QLabel, and
  // without the early return the label branch below would switch off its background fill.
  if (widget->inherits("QTipLabel")) {
    QPalette p = widget->palette();
    p.setBrush(QPalette::ToolTipBase, textured(QColor(0xd6, 0xaa, 0x6e), light_));
    p.setBrush(QPalette::Window, textured(QColor(0xd6, 0xaa, 0x6e), light_));
    widget->setPalette(p);
    return;
  }
  if (qobject_cast<QAbstractButton*>(widget) != nullptr || qobject_cast<QComboBox*>(widget)) {
    // Makes Qt repaint on entering and leaving, which drawPrimitive() needs to show its lighter
    // State_MouseOver look.
    widget->setAttribute(Qt::WA_Hover, true);
  }
  if (qobject_cast<QLabel*>(widget) != nullptr || qobject_cast<QLCDNumber*>(widget) != nullptr ||
      qobject_cast<QGroupBox*>(widget) != nullptr || qobject_cast<QSlider*>(widget) != nullptr ||
      qobject_cast<QTabWidget*>(widget) != nullptr || qobject_cast<QTabBar*>(widget) != nullptr) {
    widget->setAutoFillBackground(false);
  }
}

void WoodStyle::unpolish(QWidget* widget) {
  if (qobject_cast<QAbstractButton*>(widget) != nullptr || qobject_cast<QComboBox*>(widget)) {
    widget->setAttribute(Qt::WA_Hover, false);
  }
  MotifStyle::unpolish(widget);
}

void WoodStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                              QPainter* painter, const QWidget* widget) const {
  if (element == PE_PanelButtonCommand || element == PE_PanelButtonBevel) {
    const QPalette& pal = option->palette;
    painter->save();
    // Ties the grain to the button's own corner, so that the pattern does not depend on where the
    // rectangle lies.
    painter->setBrushOrigin(option->rect.topLeft());
    painter->fillRect(option->rect, pal.button());
    // The washes go over the texture and under the bevel: alpha 60 of 255 blends in about 24
    // percent black, 30 about 12 percent white, and both apply to a pressed button under the
    // pointer.
    if (is_sunken(option)) painter->fillRect(option->rect, QColor(0, 0, 0, 60));
    if (option->state & State_MouseOver) painter->fillRect(option->rect, QColor(255, 255, 255, 30));
    qDrawShadePanel(painter, option->rect, pal, is_sunken(option), 2, nullptr);
    painter->restore();
    return;
  }
  MotifStyle::drawPrimitive(element, option, painter, widget);
}

// ---- Metal ----

MetalStyle::MetalStyle()
    : QProxyStyle(windows_base()),
      stone_{stone_texture(0), stone_texture(1), stone_texture(2)},
      metal_(metal_picture()) {}

// Sets roles on the incoming palette directly, so those not named, such as Base and Text, stay as
// they came. The disabled greys have to follow the black set for all groups.
void MetalStyle::polish(QPalette& palette) {
  const QColor grey(0xc8, 0xc8, 0xc8);
  set_all_groups(palette, QPalette::Window, textured(grey, stone_[0]));
  set_all_groups(palette, QPalette::Button, textured(grey, stone_[2]));
  set_all_groups(palette, QPalette::Mid, textured(grey.darker(130), stone_[1]));
  set_all_groups(palette, QPalette::Light, Qt::white);
  set_all_groups(palette, QPalette::Dark, Qt::black);
  set_all_groups(palette, QPalette::WindowText, Qt::black);
  set_all_groups(palette, QPalette::ButtonText, Qt::black);
  set_all_groups(palette, QPalette::Highlight, QColor(0x40, 0x40, 0x60));
  set_all_groups(palette, QPalette::HighlightedText, Qt::white);
  palette.setBrush(QPalette::Disabled, QPalette::ButtonText, QColor(0x70, 0x70, 0x70));
  palette.setBrush(QPalette::Disabled, QPalette::WindowText, QColor(0x70, 0x70, 0x70));
}

void MetalStyle::polish(QWidget* widget) {
  QProxyStyle::polish(widget);
  if (qobject_cast<QMenuBar*>(widget) != nullptr || qobject_cast<QMenu*>(widget) != nullptr) {
    QFont f(QStringLiteral("times"), QApplication::font().pointSize(), QFont::Normal, true);
    f.setBold(true);
    widget->setFont(f);
  }
  if (qobject_cast<QPushButton*>(widget) != nullptr) widget->setAttribute(Qt::WA_Hover, true);
}

void MetalStyle::unpolish(QWidget* widget) {
  if (qobject_cast<QMenuBar*>(widget) != nullptr || qobject_cast<QMenu*>(widget) != nullptr) {
    // polish() kept no copy of the font it replaced, so the application font is put back.
    widget->setFont(QApplication::font());
  }
  if (qobject_cast<QPushButton*>(widget) != nullptr) widget->setAttribute(Qt::WA_Hover, false);
  QProxyStyle::unpolish(widget);
}

void MetalStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                               QPainter* painter, const QWidget* widget) const {
  if (element == PE_PanelButtonCommand) {
    const bool sunken = is_sunken(option);
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // The picture is stretched to the button whatever its size, hence the smooth scaling.
    painter->drawImage(option->rect, metal_);
    if (sunken) painter->fillRect(option->rect, QColor(0, 0, 0, 50));
    // A copy with fixed white and black gives the same hard edges on the metal even if the
    // widget's own palette differs.
    QPalette frame = option->palette;
    frame.setColor(QPalette::Light, Qt::white);
    frame.setColor(QPalette::Dark, Qt::black);
    qDrawShadePanel(painter, option->rect, frame, sunken, sunken ? 2 : 1, nullptr);
    painter->restore();
    return;
  }
  QProxyStyle::drawPrimitive(element, option, painter, widget);
}

}  // namespace latix::qt
