/*
 * Draws food and tableware pictures onto a QPainter, each call placing one item around a centre
 * point and scaled by a width, radius or length. Most round shapes are ellipses squashed
 * vertically, to look like a table seen at a slant, and sit on a translucent black drop shadow
 * offset downwards. The public drawers wrap their work in save and restore, so pen, brush, clip
 * and transform come back as they were. Those that take an Rng draw from it in a fixed order, so
 * the same seed and the same sequence of calls give the same picture. Adding or removing a draw
 * anywhere shifts every later random shape.
 */
#include "Shapes.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

namespace albumgen {

namespace {

// Builds a new distribution on each call and takes one value in [lo, hi) from the engine. Every
// call advances rng, which is why the number of calls per shape matters to the shapes drawn after
// it.
qreal uniform(Rng& rng, qreal lo, qreal hi)
{
    return std::uniform_real_distribution<qreal>(lo, hi)(rng);
}

// A point inside the ellipse (rx, ry) around c, evenly spread.
QPointF inEllipse(Rng& rng, QPointF c, qreal rx, qreal ry)
{
    // The angle is uniform over the full turn.
    const qreal a = uniform(rng, 0, 2 * M_PI);
    // The square root spreads points evenly by area rather than crowding them at the centre. For
    // example, a draw of 0.25 gives d = 0.5, so a quarter of the points fall inside half the
    // radius, which is also a quarter of the area.
    const qreal d = std::sqrt(uniform(rng, 0, 1));
    // Uses two draws from rng per point.
    return {c.x() + std::cos(a) * rx * d, c.y() + std::sin(a) * ry * d};
}

// The focus moves up and left by 0.35r and 0.4r so the highlight sits on the upper left. With c =
// (100, 100) and r = 10, the gradient centre is (96.5, 96) and its radius 13. The colour runs
// lighter, then plain at 0.6, then darker at the rim.
QRadialGradient shaded(QPointF c, qreal r, QColor colour)
{
    QRadialGradient g(c + QPointF(-r * 0.35, -r * 0.4), r * 1.3);
    g.setColorAt(0, colour.lighter(135));
    g.setColorAt(0.6, colour);
    g.setColorAt(1, colour.darker(135));
    return g;
}

// Leaves the painter with no pen and a translucent brush, so callers set their own pen and brush
// after it.
void shadow(QPainter& p, QPointF c, qreal rx, qreal ry)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 28));
    // Same size as the object, shifted 6% of rx right and 25% of ry down, so only a sliver shows
    // below the object drawn over it.
    p.drawEllipse(c + QPointF(rx * 0.06, ry * 0.25), rx, ry);
}

// Places points at even angles, each at its radius scaled by a random factor in 1 ± jitter. With
// 14 points and jitter 0.08, radii range from 0.92 to 1.08 times rx and ry.
QPainterPath roundedBlob(QPointF c, qreal rx, qreal ry, Rng& rng, int points, qreal jitter)
{
    QPainterPath path;
    QList<QPointF> pts;
    for (int i = 0; i < points; ++i) {
        const qreal a = 2 * M_PI * i / points;
        const qreal k = 1 + uniform(rng, -jitter, jitter);
        pts.append({c.x() + std::cos(a) * rx * k, c.y() + std::sin(a) * ry * k});
    }
    // Smooth closed curve through the midpoints.
    auto mid = [](QPointF a, QPointF b) { return (a + b) / 2; };
    // Starting at the midpoint between the last and the first point lets the chain of quadratic
    // pieces close without a corner. Each point is a control point, and each piece ends at the
    // next midpoint.
    path.moveTo(mid(pts.last(), pts.first()));
    for (int i = 0; i < points; ++i)
        path.quadTo(pts[i], mid(pts[i], pts[(i + 1) % points]));
    // The modulo in the loop wraps the last piece back to the first point.
    path.closeSubpath();
    return path;
}

// A piece lying flat: its drop shadow, then the outline filled with a
// radial gradient of three stops (light at the focus) and edged.
void flatPiece(QPainter& p, const QPainterPath& path, QPointF focus, qreal radius, QColor light, qreal midStop,
               QColor mid, QColor dark, QColor edge)
{
    // The shadow is the outline itself, moved by (4, 6).
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 30));
    p.drawPath(path.translated(4, 6));
    // midStop places the middle colour between the light focus and the dark rim.
    QRadialGradient g(focus, radius);
    g.setColorAt(0, light);
    g.setColorAt(midStop, mid);
    g.setColorAt(1, dark);
    p.setPen(QPen(edge, 1.5));
    p.setBrush(g);
    p.drawPath(path);
}

} // namespace

// ---------------------------------------------------------------- tableware

void plate(QPainter& p, QPointF c, qreal rx)
{
    // A vertical radius of 0.55 of the horizontal gives the slanted look, which saucer matches.
    const qreal ry = rx * 0.55;
    p.save();
    shadow(p, c, rx, ry);
    p.setPen(QPen(QColor(170, 175, 185), 1.5));
    // Stays near white up to 85% of the radius, then turns grey-blue, which shades the outer rim.
    QRadialGradient rim(c, rx);
    rim.setColorAt(0, Qt::white);
    rim.setColorAt(0.85, QColor(245, 246, 250));
    rim.setColorAt(1, QColor(215, 220, 228));
    p.setBrush(rim);
    p.drawEllipse(c, rx, ry);
    p.setPen(QPen(QColor(200, 205, 215), 1.2));
    p.setBrush(QColor(250, 251, 253));
    // The inner well at 72% of both radii, drawn on top of the rim.
    p.drawEllipse(c, rx * 0.72, ry * 0.72);
    p.restore();
}

void saucer(QPainter& p, QPointF c, qreal rx)
{
    // Draws the full plate first. The blue ring below it has its own save and restore.
    plate(p, c, rx);
    p.save();
    p.setPen(QPen(QColor(120, 160, 200), 2));
    p.setBrush(Qt::NoBrush);
    // Uses the plate's 0.55 ratio, so the ring sits at 92% of the rim on both axes.
    p.drawEllipse(c, rx * 0.92, rx * 0.55 * 0.92);
    p.restore();
}

void deepBowl(QPainter& p, QPointF c, qreal w, QColor food)
{
    // For w = 100, rx is 50, ry is 17.5 and the body hangs 38 below the rim line.
    const qreal rx = w / 2, ry = rx * 0.35, depth = w * 0.38;
    p.save();
    // Centred at the bottom of the bowl and narrower than the rim.
    shadow(p, c + QPointF(0, depth), rx * 0.8, ry * 0.8);
    QPainterPath body;
    body.moveTo(c.x() - rx, c.y());
    // Control points at 1.1 times the depth make the body sag below the rim. Closing the path adds
    // a straight top edge that the rim ellipse later covers.
    body.cubicTo(c.x() - rx, c.y() + depth * 1.1, c.x() + rx, c.y() + depth * 1.1, c.x() + rx, c.y());
    body.closeSubpath();
    QLinearGradient g(c.x() - rx, 0, c.x() + rx, 0);
    g.setColorAt(0, QColor(215, 222, 232));
    g.setColorAt(0.4, Qt::white);
    g.setColorAt(1, QColor(200, 208, 220));
    p.setPen(QPen(QColor(160, 168, 180), 1.5));
    p.setBrush(g);
    p.drawPath(body);
    // Blue band below the rim.
    p.setPen(QPen(QColor(70, 110, 170), 3));
    QPainterPath band;
    // The band follows a flatter curve than the body and starts a little inside its sides, so it
    // stays on the porcelain.
    band.moveTo(c.x() - rx * 0.97, c.y() + depth * 0.18);
    band.cubicTo(c.x() - rx * 0.9, c.y() + depth * 0.5, c.x() + rx * 0.9, c.y() + depth * 0.5,
                 c.x() + rx * 0.97, c.y() + depth * 0.18);
    p.setBrush(Qt::NoBrush);
    p.drawPath(band);
    // Rim and food surface.
    p.setPen(QPen(QColor(160, 168, 180), 1.5));
    p.setBrush(QColor(248, 249, 252));
    // Drawn after the body so the oval mouth covers the body's straight top.
    p.drawEllipse(c, rx, ry);
    p.setPen(Qt::NoPen);
    p.setBrush(shaded(c, rx * 0.9, food));
    // The food surface is 2 px lower and smaller than the rim, so a strip of rim shows around it.
    p.drawEllipse(c + QPointF(0, 2), rx * 0.9, ry * 0.8);
    p.restore();
}

void cup(QPainter& p, QPointF c, qreal w, QColor drink)
{
    // The saucer comes first, before save, so the cup covers it. It is centred 0.55w below the cup
    // rim, and its rx of 0.85w is wider than the cup.
    saucer(p, c + QPointF(0, w * 0.55), w * 0.85);
    const qreal rx = w / 2, ry = rx * 0.32, h = w * 0.7;
    p.save();
    // Handle.
    p.setPen(QPen(QColor(150, 158, 170), w * 0.07));
    p.setBrush(Qt::NoBrush);
    // Arc angles are in sixteenths of a degree: from -90° through 180° gives the right half of an
    // oval, the handle's loop.
    p.drawArc(QRectF(c.x() + rx * 0.75, c.y() + h * 0.12, rx * 0.6, h * 0.55), -90 * 16, 180 * 16);
    p.setPen(QPen(Qt::white, w * 0.04));
    // The same arc again in thinner white, leaving a grey outline with a light core.
    p.drawArc(QRectF(c.x() + rx * 0.75, c.y() + h * 0.12, rx * 0.6, h * 0.55), -90 * 16, 180 * 16);
    // Body.
    QPainterPath body;
    body.moveTo(c.x() - rx, c.y());
    body.lineTo(c.x() - rx * 0.78, c.y() + h);
    // The lower corners lie at 78% of the rim width, and the quadratic control below them rounds
    // the base.
    body.quadTo(c.x(), c.y() + h + ry * 0.8, c.x() + rx * 0.78, c.y() + h);
    body.lineTo(c.x() + rx, c.y());
    body.closeSubpath();
    QLinearGradient g(c.x() - rx, 0, c.x() + rx, 0);
    g.setColorAt(0, QColor(210, 218, 230));
    g.setColorAt(0.35, Qt::white);
    g.setColorAt(1, QColor(190, 198, 212));
    p.setPen(QPen(QColor(150, 158, 170), 1.5));
    p.setBrush(g);
    p.drawPath(body);
    p.setBrush(QColor(245, 246, 250));
    // The mouth oval uses the body's grey pen and covers the body's top edge.
    p.drawEllipse(c, rx, ry);
    p.setPen(Qt::NoPen);
    p.setBrush(shaded(c, rx, drink));
    // Lowered by 12% of ry and shrunk so the drink sits inside the rim.
    p.drawEllipse(c + QPointF(0, ry * 0.12), rx * 0.9, ry * 0.78);
    // Steam.
    p.setPen(QPen(QColor(160, 160, 170, 120), 3, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Three strands at -0.4, 0 and +0.4 of rx. Each rises from just above the rim to 3.8 ry,
    // swaying 10 px each way.
    for (int i = -1; i <= 1; ++i) {
        QPainterPath s;
        const qreal x = c.x() + i * rx * 0.4;
        s.moveTo(x, c.y() - ry * 1.3);
        s.cubicTo(x - 10, c.y() - ry * 2.2, x + 10, c.y() - ry * 2.8, x, c.y() - ry * 3.8);
        p.drawPath(s);
    }
    p.restore();
}

void fork(QPainter& p, QPointF top, qreal length)
{
    p.save();
    p.setPen(QPen(QColor(120, 126, 136), 1));
    QLinearGradient g(top.x() - 8, 0, top.x() + 8, 0);
    g.setColorAt(0, QColor(170, 176, 186));
    g.setColorAt(0.5, QColor(235, 238, 242));
    g.setColorAt(1, QColor(150, 156, 166));
    p.setBrush(g);
    // The head takes 30% of the length, and the width is 9% of it.
    const qreal headH = length * 0.3, w = length * 0.09;
    for (int i = 0; i < 4; ++i) {
        // The four tines are spread evenly, w/3 apart, across the width w, each 3 px wide.
        const qreal x = top.x() - w / 2 + i * w / 3;
        p.drawRoundedRect(QRectF(x - 1.5, top.y(), 3, headH * 0.6), 1.5, 1.5);
    }
    QPainterPath neck;
    neck.moveTo(top.x() - w / 2 - 1.5, top.y() + headH * 0.55);
    // The neck is a curved shape that joins the tine roots, overlapping them from 55% of the head
    // height.
    neck.quadTo(top.x(), top.y() + headH * 1.15, top.x() + w / 2 + 1.5, top.y() + headH * 0.55);
    neck.closeSubpath();
    p.drawPath(neck);
    // The handle starts inside the neck at 80% of the head and ends exactly at length below top.
    p.drawRoundedRect(QRectF(top.x() - w * 0.18, top.y() + headH * 0.8, w * 0.36, length - headH * 0.8), w * 0.18, w * 0.18);
    p.restore();
}

void spoon(QPainter& p, QPointF top, qreal length)
{
    p.save();
    p.setPen(QPen(QColor(120, 126, 136), 1));
    QLinearGradient g(top.x() - 10, 0, top.x() + 10, 0);
    g.setColorAt(0, QColor(170, 176, 186));
    g.setColorAt(0.5, QColor(235, 238, 242));
    g.setColorAt(1, QColor(150, 156, 166));
    p.setBrush(g);
    // The bowl is 30% of the length and the width 12%.
    const qreal bowlH = length * 0.3, w = length * 0.12;
    p.drawEllipse(QRectF(top.x() - w / 2, top.y(), w, bowlH));
    // The handle overlaps the bowl by starting at 90% of its height, so the whole spoon still
    // spans length.
    p.drawRoundedRect(QRectF(top.x() - w * 0.14, top.y() + bowlH * 0.9, w * 0.28, length - bowlH * 0.9), w * 0.14, w * 0.14);
    p.restore();
}

void board(QPainter& p, QRectF r)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 30));
    // Shadow offset by (4, 6), with the same 18 px corners as the board.
    p.drawRoundedRect(r.translated(4, 6), 18, 18);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(222, 184, 135));
    g.setColorAt(1, QColor(196, 152, 100));
    p.setPen(QPen(QColor(150, 110, 70), 2));
    p.setBrush(g);
    p.drawRoundedRect(r, 18, 18);
    p.setPen(QPen(QColor(180, 135, 90, 120), 1.2));
    // Six grain lines at sevenths of the height, inset 20 px from each side. Their right ends drop
    // or rise 3 px alternately.
    for (int i = 1; i < 7; ++i) {
        const qreal y = r.top() + r.height() * i / 7.0;
        p.drawLine(QPointF(r.left() + 20, y), QPointF(r.right() - 20, y + (i % 2 ? 3 : -3)));
    }
    p.restore();
}

// ------------------------------------------------------------ heaped foods

void mound(QPainter& p, QPointF c, qreal rx, qreal ry, QColor base, Texture t, Rng& rng)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 25));
    // A separate, lower shadow instead of shadow(), flattened to 0.9 ry.
    p.drawEllipse(c + QPointF(0, ry * 0.25), rx, ry * 0.9);
    // 14 points with 8% jitter take 14 draws from rng before any texture is drawn.
    QPainterPath body = roundedBlob(c, rx, ry, rng, 14, 0.08);
    p.setBrush(shaded(c, std::max(rx, ry), base));
    p.drawPath(body);
    // The clip keeps every texture mark inside the heap outline.
    p.setClipPath(body);
    // The mark count grows with the area. For rx = 60 and ry = 36, n is 120, giving 40 pasta
    // pieces, 240 grains, 120 shreds, 60 berries or 60 fries. Mash ignores n.
    const int n = static_cast<int>(rx * ry / 18);
    switch (t) {
    case Texture::Pasta:
        for (int i = 0; i < n / 3; ++i) {
            const QPointF a = inEllipse(rng, c, rx, ry);
            // In degrees, because rotate takes degrees.
            const qreal ang = uniform(rng, 0, 180);
            p.save();
            p.translate(a);
            p.rotate(ang);
            p.setPen(QPen(base.darker(125), 1.2));
            p.setBrush(base.lighter(115));
            // A 22 by 7 tube drawn around the rotated origin, so it turns about its own centre.
            p.drawRoundedRect(QRectF(-11, -3.5, 22, 7), 3.5, 3.5);
            p.restore();
        }
        break;
    case Texture::Grain:
        for (int i = 0; i < n * 2; ++i) {
            const QPointF a = inEllipse(rng, c, rx, ry);
            // Grains are lighter or darker at even odds, and each grain uses three draws.
            p.setBrush(uniform(rng, 0, 1) < 0.5 ? base.lighter(118) : base.darker(115));
            p.drawEllipse(a, 2.6, 1.9);
        }
        break;
    case Texture::Mash:
        p.setPen(QPen(base.darker(110), 2));
        p.setBrush(Qt::NoBrush);
        for (int i = 0; i < 6; ++i) {
            // Six concentric arcs with k from 0.25 to 0.90. Each spans 200° from a random start,
            // like swirls.
            const qreal k = 0.25 + i * 0.13;
            p.drawArc(QRectF(c.x() - rx * k, c.y() - ry * k, 2 * rx * k, 2 * ry * k),
                      static_cast<int>(uniform(rng, 0, 360)) * 16, 200 * 16);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 230, 120, 200));
        // A fixed butter pat, up and left of the centre.
        p.drawEllipse(c + QPointF(-rx * 0.1, -ry * 0.15), rx * 0.16, ry * 0.12);
        break;
    case Texture::Shreds:
        for (int i = 0; i < n; ++i) {
            const QPointF a = inEllipse(rng, c, rx, ry);
            // In radians here, because the angle feeds cos and sin directly.
            const qreal ang = uniform(rng, 0, 2 * M_PI);
            // About 15% of shreds are orange, the rest the base colour lightened by 95% to 130%.
            const QColor col = uniform(rng, 0, 1) < 0.15 ? QColor(240, 140, 40) : base.lighter(static_cast<int>(uniform(rng, 95, 130)));
            p.setPen(QPen(col, 2.2, Qt::SolidLine, Qt::RoundCap));
            // Drawn 12 px across but only 5 px down, following the flattened view.
            p.drawLine(a, a + QPointF(std::cos(ang) * 12, std::sin(ang) * 5));
        }
        break;
    case Texture::Berries:
        for (int i = 0; i < n / 2; ++i) {
            const QPointF a = inEllipse(rng, c, rx * 0.95, ry * 0.95);
            // Truncating a draw in [0, 3) gives 0, 1 or 2, one of three berry colours.
            const int kind = static_cast<int>(uniform(rng, 0, 3));
            const QColor col = kind == 0 ? QColor(40, 30, 70) : kind == 1 ? QColor(200, 20, 40) : QColor(60, 70, 150);
            const qreal r = uniform(rng, 5, 8);
            p.setBrush(shaded(a, r, col));
            p.drawEllipse(a, r, r);
            p.setBrush(QColor(255, 255, 255, 150));
            // The white glint sits up and left, as in shaded().
            p.drawEllipse(a + QPointF(-r * 0.35, -r * 0.35), r * 0.25, r * 0.25);
        }
        break;
    case Texture::Fries:
        for (int i = 0; i < n / 2; ++i) {
            const QPointF a = inEllipse(rng, c, rx, ry);
            p.save();
            p.translate(a);
            // Each fry takes four draws: two for position and one for the angle here.
            p.rotate(uniform(rng, 0, 180));
            p.setPen(QPen(QColor(170, 110, 30), 1));
            p.setBrush(QColor(235, 185, 80));
            p.drawRoundedRect(QRectF(-16, -4, 32, 8), 2, 2);
            p.restore();
        }
        break;
    }
    p.restore();
}

// ------------------------------------------------------------------ bakery

void breadSlice(QPainter& p, QPointF c, qreal h, QColor crust, QColor crumb, Rng& rng)
{
    // The slice is 0.9 times as wide as it is tall.
    const qreal w = h * 0.9;
    QPainterPath path;
    const qreal l = c.x() - w / 2, r = c.x() + w / 2, top = c.y() - h / 2, bottom = c.y() + h / 2;
    path.moveTo(l, bottom);
    path.lineTo(l, top + h * 0.35);
    // Two cubics form the domed top. They bulge past both sides by 12% of the width and meet in a
    // small dip at the centre.
    path.cubicTo(l - w * 0.12, top - h * 0.02, c.x() - w * 0.1, top - h * 0.08, c.x(), top + h * 0.08);
    path.cubicTo(c.x() + w * 0.1, top - h * 0.08, r + w * 0.12, top - h * 0.02, r, top + h * 0.35);
    path.lineTo(r, bottom);
    path.closeSubpath();
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 30));
    p.drawPath(path.translated(4, 5));
    // The crust is the outline pen, 6% of h wide with round joins, not a separate shape.
    p.setPen(QPen(crust, h * 0.06, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(crumb);
    p.drawPath(path);
    // The clip keeps the crumb specks inside the slice.
    p.setClipPath(path);
    p.setPen(Qt::NoPen);
    // The number of specks grows with the area. At h = 100, w is 90 and the slice gets 150 specks,
    // each taking four draws.
    for (int i = 0; i < static_cast<int>(w * h / 60); ++i) {
        const QPointF a(uniform(rng, l, r), uniform(rng, top, bottom));
        p.setBrush(uniform(rng, 0, 1) < 0.5 ? crumb.darker(112) : crumb.lighter(108));
        const qreal s = uniform(rng, 1.2, 3);
        p.drawEllipse(a, s, s * 0.7);
    }
    p.restore();
}

void bun(QPainter& p, QPointF c, qreal w)
{
    // The height is 0.6 of the width.
    const qreal h = w * 0.6;
    p.save();
    shadow(p, c + QPointF(0, h * 0.3), w * 0.5, h * 0.22);
    QPainterPath dome;
    dome.moveTo(c.x() - w / 2, c.y() + h * 0.3);
    // The dome rises to 0.75h above the centre line from base corners at 0.3h below it.
    dome.cubicTo(c.x() - w / 2, c.y() - h * 0.75, c.x() + w / 2, c.y() - h * 0.75, c.x() + w / 2, c.y() + h * 0.3);
    // A shallow quadratic back to the start closes the base with a slight downward bulge.
    dome.quadTo(c.x(), c.y() + h * 0.45, c.x() - w / 2, c.y() + h * 0.3);
    QRadialGradient g(c + QPointF(-w * 0.12, -h * 0.3), w * 0.7);
    g.setColorAt(0, QColor(245, 190, 110));
    g.setColorAt(0.6, QColor(205, 130, 50));
    g.setColorAt(1, QColor(150, 85, 30));
    p.setPen(QPen(QColor(130, 75, 25), 1.5));
    p.setBrush(g);
    p.drawPath(dome);
    // Sugar on top.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 220));
    // 24 sugar grains in two arcs of 12. The angle for i mod 12 runs from 0.15π to 0.85π, the
    // first 12 at 0.3 of the size and the rest at 0.18.
    for (int i = 0; i < 24; ++i) {
        const qreal a = M_PI * (0.15 + 0.7 * (i % 12) / 11.0);
        const qreal k = i < 12 ? 0.3 : 0.18;
        p.drawEllipse(QPointF(c.x() - std::cos(a) * w * k, c.y() - h * 0.2 - std::sin(a) * h * k), 2, 2);
    }
    p.restore();
}

void ring(QPainter& p, QPointF c, qreal r, qreal thick, QColor colour)
{
    p.save();
    shadow(p, c, r, r * 0.6);
    QPainterPath path;
    // The outer oval is 0.62 as tall as wide and the inner one 0.5. The odd-even rule leaves the
    // inner oval unfilled, making the hole.
    path.addEllipse(c, r, r * 0.62);
    path.addEllipse(c, r - thick, (r - thick) * 0.5);
    path.setFillRule(Qt::OddEvenFill);
    QRadialGradient g(c + QPointF(-r * 0.3, -r * 0.4), r * 1.4);
    g.setColorAt(0, colour.lighter(140));
    g.setColorAt(0.55, colour);
    g.setColorAt(1, colour.darker(150));
    p.setPen(QPen(colour.darker(160), 1.2));
    p.setBrush(g);
    p.drawPath(path);
    p.setPen(QPen(QColor(255, 255, 255, 120), 2));
    p.setBrush(Qt::NoBrush);
    // A white highlight from 40° to 140°, over the upper part of the ring.
    p.drawArc(QRectF(c.x() - r * 0.8, c.y() - r * 0.55, r * 1.6, r * 1.0), 40 * 16, 100 * 16);
    p.restore();
}

void cookie(QPainter& p, QPointF c, qreal r, QColor colour, Rng& rng)
{
    p.save();
    shadow(p, c, r, r * 0.6);
    p.setPen(QPen(colour.darker(140), 1.5));
    p.setBrush(shaded(c, r, colour));
    p.drawEllipse(c, r, r * 0.62);
    p.setPen(Qt::NoPen);
    p.setBrush(colour.darker(130));
    for (int i = 0; i < 7; ++i)
        p.drawEllipse(inEllipse(rng, c, r * 0.7, r * 0.42), 1.8, 1.4);
    p.restore();
}

void gingerbread(QPainter& p, QPointF c, qreal r)
{
    p.save();
    shadow(p, c, r, r * 0.6);
    QRadialGradient g(c + QPointF(-r * 0.3, -r * 0.3), r * 1.3);
    g.setColorAt(0, QColor(190, 120, 60));
    g.setColorAt(1, QColor(120, 65, 25));
    p.setPen(QPen(QColor(100, 55, 20), 1.5));
    p.setBrush(g);
    p.drawEllipse(c, r, r * 0.68);
    // Glaze pattern.
    p.setPen(QPen(QColor(255, 250, 240, 220), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // The glaze is a ring at 62% and six dots at 60° steps on a smaller oval, drawn with the
    // round-capped pen.
    p.drawEllipse(c, r * 0.62, r * 0.4);
    for (int i = 0; i < 6; ++i) {
        const qreal a = i * M_PI / 3;
        p.drawPoint(c + QPointF(std::cos(a) * r * 0.3, std::sin(a) * r * 0.2));
    }
    p.restore();
}

void pancake(QPainter& p, QPointF c, qreal rx, qreal ry)
{
    p.save();
    QRadialGradient g(c, rx);
    g.setColorAt(0, QColor(245, 205, 120));
    g.setColorAt(0.7, QColor(232, 180, 90));
    g.setColorAt(1, QColor(190, 125, 50));
    p.setPen(QPen(QColor(170, 110, 45), 1.5));
    p.setBrush(g);
    p.drawEllipse(c, rx, ry);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(190, 120, 50, 110));
    for (int i = 0; i < 9; ++i) {
        // Nine browned spots at 40° steps, turned by 0.4 rad, on an oval half the size.
        const qreal a = i * 2 * M_PI / 9 + 0.4;
        p.drawEllipse(c + QPointF(std::cos(a) * rx * 0.5, std::sin(a) * ry * 0.5), rx * 0.08, ry * 0.07);
    }
    p.restore();
}

void pie(QPainter& p, QPointF c, qreal w)
{
    // The pie is 0.34 as tall as it is wide.
    const qreal h = w * 0.34;
    p.save();
    shadow(p, c + QPointF(0, h * 0.3), w * 0.48, h * 0.35);
    QPainterPath path;
    path.moveTo(c.x() - w / 2, c.y() + h * 0.3);
    // The dome rises 0.9h above the centre, and a shallow curve under it closes the base.
    path.cubicTo(c.x() - w * 0.45, c.y() - h * 0.9, c.x() + w * 0.45, c.y() - h * 0.9, c.x() + w / 2, c.y() + h * 0.3);
    path.quadTo(c.x(), c.y() + h * 0.65, c.x() - w / 2, c.y() + h * 0.3);
    QRadialGradient g(c + QPointF(-w * 0.1, -h * 0.3), w * 0.6);
    g.setColorAt(0, QColor(240, 175, 85));
    g.setColorAt(1, QColor(170, 95, 30));
    p.setPen(QPen(QColor(140, 80, 25), 1.5));
    p.setBrush(g);
    p.drawPath(path);
    // Seam.
    p.setPen(QPen(QColor(150, 85, 25), 2));
    p.setBrush(Qt::NoBrush);
    QPainterPath seam;
    seam.moveTo(c.x() - w * 0.42, c.y() + h * 0.1);
    seam.cubicTo(c.x() - w * 0.3, c.y() - h * 0.55, c.x() + w * 0.3, c.y() - h * 0.55, c.x() + w * 0.42, c.y() + h * 0.1);
    p.drawPath(seam);
    // Pinched edge along the seam.
    p.setPen(QPen(QColor(130, 70, 20), 2, Qt::SolidLine, Qt::RoundCap));
    // 13 pinch marks at 1/14 to 13/14 of the seam's length, each a short diagonal through the
    // point found there.
    for (int i = 1; i < 14; ++i) {
        const QPointF a = seam.pointAtPercent(i / 14.0);
        p.drawLine(a + QPointF(-3, -4), a + QPointF(3, 4));
    }
    p.restore();
}

void cakeSlice(QPainter& p, QPointF c, qreal w)
{
    const qreal h = w * 0.55;
    p.save();
    shadow(p, c + QPointF(0, h * 0.4), w * 0.55, h * 0.3);
    // A wedge seen from the side: front face with layers, top in cream.
    const QPointF tip(c.x() - w / 2, c.y() + h * 0.25);
    const QPointF backTop(c.x() + w / 2, c.y() - h * 0.45);
    QPainterPath front;
    front.moveTo(tip);
    front.lineTo(c.x() + w / 2, c.y() + h * 0.25);
    // Both top corners come out at 0.45h above the centre, so the front face is a w by 0.7h
    // rectangle.
    front.lineTo(c.x() + w / 2, c.y() + h * 0.55 - h);
    front.lineTo(c.x() - w / 2, c.y() + h * 0.25 - h * 0.7);
    front.closeSubpath();
    // The band edges are fractions of the 0.7h face. The five bands alternate chocolate and cream
    // from the bottom.
    const qreal layers[] = {0.0, 0.22, 0.4, 0.6, 0.78, 1.0};
    const QColor fills[] = {QColor(120, 70, 40), QColor(255, 240, 220), QColor(120, 70, 40), QColor(255, 240, 220), QColor(120, 70, 40)};
    for (int i = 0; i < 5; ++i) {
        QPainterPath band;
        const qreal a = layers[i], b = layers[i + 1];
        const qreal ltop = tip.y() - h * 0.7 * b, lbot = tip.y() - h * 0.7 * a;
        // rtop and rbot reduce to the same values as ltop and lbot, so each band is a flat strip
        // across the face.
        const qreal rtop = c.y() + h * 0.25 - h * 0.7 * b - h * 0.0, rbot = c.y() + h * 0.25 - h * 0.7 * a;
        band.moveTo(tip.x(), lbot);
        band.lineTo(c.x() + w / 2, rbot);
        band.lineTo(c.x() + w / 2, rtop);
        band.lineTo(tip.x(), ltop);
        band.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(fills[i]);
        p.drawPath(band);
    }
    p.setPen(QPen(QColor(90, 50, 30), 1.5));
    p.setBrush(Qt::NoBrush);
    // The outline is drawn after the bands so it sits on top of them.
    p.drawPath(front);
    // Cream top and a cherry.
    QPainterPath top;
    const qreal y0 = tip.y() - h * 0.7;
    top.moveTo(tip.x(), y0);
    top.lineTo(c.x() + w / 2, y0);
    // The cream top is a triangle from the face's top edge back to a point 0.25h higher near the
    // right.
    top.lineTo(backTop.x() - w * 0.05, y0 - h * 0.25);
    top.closeSubpath();
    p.setBrush(QColor(255, 248, 240));
    p.setPen(QPen(QColor(220, 200, 190), 1.2));
    p.drawPath(top);
    p.setPen(Qt::NoPen);
    p.setBrush(shaded(QPointF(c.x() + w * 0.25, y0 - h * 0.18), 9, QColor(200, 20, 40)));
    // The cherry has a fixed 9 px radius, not scaled with w.
    p.drawEllipse(QPointF(c.x() + w * 0.25, y0 - h * 0.2), 9, 9);
    p.restore();
}

// -------------------------------------------------------- meat, fish, dairy

void cheeseSlice(QPainter& p, QPointF c, qreal w, Rng& rng)
{
    // The height is 0.62 of the width.
    const qreal h = w * 0.62;
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 28));
    p.drawRoundedRect(QRectF(c.x() - w / 2 + 4, c.y() - h / 2 + 6, w, h), 4, 4);
    QLinearGradient g(c.x() - w / 2, c.y() - h / 2, c.x() + w / 2, c.y() + h / 2);
    g.setColorAt(0, QColor(255, 225, 110));
    g.setColorAt(1, QColor(240, 190, 60));
    p.setPen(QPen(QColor(205, 150, 40), 1.5));
    p.setBrush(g);
    const QRectF r(c.x() - w / 2, c.y() - h / 2, w, h);
    p.drawRoundedRect(r, 4, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(225, 170, 50));
    for (int i = 0; i < 6; ++i) {
        // Six holes take three draws each. The centre stays at least s from each edge, so the
        // holes fit inside the slice.
        const qreal s = uniform(rng, w * 0.04, w * 0.08);
        p.drawEllipse(QPointF(uniform(rng, r.left() + s, r.right() - s), uniform(rng, r.top() + s, r.bottom() - s)), s, s * 0.8);
    }
    p.restore();
}

void sausageSlice(QPainter& p, QPointF c, qreal r, QColor meat, bool fatDots, Rng& rng)
{
    p.save();
    shadow(p, c, r, r * 0.62);
    // The casing is the outline pen, 8% of r wide, in a much darker meat colour.
    p.setPen(QPen(meat.darker(170), r * 0.08));
    p.setBrush(shaded(c, r, meat));
    p.drawEllipse(c, r, r * 0.62);
    // The dots take 24 draws only when fatDots is set, so this flag changes what later random
    // shapes look like.
    if (fatDots) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 240, 235));
        for (int i = 0; i < 12; ++i) {
            const QPointF a = inEllipse(rng, c, r * 0.75, r * 0.45);
            p.drawEllipse(a, r * 0.07, r * 0.05);
        }
    }
    p.restore();
}

void hamSlice(QPainter& p, QPointF c, qreal w)
{
    const qreal h = w * 0.55;
    p.save();
    shadow(p, c, w * 0.5, h * 0.5);
    QPainterPath path;
    path.addEllipse(c, w / 2, h / 2);
    // A wide pale pen, 6% of w, draws the fat rim around the pink meat.
    p.setPen(QPen(QColor(250, 235, 230), w * 0.06));
    p.setBrush(shaded(c, w / 2, QColor(225, 120, 120)));
    p.drawPath(path);
    p.setPen(QPen(QColor(245, 190, 185), 2));
    p.setBrush(Qt::NoBrush);
    // The arc from 20° to 160° marks the muscle line on the upper half.
    p.drawArc(QRectF(c.x() - w * 0.3, c.y() - h * 0.25, w * 0.6, h * 0.5), 20 * 16, 140 * 16);
    p.restore();
}

void saloPiece(QPainter& p, QPointF c, qreal w)
{
    const qreal h = w * 0.45;
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 30));
    p.drawRoundedRect(QRectF(c.x() - w / 2 + 4, c.y() - h / 2 + 6, w, h), 5, 5);
    const QRectF r(c.x() - w / 2, c.y() - h / 2, w, h);
    // Rind, fat and a meat layer.
    p.setBrush(QColor(170, 110, 60));
    // The rind strip is the top 18%. The fat starts at 16% and covers its lower edge.
    p.drawRoundedRect(QRectF(r.left(), r.top(), w, h * 0.18), 4, 4);
    p.setBrush(QColor(252, 246, 238));
    p.drawRect(QRectF(r.left(), r.top() + h * 0.16, w, h * 0.84));
    p.setBrush(QColor(225, 140, 140));
    // The meat stripe runs from 55% to 69% of the height, inside the fat.
    p.drawRect(QRectF(r.left(), r.top() + h * 0.55, w, h * 0.14));
    p.setPen(QPen(QColor(200, 180, 170), 1.2));
    p.setBrush(Qt::NoBrush);
    // The border is drawn last so it outlines all three layers.
    p.drawRoundedRect(r, 4, 4);
    p.restore();
}

void meatPiece(QPainter& p, QPointF c, qreal w, Rng& rng)
{
    p.save();
    // 9 points with 12% jitter make a lumpier outline than cutlet's 12 points at 5%.
    QPainterPath path = roundedBlob(c, w / 2, w * 0.3, rng, 9, 0.12);
    flatPiece(p, path, c + QPointF(-w * 0.15, -w * 0.1), w * 0.6, QColor(170, 95, 60), 0.7,
              QColor(130, 65, 40), QColor(90, 40, 25), QColor(80, 35, 20));
    // Clipped so the nine slanted fibre lines end at the outline.
    p.setClipPath(path);
    p.setPen(QPen(QColor(90, 45, 25, 160), 2));
    for (int i = -4; i <= 4; ++i)
        p.drawLine(QPointF(c.x() + i * w * 0.1 - w * 0.15, c.y() - w * 0.3), QPointF(c.x() + i * w * 0.1 + w * 0.15, c.y() + w * 0.3));
    p.restore();
}

void cutlet(QPainter& p, QPointF c, qreal w, Rng& rng)
{
    p.save();
    QPainterPath path = roundedBlob(c, w / 2, w * 0.3, rng, 12, 0.05);
    flatPiece(p, path, c + QPointF(-w * 0.1, -w * 0.1), w * 0.6, QColor(180, 110, 55), 0.7,
              QColor(140, 80, 35), QColor(95, 50, 20), QColor(85, 45, 20));
    p.setClipPath(path);
    p.setPen(Qt::NoPen);
    // 70 crumbs, each taking three draws: one for the colour and two for the position.
    for (int i = 0; i < 70; ++i) {
        p.setBrush(uniform(rng, 0, 1) < 0.5 ? QColor(200, 140, 80) : QColor(110, 60, 25));
        p.drawEllipse(inEllipse(rng, c, w / 2, w * 0.3), 1.8, 1.5);
    }
    p.restore();
}

void chickenLeg(QPainter& p, QPointF c, qreal w)
{
    p.save();
    shadow(p, c + QPointF(-w * 0.1, 0), w * 0.45, w * 0.22);
    // Bone.
    p.setPen(QPen(QColor(200, 190, 170), 1.5));
    p.setBrush(QColor(250, 245, 230));
    // The bone shaft runs right from 0.1w, with two knobs at its far end.
    p.drawRoundedRect(QRectF(c.x() + w * 0.1, c.y() - w * 0.05, w * 0.38, w * 0.1), w * 0.05, w * 0.05);
    p.drawEllipse(QPointF(c.x() + w * 0.5, c.y() - w * 0.05), w * 0.055, w * 0.055);
    p.drawEllipse(QPointF(c.x() + w * 0.5, c.y() + w * 0.05), w * 0.055, w * 0.055);
    // Meat.
    QPainterPath path;
    // The meat is drawn after the bone, so it covers the shaft's inner end.
    path.moveTo(c.x() + w * 0.15, c.y() - w * 0.06);
    path.cubicTo(c.x() - w * 0.1, c.y() - w * 0.32, c.x() - w * 0.55, c.y() - w * 0.25, c.x() - w * 0.5, c.y());
    path.cubicTo(c.x() - w * 0.55, c.y() + w * 0.25, c.x() - w * 0.1, c.y() + w * 0.32, c.x() + w * 0.15, c.y() + w * 0.06);
    path.closeSubpath();
    QRadialGradient g(c + QPointF(-w * 0.25, -w * 0.1), w * 0.4);
    g.setColorAt(0, QColor(235, 170, 80));
    g.setColorAt(0.7, QColor(200, 120, 40));
    g.setColorAt(1, QColor(150, 80, 25));
    p.setPen(QPen(QColor(140, 75, 25), 1.5));
    p.setBrush(g);
    p.drawPath(path);
    p.restore();
}

void chickenFillet(QPainter& p, QPointF c, qreal w)
{
    p.save();
    QPainterPath path;
    path.moveTo(c.x() - w / 2, c.y());
    path.cubicTo(c.x() - w * 0.4, c.y() - w * 0.3, c.x() + w * 0.3, c.y() - w * 0.25, c.x() + w / 2, c.y() - w * 0.02);
    path.cubicTo(c.x() + w * 0.35, c.y() + w * 0.18, c.x() - w * 0.3, c.y() + w * 0.25, c.x() - w / 2, c.y());
    flatPiece(p, path, c + QPointF(-w * 0.1, -w * 0.1), w * 0.55, QColor(255, 235, 210), 0.8,
              QColor(235, 200, 165), QColor(200, 160, 120), QColor(190, 150, 110));
    p.setPen(QPen(QColor(160, 110, 60, 170), 4, Qt::SolidLine, Qt::RoundCap));
    // Five round-capped brown dashes, 0.13w apart and slanted, as grill marks.
    for (int i = -2; i <= 2; ++i)
        p.drawLine(QPointF(c.x() + i * w * 0.13 - w * 0.05, c.y() - w * 0.1), QPointF(c.x() + i * w * 0.13 + w * 0.05, c.y() + w * 0.1));
    p.restore();
}

void fishSteak(QPainter& p, QPointF c, qreal w)
{
    p.save();
    QPainterPath path;
    path.moveTo(c.x() - w / 2, c.y() - w * 0.05);
    path.cubicTo(c.x() - w * 0.45, c.y() - w * 0.32, c.x() + w * 0.4, c.y() - w * 0.32, c.x() + w / 2, c.y() - w * 0.02);
    path.cubicTo(c.x() + w * 0.42, c.y() + w * 0.3, c.x() - w * 0.4, c.y() + w * 0.28, c.x() - w / 2, c.y() - w * 0.05);
    flatPiece(p, path, c + QPointF(-w * 0.1, -w * 0.1), w * 0.55, QColor(250, 225, 170), 0.75,
              QColor(225, 170, 90), QColor(170, 110, 40), QColor(150, 95, 35));
    p.setPen(QPen(QColor(200, 140, 70), 1.5));
    p.setBrush(Qt::NoBrush);
    // Three nested arcs of 300° starting at 30°, growing by 0.12w and 0.07w per ring.
    for (int i = 1; i <= 3; ++i)
        p.drawArc(QRectF(c.x() - w * 0.12 * i, c.y() - w * 0.07 * i, w * 0.24 * i, w * 0.14 * i), 30 * 16, 300 * 16);
    // A lemon slice.
    p.setPen(QPen(QColor(220, 190, 20), 2));
    p.setBrush(QColor(255, 245, 140));
    // The lemon slice sits on the upper right of the steak.
    p.drawEllipse(c + QPointF(w * 0.3, -w * 0.12), w * 0.1, w * 0.07);
    p.restore();
}

void herringPiece(QPainter& p, QPointF c, qreal w)
{
    const qreal h = w * 0.5;
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 30));
    p.drawRoundedRect(QRectF(c.x() - w / 2 + 3, c.y() - h / 2 + 5, w, h), 6, 6);
    const QRectF r(c.x() - w / 2, c.y() - h / 2, w, h);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(70, 85, 105));
    // The stops at 0.35 and 0.4 make a sharp change from grey skin to pink flesh.
    g.setColorAt(0.35, QColor(175, 185, 200));
    g.setColorAt(0.4, QColor(235, 205, 190));
    g.setColorAt(1, QColor(215, 170, 150));
    p.setPen(QPen(QColor(70, 80, 95), 1.2));
    p.setBrush(g);
    p.drawRoundedRect(r, 6, 6);
    p.setPen(QPen(QColor(190, 140, 120), 1));
    for (int i = 1; i < 4; ++i)
        p.drawLine(QPointF(r.left() + w * i / 4, r.top() + h * 0.45), QPointF(r.left() + w * i / 4 - 4, r.bottom() - 3));
    p.restore();
}

// -------------------------------------------------- vegetables and fruit

void potato(QPainter& p, QPointF c, qreal w, Rng& rng)
{
    p.save();
    // 10 points with 7% jitter. The drop shadow is this same path moved by (3, 5).
    QPainterPath path = roundedBlob(c, w / 2, w * 0.36, rng, 10, 0.07);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 28));
    p.drawPath(path.translated(3, 5));
    p.setPen(QPen(QColor(200, 170, 90), 1.2));
    p.setBrush(shaded(c, w / 2, QColor(250, 225, 150)));
    p.drawPath(path);
    // Dill.
    p.setPen(QPen(QColor(60, 140, 50), 1.6, Qt::SolidLine, Qt::RoundCap));
    // Ten dill strokes, each taking four draws: two for the start and two for the direction.
    for (int i = 0; i < 10; ++i) {
        const QPointF a = inEllipse(rng, c, w * 0.35, w * 0.22);
        p.drawLine(a, a + QPointF(uniform(rng, -4, 4), uniform(rng, -4, 4)));
    }
    p.restore();
}

void beet(QPainter& p, QPointF c, qreal r)
{
    p.save();
    shadow(p, c + QPointF(0, r * 0.6), r * 0.9, r * 0.3);
    // The stalks are drawn before the body, so the root covers their base.
    p.setPen(QPen(QColor(60, 130, 50), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + QPointF(0, -r * 0.9), c + QPointF(-r * 0.3, -r * 1.6));
    p.drawLine(c + QPointF(0, -r * 0.9), c + QPointF(r * 0.25, -r * 1.7));
    p.setPen(QPen(QColor(70, 10, 40), 1.5));
    p.setBrush(shaded(c, r, QColor(130, 20, 60)));
    // The root is 0.92 as tall as it is wide. The tail below is drawn after it, over its lower
    // edge.
    p.drawEllipse(c, r, r * 0.92);
    p.setPen(QPen(QColor(90, 15, 45), 2));
    p.drawLine(c + QPointF(0, r * 0.9), c + QPointF(r * 0.1, r * 1.3));
    p.restore();
}

void radish(QPainter& p, QPointF c, qreal r)
{
    p.save();
    shadow(p, c + QPointF(0, r * 0.6), r * 0.8, r * 0.3);
    p.setPen(QPen(QColor(70, 150, 60), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + QPointF(0, -r * 0.8), c + QPointF(-r * 0.4, -r * 1.6));
    p.drawLine(c + QPointF(0, -r * 0.8), c + QPointF(r * 0.3, -r * 1.7));
    QRadialGradient g(c + QPointF(-r * 0.3, -r * 0.3), r * 1.2);
    g.setColorAt(0, QColor(255, 120, 150));
    g.setColorAt(0.55, QColor(215, 30, 70));
    g.setColorAt(0.8, QColor(200, 20, 60));
    // The gradient turns white at the very edge, giving a pale rim around the red.
    g.setColorAt(1, QColor(250, 240, 240));
    p.setPen(QPen(QColor(160, 20, 50), 1.2));
    p.setBrush(g);
    p.drawEllipse(c, r, r * 0.95);
    p.setPen(QPen(QColor(235, 225, 225), 1.5));
    p.drawLine(c + QPointF(0, r * 0.95), c + QPointF(r * 0.05, r * 1.5));
    p.restore();
}

void carrot(QPainter& p, QPointF c, qreal length, qreal angleDeg)
{
    p.save();
    // Translating then rotating lets the carrot be built along the x axis around the origin.
    // angleDeg turns it clockwise on screen, since y points down.
    p.translate(c);
    p.rotate(angleDeg);
    const qreal w = length * 0.2;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 25));
    p.drawEllipse(QPointF(0, w * 0.6), length * 0.5, w * 0.35);
    QPainterPath path;
    // The blunt end is at -length/2 and the point at +length/2. The body is 0.2 of the length
    // across.
    path.moveTo(-length / 2, -w / 2);
    path.quadTo(-length / 2 - w * 0.3, 0, -length / 2, w / 2);
    path.quadTo(0, w * 0.45, length / 2, 0);
    path.quadTo(0, -w * 0.45, -length / 2, -w / 2);
    QLinearGradient g(0, -w / 2, 0, w / 2);
    g.setColorAt(0, QColor(255, 170, 70));
    g.setColorAt(0.5, QColor(240, 120, 20));
    g.setColorAt(1, QColor(190, 85, 10));
    p.setPen(QPen(QColor(180, 80, 10), 1.2));
    p.setBrush(g);
    p.drawPath(path);
    p.setPen(QPen(QColor(200, 95, 20), 1.2));
    for (int i = 1; i < 6; ++i) {
        const qreal x = -length / 2 + length * i / 7.0;
        // The ridges shorten toward the point. At length 100 and i = 1, x is about -35.7 and hw
        // about 8.6.
        const qreal hw = w / 2 * (1 - (x + length / 2) / length);
        p.drawLine(QPointF(x, -hw * 0.6), QPointF(x + 3, -hw * 0.1));
    }
    p.setPen(QPen(QColor(60, 140, 50), 3, Qt::SolidLine, Qt::RoundCap));
    // The two leaf strokes come out of the blunt end.
    p.drawLine(QPointF(-length / 2, 0), QPointF(-length / 2 - w * 0.9, -w * 0.5));
    p.drawLine(QPointF(-length / 2, 0), QPointF(-length / 2 - w, w * 0.2));
    p.restore();
}

void cucumber(QPainter& p, QPointF c, qreal length, qreal angleDeg, Rng& rng)
{
    p.save();
    p.translate(c);
    p.rotate(angleDeg);
    // The cucumber is 0.24 of its length across. Rounding by half the width gives round ends.
    const qreal w = length * 0.24;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 25));
    p.drawRoundedRect(QRectF(-length / 2 + 3, -w / 2 + 6, length, w), w / 2, w / 2);
    QLinearGradient g(0, -w / 2, 0, w / 2);
    g.setColorAt(0, QColor(110, 170, 80));
    g.setColorAt(0.45, QColor(50, 120, 40));
    g.setColorAt(1, QColor(25, 70, 20));
    p.setPen(QPen(QColor(25, 70, 20), 1.2));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(-length / 2, -w / 2, length, w), w / 2, w / 2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 230, 170));
    // 16 pale pimples take 32 draws. The y range from -0.35 to 0.3 keeps them toward the upper,
    // lit side.
    for (int i = 0; i < 16; ++i)
        p.drawEllipse(QPointF(uniform(rng, -length * 0.42, length * 0.42), uniform(rng, -w * 0.35, w * 0.3)), 1.5, 1.5);
    p.restore();
}

void cucumberSlice(QPainter& p, QPointF c, qreal r)
{
    p.save();
    p.setPen(QPen(QColor(40, 100, 30), r * 0.12));
    p.setBrush(QColor(215, 240, 180));
    p.drawEllipse(c, r, r * 0.62);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(245, 250, 225));
    for (int i = 0; i < 6; ++i) {
        // Six seeds at 60° steps on an oval squashed like the slice.
        const qreal a = i * M_PI / 3;
        p.drawEllipse(c + QPointF(std::cos(a) * r * 0.35, std::sin(a) * r * 0.22), r * 0.1, r * 0.07);
    }
    p.restore();
}

void tomato(QPainter& p, QPointF c, qreal r)
{
    p.save();
    shadow(p, c + QPointF(0, r * 0.55), r * 0.9, r * 0.35);
    p.setPen(QPen(QColor(150, 20, 15), 1.5));
    p.setBrush(shaded(c, r, QColor(220, 40, 30)));
    p.drawEllipse(c, r, r * 0.85);
    p.setPen(QPen(QColor(40, 120, 40), 3, Qt::SolidLine, Qt::RoundCap));
    const QPointF top = c + QPointF(0, -r * 0.78);
    for (int i = 0; i < 5; ++i) {
        // Five sepals fan out around straight up in 0.55 rad steps. The extra (i - 2) × 3 spreads
        // them further sideways.
        const qreal a = -M_PI / 2 + (i - 2) * 0.55;
        p.drawLine(top, top + QPointF(std::cos(a) * r * 0.3 + (i - 2) * 3, r * 0.12 + std::sin(a) * 2));
    }
    p.restore();
}

void tomatoWedge(QPainter& p, QPointF c, qreal r, qreal angleDeg)
{
    p.save();
    p.translate(c);
    p.rotate(angleDeg);
    QPainterPath path;
    path.moveTo(0, 0);
    // Starting at the origin and arcing from 0° to 80° of the oval, then closing, gives a wedge
    // with its point at the origin.
    path.arcTo(QRectF(-r, -r * 0.7, 2 * r, 1.4 * r), 0, 80);
    path.closeSubpath();
    p.setPen(QPen(QColor(170, 25, 20), 1.5));
    p.setBrush(QColor(225, 55, 40));
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 200, 120));
    p.drawEllipse(QPointF(r * 0.4, -r * 0.3), r * 0.08, r * 0.06);
    p.drawEllipse(QPointF(r * 0.25, -r * 0.45), r * 0.08, r * 0.06);
    p.restore();
}

void onion(QPainter& p, QPointF c, qreal r)
{
    p.save();
    shadow(p, c + QPointF(0, r * 0.55), r * 0.9, r * 0.3);
    QPainterPath path;
    // Three cubics run from the top point round the body and back, forming a teardrop with a
    // pointed top.
    path.moveTo(c.x(), c.y() - r * 1.25);
    path.cubicTo(c.x() + r * 0.2, c.y() - r * 0.8, c.x() + r * 1.1, c.y() - r * 0.6, c.x() + r, c.y() + r * 0.2);
    path.cubicTo(c.x() + r * 0.9, c.y() + r * 0.85, c.x() - r * 0.9, c.y() + r * 0.85, c.x() - r, c.y() + r * 0.2);
    path.cubicTo(c.x() - r * 1.1, c.y() - r * 0.6, c.x() - r * 0.2, c.y() - r * 0.8, c.x(), c.y() - r * 1.25);
    QRadialGradient g(c + QPointF(-r * 0.3, -r * 0.2), r * 1.3);
    g.setColorAt(0, QColor(245, 200, 120));
    g.setColorAt(0.6, QColor(205, 140, 60));
    g.setColorAt(1, QColor(140, 80, 30));
    p.setPen(QPen(QColor(130, 75, 25), 1.5));
    p.setBrush(g);
    p.drawPath(path);
    p.setPen(QPen(QColor(160, 100, 40, 170), 1.2));
    p.setBrush(Qt::NoBrush);
    for (int i = -2; i <= 2; ++i) {
        QPainterPath line;
        line.moveTo(c.x(), c.y() - r * 1.1);
        // Five skin lines from near the top, bending out by i × 0.45r and ending spread across the
        // base.
        line.quadTo(c.x() + i * r * 0.45, c.y(), c.x() + i * r * 0.2, c.y() + r * 0.7);
        p.drawPath(line);
    }
    p.restore();
}

void greens(QPainter& p, QPointF c, qreal h)
{
    p.save();
    p.setPen(QPen(QColor(60, 130, 40), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    const QPointF base = c + QPointF(0, h * 0.5);
    // 13 stems with i from -6 to 6. The tips step 0.07h sideways, and each step away from the
    // middle lowers a tip by 0.03h, giving a rounded bunch.
    for (int i = -6; i <= 6; ++i) {
        const QPointF tip = c + QPointF(i * h * 0.07, -h * 0.45 + std::abs(i) * h * 0.03);
        QPainterPath stem;
        stem.moveTo(base);
        stem.quadTo(base + QPointF(i * h * 0.01, -h * 0.5), tip);
        p.drawPath(stem);
        // Leaves: parsley clusters and dill feathers alternate.
        if (i % 2 == 0) {
            p.save();
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(50, 150, 50));
            for (int k = 0; k < 5; ++k) {
                const qreal a = -M_PI / 2 + (k - 2) * 0.7;
                p.drawEllipse(tip + QPointF(std::cos(a) * h * 0.05, std::sin(a) * h * 0.05), h * 0.055, h * 0.04);
            }
            p.restore();
        } else {
            p.save();
            p.setPen(QPen(QColor(90, 170, 60), 1.4));
            for (int k = 0; k < 9; ++k) {
                const qreal a = -M_PI / 2 + (k - 4) * 0.3;
                p.drawLine(tip, tip + QPointF(std::cos(a) * h * 0.14, std::sin(a) * h * 0.14));
            }
            p.restore();
        }
    }
    // The bunch tie.
    p.setPen(QPen(QColor(200, 60, 60), 4));
    // The tie is drawn last, across the stems 0.12h above their common base.
    p.drawLine(base + QPointF(-h * 0.06, -h * 0.12), base + QPointF(h * 0.06, -h * 0.12));
    p.restore();
}

void zucchiniPiece(QPainter& p, QPointF c, qreal r)
{
    p.save();
    shadow(p, c, r, r * 0.6);
    // The skin is the thick outline pen, 12% of r wide. The inner oval and the line suggest the
    // seed core.
    p.setPen(QPen(QColor(60, 110, 30), r * 0.12));
    p.setBrush(QColor(235, 225, 150));
    p.drawEllipse(c, r, r * 0.62);
    p.setPen(QPen(QColor(210, 190, 110), 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r * 0.45, r * 0.28);
    p.setPen(QPen(QColor(160, 110, 40, 160), 2));
    p.drawLine(c + QPointF(-r * 0.5, -r * 0.1), c + QPointF(r * 0.5, r * 0.1));
    p.restore();
}

void apple(QPainter& p, QPointF c, qreal r)
{
    p.save();
    shadow(p, c + QPointF(0, r * 0.6), r * 0.9, r * 0.3);
    QPainterPath path;
    path.moveTo(c.x(), c.y() - r * 0.7);
    // Four cubics, mirrored about the vertical axis, start and end at the stem dip 0.7r above the
    // centre.
    path.cubicTo(c.x() + r * 0.6, c.y() - r * 1.15, c.x() + r * 1.2, c.y() - r * 0.3, c.x() + r * 0.9, c.y() + r * 0.4);
    path.cubicTo(c.x() + r * 0.7, c.y() + r * 1.0, c.x() + r * 0.2, c.y() + r * 0.95, c.x(), c.y() + r * 0.85);
    path.cubicTo(c.x() - r * 0.2, c.y() + r * 0.95, c.x() - r * 0.7, c.y() + r * 1.0, c.x() - r * 0.9, c.y() + r * 0.4);
    path.cubicTo(c.x() - r * 1.2, c.y() - r * 0.3, c.x() - r * 0.6, c.y() - r * 1.15, c.x(), c.y() - r * 0.7);
    QRadialGradient g(c + QPointF(-r * 0.35, -r * 0.3), r * 1.4);
    g.setColorAt(0, QColor(250, 230, 120));
    g.setColorAt(0.35, QColor(200, 200, 60));
    // The gradient runs yellow, then green-yellow, then red, so the lit side looks ripe.
    g.setColorAt(0.7, QColor(200, 60, 40));
    g.setColorAt(1, QColor(130, 30, 20));
    p.setPen(QPen(QColor(120, 30, 20), 1.5));
    p.setBrush(g);
    p.drawPath(path);
    p.setPen(QPen(QColor(90, 60, 30), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + QPointF(0, -r * 0.7), c + QPointF(r * 0.1, -r * 1.05));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 150, 50));
    p.drawEllipse(c + QPointF(r * 0.3, -r * 0.98), r * 0.22, r * 0.1);
    p.restore();
}

void orange(QPainter& p, QPointF c, qreal r, QColor peel)
{
    p.save();
    shadow(p, c + QPointF(0, r * 0.6), r * 0.9, r * 0.3);
    p.setPen(QPen(peel.darker(150), 1.5));
    p.setBrush(shaded(c, r, peel));
    p.drawEllipse(c, r, r * 0.95);
    p.setPen(Qt::NoPen);
    p.setBrush(peel.darker(120));
    for (int i = 0; i < 30; ++i) {
        // The 2.4 rad step, close to the golden angle, with a distance growing with the square
        // root of (i + 1)/31, spreads 30 pores evenly over 80% of the radius.
        const qreal a = i * 2.4;
        const qreal d = r * 0.8 * std::sqrt((i + 1) / 31.0);
        p.drawEllipse(c + QPointF(std::cos(a) * d, std::sin(a) * d * 0.95), 1.2, 1.2);
    }
    p.setBrush(QColor(60, 110, 40));
    // A small green calyx near the top.
    p.drawEllipse(c + QPointF(r * 0.05, -r * 0.9), r * 0.08, r * 0.05);
    p.restore();
}

} // namespace albumgen
