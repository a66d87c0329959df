#pragma once
// Drawing primitives for the food album: tableware and foods as simple
// shaded shapes. Every function draws around a centre point in scene
// pixels; sizes are in pixels. Random texture (crumbs, seeds, grain) comes
// from the generator given, so a picture is the same on every build.
#include <QColor>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <random>

namespace albumgen {

using Rng = std::mt19937;

// Tableware.
void plate(QPainter& p, QPointF c, qreal rx);                 // flat plate seen from above at an angle
void saucer(QPainter& p, QPointF c, qreal rx);                // small plate
void deepBowl(QPainter& p, QPointF c, qreal w, QColor food);  // bowl filled with food (porridge, soup)
void cup(QPainter& p, QPointF c, qreal w, QColor drink);      // cup on a saucer, with handle
void fork(QPainter& p, QPointF top, qreal length);            // vertical fork, for scale
void spoon(QPainter& p, QPointF top, qreal length);
void board(QPainter& p, QRectF r);                            // wooden cutting board

// Heaped foods on a plate: an elliptic mound with a texture.
enum class Texture { Pasta, Grain, Mash, Shreds, Berries, Fries };
void mound(QPainter& p, QPointF c, qreal rx, qreal ry, QColor base, Texture t, Rng& rng);

// Bakery.
void breadSlice(QPainter& p, QPointF c, qreal h, QColor crust, QColor crumb, Rng& rng);
void bun(QPainter& p, QPointF c, qreal w);
void ring(QPainter& p, QPointF c, qreal r, qreal thick, QColor colour);   // сушка, баранка
void cookie(QPainter& p, QPointF c, qreal r, QColor colour, Rng& rng);
void gingerbread(QPainter& p, QPointF c, qreal r);
void pancake(QPainter& p, QPointF c, qreal rx, qreal ry);
void pie(QPainter& p, QPointF c, qreal w);                                 // пирожок
void cakeSlice(QPainter& p, QPointF c, qreal w);

// Meat, fish, dairy.
void cheeseSlice(QPainter& p, QPointF c, qreal w, Rng& rng);
void sausageSlice(QPainter& p, QPointF c, qreal r, QColor meat, bool fatDots, Rng& rng);
void hamSlice(QPainter& p, QPointF c, qreal w);
void saloPiece(QPainter& p, QPointF c, qreal w);
void meatPiece(QPainter& p, QPointF c, qreal w, Rng& rng);
void cutlet(QPainter& p, QPointF c, qreal w, Rng& rng);
void chickenLeg(QPainter& p, QPointF c, qreal w);
void chickenFillet(QPainter& p, QPointF c, qreal w);
void fishSteak(QPainter& p, QPointF c, qreal w);
void herringPiece(QPainter& p, QPointF c, qreal w);

// Vegetables and fruit.
void potato(QPainter& p, QPointF c, qreal w, Rng& rng);
void beet(QPainter& p, QPointF c, qreal r);
void radish(QPainter& p, QPointF c, qreal r);
void carrot(QPainter& p, QPointF c, qreal length, qreal angleDeg);
void cucumber(QPainter& p, QPointF c, qreal length, qreal angleDeg, Rng& rng);
void cucumberSlice(QPainter& p, QPointF c, qreal r);
void tomato(QPainter& p, QPointF c, qreal r);
void tomatoWedge(QPainter& p, QPointF c, qreal r, qreal angleDeg);
void onion(QPainter& p, QPointF c, qreal r);
void greens(QPainter& p, QPointF c, qreal h);
void zucchiniPiece(QPainter& p, QPointF c, qreal r);
void apple(QPainter& p, QPointF c, qreal r);
void orange(QPainter& p, QPointF c, qreal r, QColor peel);

} // namespace albumgen
