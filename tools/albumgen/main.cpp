// Draws the pictures delivered with the program: the food album (one JPEG
// per picture number, each showing a food and a typical portion with its
// weight, to help a respondent judge portion sizes) and the program
// picture of the about box and splash window.
//
//   albumgen --album <folder> --program-picture <file>
//
// Every picture is drawn from shapes; the random texture is seeded by the
// picture number, so the files are the same on every build.
#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "Shapes.h"

using namespace albumgen;

namespace {

constexpr int kWidth = 600;   // shown at its own size on an 800-pixel screen
constexpr int kHeight = 450;
// The scene band where the food is drawn runs from y 64 to 364 across the full width, which leaves
// a title band 64 pixels high above it and a caption band 86 pixels high (450 - 364) below.
const QRectF kScene(0, 64, kWidth, 300);
// The centre of the scene is (300, 214). Every picture places its shapes as offsets from it, so
// moving kScene moves all the food together.
const QPointF kCentre = kScene.center();

// Fonts are requested by family name; if a family is missing, QFont matches another, which changes
// the widths that fittingPixelSize measures.
const QString kSans = QStringLiteral("DejaVu Sans");
const QString kSerif = QStringLiteral("DejaVu Serif");

// One album entry. number names the output file p<number>.jpg and seeds the picture's generator;
// draw paints the food inside the scene band.
struct AlbumPicture {
    int number;
    QString title;              // the food
    QStringList portion;        // one or two lines: the portion and its weight
    std::function<void(QPainter&, Rng&)> draw;
};

// Radius of a heap of food on a plate for a weight in grams: volume grows
// with the weight, so the radius grows with its cube root.
qreal heap(qreal grams, qreal radiusAt100)
{
    // With the default radius 85, 100 g gives 85, 200 g gives 85 × 1.26 ≈ 107 and 250 g gives ≈
    // 115, so doubling the weight widens the heap by about a quarter.
    return radiusAt100 * std::cbrt(grams / 100.0);
}

// Shared layout for heaped portions. The plate sits 20 px left of and 10 px below the scene
// centre, the mound 6 px higher with a height of 0.55 of its width radius, and the fork 190 px
// right of the centre, 40 px below the scene top. Pictures of one food pass the same colour,
// texture and radiusAt100, so only the weight differs between them.
void heapOnPlate(QPainter& p, Rng& rng, qreal grams, QColor colour, Texture texture, qreal radiusAt100 = 85)
{
    plate(p, kCentre + QPointF(-20, 10), 160);
    const qreal rx = heap(grams, radiusAt100);
    mound(p, kCentre + QPointF(-20, 4), rx, rx * 0.55, colour, texture, rng);
    fork(p, QPointF(kCentre.x() + 190, kScene.top() + 40), 220);
}

// The pictures in output order. The function-local static is built on the first call and reused
// after that. Numbers that are not listed (5, 11, 19 and others) get no file.
const std::vector<AlbumPicture>& album()
{
    static const std::vector<AlbumPicture> pictures = {
        {1, "Хлеб черный", {"1 ломтик — 30 г"}, [](QPainter& p, Rng& rng) {
             board(p, QRectF(130, 100, 340, 240));
             // Black and white bread use the same breadSlice call with a different size, 170
             // against 150, and different crust and crumb colours.
             breadSlice(p, kCentre + QPointF(0, 5), 170, QColor(55, 30, 18), QColor(95, 62, 42), rng);
         }},
        {2, "Хлеб белый", {"1 ломтик — 25 г"}, [](QPainter& p, Rng& rng) {
             board(p, QRectF(130, 100, 340, 240));
             breadSlice(p, kCentre + QPointF(0, 5), 150, QColor(190, 130, 60), QColor(250, 238, 210), rng);
         }},
        {3, "Хлеб белый", {"2 ломтика — 50 г"}, [](QPainter& p, Rng& rng) {
             board(p, QRectF(90, 100, 420, 240));
             // The two slices sit 75 px either side of the centre; the board widens from 340 to
             // 420 px so both fit.
             breadSlice(p, kCentre + QPointF(-75, 5), 150, QColor(190, 130, 60), QColor(250, 238, 210), rng);
             breadSlice(p, kCentre + QPointF(75, 5), 150, QColor(190, 130, 60), QColor(250, 238, 210), rng);
         }},
        {4, "Хлеб белый", {"3 ломтика — 75 г"}, [](QPainter& p, Rng& rng) {
             board(p, QRectF(50, 100, 500, 240));
             // i from -1 to 1 places three slices 145 px apart at x 155, 300 and 445, on a board
             // 500 px wide.
             for (int i = -1; i <= 1; ++i)
                 breadSlice(p, kCentre + QPointF(i * 145, 5), 150, QColor(190, 130, 60), QColor(250, 238, 210), rng);
         }},
        {6, "Булка сдобная", {"1 булочка — 75 г"}, [](QPainter& p, Rng&) {
             plate(p, kCentre + QPointF(0, 30), 170);
             bun(p, kCentre + QPointF(0, 10), 200);
         }},
        {7, "Сушки, баранки, пряники", {"5 сушек — 50 г", "1 пряник — 50 г"}, [](QPainter& p, Rng&) {
             plate(p, kCentre + QPointF(-80, 20), 150);
             // The rings are drawn in array order, so later ones overlap earlier ones. All lie
             // left of the plate centre at x 220, leaving the right side for the gingerbread on
             // its saucer.
             const QPointF rings[] = {{-140, -10}, {-70, -25}, {-20, 10}, {-120, 45}, {-50, 50}};
             for (const QPointF& r : rings)
                 ring(p, kCentre + r, 36, 14, QColor(215, 150, 70));
             saucer(p, kCentre + QPointF(175, 40), 95);
             gingerbread(p, kCentre + QPointF(175, 30), 62);
         }},
        {8, "Печенье", {"5 штук — 50 г"}, [](QPainter& p, Rng& rng) {
             plate(p, kCentre + QPointF(0, 20), 180);
             const QPointF at[] = {{-80, -10}, {0, -25}, {80, -10}, {-40, 45}, {40, 45}};
             for (const QPointF& a : at)
                 cookie(p, kCentre + a, 42, QColor(225, 175, 95), rng);
         }},
        {9, "Блины", {"2 блина — 100 г"}, [](QPainter& p, Rng&) {
             plate(p, kCentre + QPointF(-20, 20), 175);
             pancake(p, kCentre + QPointF(-30, 22), 125, 66);
             // The second pancake is drawn later, 20 px further right and 14 px higher, so it lies
             // on top of the first as a stack.
             pancake(p, kCentre + QPointF(-10, 8), 125, 66);
             fork(p, QPointF(kCentre.x() + 200, kScene.top() + 40), 220);
         }},
        {10, "Пирожки", {"1 пирожок — 75 г"}, [](QPainter& p, Rng&) {
             plate(p, kCentre + QPointF(0, 25), 160);
             pie(p, kCentre + QPointF(0, 15), 250);
         }},
        {12, "Макароны отварные", {"Маленькая порция — 100 г"}, [](QPainter& p, Rng& rng) {
             // Pictures 12 to 15 differ only in grams; the heap radii come out at 85, about 97,
             // 107 and 115 pixels.
             heapOnPlate(p, rng, 100, QColor(245, 215, 130), Texture::Pasta);
         }},
        {13, "Макароны отварные", {"Средняя порция — 150 г"}, [](QPainter& p, Rng& rng) {
             heapOnPlate(p, rng, 150, QColor(245, 215, 130), Texture::Pasta);
         }},
        {14, "Макароны отварные", {"Большая порция — 200 г"}, [](QPainter& p, Rng& rng) {
             heapOnPlate(p, rng, 200, QColor(245, 215, 130), Texture::Pasta);
         }},
        {15, "Макароны отварные", {"Очень большая порция — 250 г"}, [](QPainter& p, Rng& rng) {
             heapOnPlate(p, rng, 250, QColor(245, 215, 130), Texture::Pasta);
         }},
        {16, "Каша, крупа на гарнир", {"Маленькая порция — 150 г"}, [](QPainter& p, Rng& rng) {
             // Grain uses the smaller base radius 76, so 150, 200 and 250 g give about 87, 96 and
             // 103 pixels.
             heapOnPlate(p, rng, 150, QColor(150, 95, 55), Texture::Grain, 76);
         }},
        {17, "Каша, крупа на гарнир", {"Средняя порция — 200 г"}, [](QPainter& p, Rng& rng) {
             heapOnPlate(p, rng, 200, QColor(150, 95, 55), Texture::Grain, 76);
         }},
        {18, "Каша, крупа на гарнир", {"Большая порция — 250 г"}, [](QPainter& p, Rng& rng) {
             heapOnPlate(p, rng, 250, QColor(150, 95, 55), Texture::Grain, 76);
         }},
        {21, "Пирожные, торты", {"1 кусок торта или 1 пирожное — 100 г"}, [](QPainter& p, Rng&) {
             saucer(p, kCentre + QPointF(0, 40), 170);
             cakeSlice(p, kCentre + QPointF(0, 20), 210);
             fork(p, QPointF(kCentre.x() + 215, kScene.top() + 50), 200);
         }},
        {23, "Сыр твердый, плавленый", {"2 ломтика — 30 г"}, [](QPainter& p, Rng& rng) {
             board(p, QRectF(110, 110, 380, 220));
             cheeseSlice(p, kCentre + QPointF(-60, 0), 140, rng);
             cheeseSlice(p, kCentre + QPointF(70, 20), 140, rng);
         }},
        {26, "Колбаса вареная", {"3 ломтика — 60 г"}, [](QPainter& p, Rng& rng) {
             plate(p, kCentre + QPointF(0, 20), 180);
             for (int i = -1; i <= 1; ++i)
                 sausageSlice(p, kCentre + QPointF(i * 95, 15 - std::abs(i) * 10), 58, QColor(235, 160, 160), true, rng);
         }},
        {27, "Колбаса копченая, ветчина", {"4 тонких ломтика — 40 г"}, [](QPainter& p, Rng& rng) {
             board(p, QRectF(70, 100, 460, 240));
             sausageSlice(p, kCentre + QPointF(-150, -20), 42, QColor(150, 45, 45), true, rng);
             sausageSlice(p, kCentre + QPointF(-70, 30), 42, QColor(150, 45, 45), true, rng);
             hamSlice(p, kCentre + QPointF(50, -15), 130);
             hamSlice(p, kCentre + QPointF(150, 35), 130);
         }},
        {30, "Сало свиное", {"3 кусочка — 30 г"}, [](QPainter& p, Rng&) {
             board(p, QRectF(120, 110, 360, 220));
             for (int i = -1; i <= 1; ++i)
                 saloPiece(p, kCentre + QPointF(i * 100, i * 12), 80);
         }},
        {31, "Котлеты", {"1 котлета — 80 г"}, [](QPainter& p, Rng& rng) {
             plate(p, kCentre + QPointF(-20, 20), 160);
             cutlet(p, kCentre + QPointF(-20, 10), 180, rng);
             fork(p, QPointF(kCentre.x() + 190, kScene.top() + 40), 220);
         }},
        {33, "Говядина, свинина, баранина, печень", {"1 кусок — 100 г"}, [](QPainter& p, Rng& rng) {
             plate(p, kCentre + QPointF(-20, 20), 160);
             meatPiece(p, kCentre + QPointF(-20, 10), 190, rng);
             fork(p, QPointF(kCentre.x() + 190, kScene.top() + 40), 220);
         }},
        {34, "Мясо птицы", {"1 куриная ножка (голень) — 100 г"}, [](QPainter& p, Rng&) {
             plate(p, kCentre + QPointF(-20, 20), 160);
             chickenLeg(p, kCentre + QPointF(-20, 10), 230);
             fork(p, QPointF(kCentre.x() + 190, kScene.top() + 40), 220);
         }},
        {35, "Мясо птицы", {"1 куриное филе — 150 г"}, [](QPainter& p, Rng&) {
             plate(p, kCentre + QPointF(-20, 20), 160);
             chickenFillet(p, kCentre + QPointF(-20, 10), 230);
             fork(p, QPointF(kCentre.x() + 190, kScene.top() + 40), 220);
         }},
        {38, "Рыба соленая, копченая, сельдь", {"3 кусочка сельди — 50 г"}, [](QPainter& p, Rng&) {
             plate(p, kCentre + QPointF(0, 20), 175);
             for (int i = -1; i <= 1; ++i)
                 herringPiece(p, kCentre + QPointF(i * 80, 12), 70);
             // Onion rings on top.
             p.save();
             // The pen and the empty brush set here are undone by the restore below, so they do
             // not carry over to the caption drawing.
             p.setPen(QPen(QColor(235, 220, 240), 3));
             p.setBrush(Qt::NoBrush);
             for (int i = -1; i <= 1; ++i)
                 p.drawEllipse(kCentre + QPointF(i * 80 + 8, 4), 20, 11);
             p.restore();
         }},
        {41, "Рыба жареная или отварная", {"1 кусок — 100 г"}, [](QPainter& p, Rng&) {
             plate(p, kCentre + QPointF(-20, 20), 160);
             fishSteak(p, kCentre + QPointF(-20, 10), 200);
             fork(p, QPointF(kCentre.x() + 190, kScene.top() + 40), 220);
         }},
        {42, "Картофель отварной", {"2 картофелины — 150 г"}, [](QPainter& p, Rng& rng) {
             plate(p, kCentre + QPointF(-20, 20), 160);
             potato(p, kCentre + QPointF(-75, 10), 105, rng);
             potato(p, kCentre + QPointF(35, 20), 105, rng);
             fork(p, QPointF(kCentre.x() + 190, kScene.top() + 40), 220);
         }},
        {43, "Картофель жареный", {"Порция — 150 г"}, [](QPainter& p, Rng& rng) {
             // Fries use base radius 90, so 150 g gives about 103 pixels.
             heapOnPlate(p, rng, 150, QColor(225, 165, 70), Texture::Fries, 90);
         }},
        {44, "Картофельное пюре", {"Порция — 200 г"}, [](QPainter& p, Rng& rng) {
             heapOnPlate(p, rng, 200, QColor(250, 235, 180), Texture::Mash, 76);
         }},
        {45, "Свекла, редька, редис", {"1 свекла средняя — 150 г", "5 редисок — 50 г"}, [](QPainter& p, Rng&) {
             board(p, QRectF(60, 100, 480, 240));
             beet(p, kCentre + QPointF(-120, 25), 70);
             const QPointF at[] = {{40, 0}, {100, -15}, {160, 5}, {70, 60}, {135, 65}};
             for (const QPointF& a : at)
                 radish(p, kCentre + a, 24);
         }},
        {46, "Капуста свежая, квашеная, тушеная", {"Порция салата — 100 г"}, [](QPainter& p, Rng& rng) {
             // At 100 g the cube-root factor is exactly 1, so the heap radius equals the base
             // radius, 90.
             heapOnPlate(p, rng, 100, QColor(200, 225, 150), Texture::Shreds, 90);
         }},
        {47, "Морковь", {"1 морковь средняя — 80 г"}, [](QPainter& p, Rng&) {
             board(p, QRectF(110, 110, 380, 220));
             carrot(p, kCentre + QPointF(10, 10), 250, -8);
         }},
        {48, "Огурцы свежие", {"1 огурец средний — 100 г"}, [](QPainter& p, Rng& rng) {
             board(p, QRectF(110, 110, 380, 220));
             cucumber(p, kCentre + QPointF(0, 10), 230, -6, rng);
         }},
        {49, "Огурцы свежие", {"Порция салата из огурцов — 150 г"}, [](QPainter& p, Rng&) {
             plate(p, kCentre + QPointF(-20, 20), 160);
             // Three rings of slices: ring r holds 6 + 2r slices (6, 8 and 10) at distance 38r.
             // The vertical distance is scaled by 0.55, so each ring lies as an ellipse on the
             // plate.
             for (int ring = 0; ring < 3; ++ring)
                 for (int i = 0; i < 6 + ring * 2; ++i) {
                     // Adding the ring number in radians turns each ring by a different angle, so
                     // slices of neighbouring rings fall at different angles. For ring 0 the
                     // distance is 0, so its slices all share the centre.
                     const qreal a = 2 * M_PI * i / (6 + ring * 2) + ring;
                     const qreal d = ring * 38.0;
                     cucumberSlice(p, kCentre + QPointF(-20 + std::cos(a) * d, 14 + std::sin(a) * d * 0.55), 26);
                 }
             fork(p, QPointF(kCentre.x() + 190, kScene.top() + 40), 220);
         }},
        {50, "Помидоры свежие", {"1 помидор средний — 100 г"}, [](QPainter& p, Rng&) {
             board(p, QRectF(130, 110, 340, 220));
             tomato(p, kCentre + QPointF(0, 10), 78);
         }},
        {51, "Помидоры свежие", {"Порция салата из помидоров — 150 г"}, [](QPainter& p, Rng&) {
             plate(p, kCentre + QPointF(-20, 20), 160);
             for (int i = 0; i < 9; ++i) {
                 // Nine wedges are spread around an ellipse 55 by 30 pixels. The last argument
                 // grows by 40 per wedge, matching the 40-degree step between their positions (360
                 // / 9).
                 const qreal a = 2 * M_PI * i / 9;
                 tomatoWedge(p, kCentre + QPointF(-20 + std::cos(a) * 55, 18 + std::sin(a) * 30), 55, i * 40.0);
             }
             fork(p, QPointF(kCentre.x() + 190, kScene.top() + 40), 220);
         }},
        {52, "Лук репчатый", {"1 луковица средняя — 75 г"}, [](QPainter& p, Rng&) {
             board(p, QRectF(150, 110, 300, 220));
             onion(p, kCentre + QPointF(0, 20), 72);
         }},
        {54, "Петрушка, укроп, салат, зелень", {"Небольшой пучок — 30 г"}, [](QPainter& p, Rng&) {
             board(p, QRectF(130, 90, 340, 260));
             greens(p, kCentre + QPointF(0, -5), 230);
         }},
        {55, "Кабачки, патиссоны, тыква", {"Порция — 150 г"}, [](QPainter& p, Rng&) {
             plate(p, kCentre + QPointF(-20, 20), 160);
             // The offsets are added to the plate-relative point kCentre + (-20, 10), so the
             // pieces cluster on the plate and not on the scene centre.
             const QPointF at[] = {{-90, 0}, {-25, -20}, {40, 0}, {-60, 45}, {10, 45}, {-20, 12}};
             for (const QPointF& a : at)
                 zucchiniPiece(p, kCentre + QPointF(-20, 10) + a, 38);
             fork(p, QPointF(kCentre.x() + 190, kScene.top() + 40), 220);
         }},
        {58, "Яблоки, груши", {"1 яблоко среднее — 150 г"}, [](QPainter& p, Rng&) {
             saucer(p, kCentre + QPointF(0, 50), 150);
             apple(p, kCentre + QPointF(0, 10), 85);
         }},
        {59, "Апельсины, мандарины, грейпфруты", {"1 апельсин — 150 г", "1 мандарин — 60 г"}, [](QPainter& p, Rng&) {
             saucer(p, kCentre + QPointF(-80, 50), 140);
             orange(p, kCentre + QPointF(-80, 10), 85, QColor(250, 145, 20));
             saucer(p, kCentre + QPointF(150, 60), 90);
             orange(p, kCentre + QPointF(150, 35), 55, QColor(255, 120, 10));
         }},
        {63, "Ягоды: смородина, земляника, черника", {"Блюдце ягод — 100 г"}, [](QPainter& p, Rng& rng) {
             saucer(p, kCentre + QPointF(0, 25), 170);
             // The berries use explicit radii of 95 by 50 pixels and not heap(), so this mound
             // does not scale with a weight.
             mound(p, kCentre + QPointF(0, 18), 95, 50, QColor(120, 30, 60), Texture::Berries, rng);
             spoon(p, QPointF(kCentre.x() + 205, kScene.top() + 50), 200);
         }},
        {64, "Кофе, чай", {"1 чашка — 200 мл"}, [](QPainter& p, Rng&) {
             cup(p, kCentre + QPointF(0, -20), 170, QColor(140, 70, 20));
             spoon(p, QPointF(kCentre.x() + 200, kScene.top() + 80), 170);
         }},
    };
    return pictures;
}

// The largest pixel size up to 'largest' at which every line fits 'width'.
int fittingPixelSize(QFont font, int largest, const QStringList& lines, qreal width)
{
    // Tries sizes downward one pixel at a time and returns the first at which the widest line
    // fits. font is a copy, so the caller's font is unchanged. Below 13 the loop ends and 12 is
    // returned even if the text is still too wide; drawTextCentred then word-wraps it.
    for (int size = largest; size > 12; --size) {
        font.setPixelSize(size);
        const QFontMetricsF metrics(font);
        qreal widest = 0;
        for (const QString& line : lines)
            widest = std::max(widest, metrics.horizontalAdvance(line));
        if (widest <= width)
            return size;
    }
    return 12;
}

void drawTextCentred(QPainter& p, const QRectF& r, const QString& text, const QFont& font, QColor colour)
{
    p.setFont(font);
    p.setPen(colour);
    // AlignCenter centres the text block both ways in r; TextWordWrap breaks a line at spaces only
    // when it is still too wide at the fitted size.
    p.drawText(r, Qt::AlignCenter | Qt::TextWordWrap, text);
}

QImage drawAlbumPicture(const AlbumPicture& picture)
{
    // RGB32 carries no alpha, like the JPEG files it is saved to.
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(QColor(253, 251, 246));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // Table cloth below the food.
    QLinearGradient cloth(0, kScene.top(), 0, kScene.bottom());
    cloth.setColorAt(0, QColor(250, 246, 236));
    cloth.setColorAt(1, QColor(236, 228, 210));
    p.fillRect(kScene, cloth);

    // Title band.
    p.fillRect(QRectF(0, 0, kWidth, kScene.top()), QColor(46, 110, 96));
    QFont title(kSans);
    title.setBold(true);
    // The title starts at 27 px and shrinks until it fits 576 px, the band width less a 12 px
    // margin on each side.
    title.setPixelSize(fittingPixelSize(title, 27, {picture.title}, kWidth - 24));
    drawTextCentred(p, QRectF(12, 0, kWidth - 24, kScene.top()), picture.title, title, Qt::white);

    // Each picture starts its own generator from its number times 7919; picture 12, for example,
    // starts from 95028. A picture's texture therefore does not depend on how many values earlier
    // pictures drew.
    Rng rng(static_cast<Rng::result_type>(picture.number) * 7919u);
    // The caption band and the frame are painted after draw, so anything a shape paints below y
    // 364 or over the edge gets covered.
    picture.draw(p, rng);

    // Portion caption band.
    const QRectF band(0, kScene.bottom(), kWidth, kHeight - kScene.bottom());
    p.fillRect(band, Qt::white);
    p.setPen(QPen(QColor(46, 110, 96), 3));
    p.drawLine(band.topLeft(), band.topRight());
    QFont caption(kSans);
    caption.setBold(true);
    // Two-line captions start at 26 px and single lines at 28, both fitted to 570 px. The lines
    // are joined with a newline and centred as one block in the 86-px band.
    caption.setPixelSize(fittingPixelSize(caption, picture.portion.size() > 1 ? 26 : 28, picture.portion, kWidth - 30));
    drawTextCentred(p, band, picture.portion.join('\n'), caption, QColor(40, 40, 40));

    p.setPen(QPen(QColor(46, 110, 96), 4));
    p.setBrush(Qt::NoBrush);
    // A 4-px pen on a rectangle inset by 2 px reaches the image edges. It is drawn last, so the
    // frame lies over all three bands.
    p.drawRect(QRectF(2, 2, kWidth - 4, kHeight - 4));
    return image;
}

// The program picture: 467 x 263, with a white strip along the bottom on
// which the windows place the version and copyright labels.
QImage drawProgramPicture()
{
    // There is no fill: the sky and the white strip together cover all 263 rows (205 + 58).
    QImage image(467, 263, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    QLinearGradient sky(0, 0, 467, 205);
    sky.setColorAt(0, QColor(30, 96, 84));
    sky.setColorAt(1, QColor(80, 150, 110));
    p.fillRect(QRectF(0, 0, 467, 205), sky);
    p.fillRect(QRectF(0, 205, 467, 58), Qt::white);
    p.setPen(QPen(QColor(230, 170, 60), 3));
    // A 3-px line marks the border between the sky and the white strip at y 205.
    p.drawLine(QPointF(0, 205), QPointF(467, 205));

    // A plate with an apple and bread on the right; a cup behind.
    p.save();
    p.translate(300, 40);
    // The shapes are laid out in an unscaled space, then shrunk to 0.42 and shifted. The plate
    // centre (160, 290), for example, lands at (367.2, 161.8). The restore below undoes both
    // transforms before the text is drawn.
    p.scale(0.42, 0.42);
    // The fixed seed 467 gives the bread slice the same texture on every run.
    Rng rng(467);
    cup(p, QPointF(300, 90), 150, QColor(140, 70, 20));
    plate(p, QPointF(160, 290), 150);
    apple(p, QPointF(110, 250), 62);
    breadSlice(p, QPointF(230, 250), 120, QColor(190, 130, 60), QColor(250, 238, 210), rng);
    p.restore();

    QFont name(kSerif);
    name.setPixelSize(56);
    name.setBold(true);
    p.setFont(name);
    // The name is drawn twice: first in black at 70/255 opacity, 3 px right and down, as a shadow,
    // then in white on top of it.
    p.setPen(QColor(0, 0, 0, 70));
    p.drawText(QPointF(27, 95), QStringLiteral("Сонарис"));
    p.setPen(Qt::white);
    p.drawText(QPointF(24, 92), QStringLiteral("Сонарис"));

    QFont sub(kSans);
    sub.setPixelSize(15);
    p.setFont(sub);
    p.setPen(QColor(235, 245, 238));
    // The box runs from x 26 to 296 and wraps the text inside it, keeping it left of the scaled
    // drawing, whose origin is at x 300.
    p.drawText(QRectF(26, 110, 270, 80), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               QStringLiteral("Оценка фактического питания по частоте потребления пищевых продуктов"));
    return image;
}

bool save(const QImage& image, const QString& path, const char* format, int quality)
{
    // Qt chooses the writer from format. quality 88 is passed for the album JPEGs, and -1 asks Qt
    // for its default for the PNG.
    if (!image.save(path, format, quality)) {
        std::fprintf(stderr, "albumgen: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // This must be set before QGuiApplication is built, because the platform plugin is chosen
    // during construction; offscreen lets the tool run with no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString albumDir, programPicture;
    // Arguments are read in name-value pairs, and a last argument with no value after it is never
    // read. Either option may be given alone, and a repeated option keeps its last value.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--album")
            albumDir = args[i + 1];
        else if (args[i] == "--program-picture")
            programPicture = args[i + 1];
        else {
            std::fprintf(stderr, "albumgen: unknown option %s\n", qPrintable(args[i]));
            // Exit codes: 2 for bad usage, 1 for a folder or file that cannot be written, 0 for
            // success.
            return 2;
        }
    }
    if (albumDir.isEmpty() && programPicture.isEmpty()) {
        std::fprintf(stderr, "usage: albumgen --album <folder> --program-picture <file>\n");
        return 2;
    }
    if (!albumDir.isEmpty()) {
        // mkpath also creates missing parent folders and succeeds when the folder already exists.
        if (!QDir().mkpath(albumDir)) {
            std::fprintf(stderr, "albumgen: cannot create %s\n", qPrintable(albumDir));
            return 1;
        }
        // Stops at the first picture that fails to save, leaving the files already written in
        // place; picture 12 is written as p12.jpg.
        for (const AlbumPicture& picture : album())
            if (!save(drawAlbumPicture(picture), QDir(albumDir).filePath(QStringLiteral("p%1.jpg").arg(picture.number)), "JPEG", 88))
                return 1;
    }
    // The program picture is written only after every album picture has been saved, since an album
    // failure returns before this point.
    if (!programPicture.isEmpty() && !save(drawProgramPicture(), programPicture, "PNG", -1))
        return 1;
    return 0;
}
