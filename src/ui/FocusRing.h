#pragma once
#include <QColor>

class QWidget;

// The ring around the control that has the keyboard's focus, in every window
// that asks for it (markWindow). It is drawn outside the control, a pixel
// away from its edge, so it never lies on a filled button's fill; in the
// kit's ink, which stands out from the accent fill and from the light
// backgrounds alike. Focus given by a click shows no ring.
namespace FocusRing {

inline constexpr int kGap = 1;   // between the control's edge and the ring
inline constexpr int kWidth = 2; // the ring's stroke
inline constexpr int kOutset = kGap + kWidth;
QColor color();

// Starts following the focus (once per application; later calls do nothing).
void install();
// The ring shows in `window` and its controls.
void markWindow(QWidget *window);
// The corner radius of a control's outline, for the ring to follow (a
// negative one: a capsule); 8 when not set.
void setRadius(QWidget *control, qreal radius);
qreal radiusOf(const QWidget *control);

}
