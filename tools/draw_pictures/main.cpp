// Draws the program's seven pictures into the folder given on the command line.
// Run it by hand when the artwork changes; the PNGs it writes are committed.
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>

namespace {

// Paints each picture with QPainter on an image of its own and writes the set out as PNG files.
// The drawing functions share no state: each takes a canvas, paints in back-to-front order and
// returns it, and main pairs the results with file names and saves them. The canvas made here must
// be filled before use, because a new QImage holds uninitialised pixels.
QImage blank(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// The horizontal stroke is common to both signs and plus adds the vertical one. The disc spans 2
// to 30, and half of its 1.5 outline falls outside that, so it reaches 1.25 to 30.75 and stays
// within the 32 pixels.
QImage circleSign(QColor fill, bool plus)
{
    QImage img = blank(32, 32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(fill.darker(130), 1.5));
    p.setBrush(fill);
    p.drawEllipse(QRectF(2, 2, 28, 28));
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(9, 16), QPointF(23, 16));
    if (plus)
        p.drawLine(QPointF(16, 9), QPointF(16, 23));
    return img;
}

QImage collection()
{
    QImage img = blank(32, 32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Three bars, each 2 further right and 8 further down: their tops are at 4, 12 and 20. At 7
    // high they leave 1 between them, which the 1.2 wide outlines fill. The last ends at x = 29, y
    // = 27.
    for (int i = 0; i < 3; ++i) {
        const QRectF r(5 + i * 2, 4 + i * 8, 20, 7);
        p.setPen(QPen(QColor(0x33, 0x55, 0x88), 1.2));
        p.setBrush(QColor(0x88, 0xAA, 0xDD));
        p.drawRoundedRect(r, 2, 2);
    }
    return img;
}

QImage trashcan()
{
    QImage img = blank(32, 32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRoundedRect(QRectF(12, 3, 8, 4), 1.5, 1.5);   // handle
    p.drawRoundedRect(QRectF(5, 6, 22, 4), 1.5, 1.5);   // lid
    QPainterPath body;
    body.moveTo(7, 11);
    body.lineTo(25, 11);
    body.lineTo(23, 29);
    body.lineTo(9, 29);
    body.closeSubpath();
    p.drawPath(body);
    // Slots cut out of the body.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    // Clear mode makes the covered pixels transparent whatever the brush colour, so the slots must
    // come after the body is painted. They span x from 11.5 to 21.3 and y from 14 to 26, inside
    // the body even where it narrows towards 9 to 23 at the bottom.
    for (double x : {11.5, 15.5, 19.5})
        p.drawRoundedRect(QRectF(x, 14, 1.8, 12), 0.9, 0.9);
    return img;
}

QImage calendar()
{
    QImage img = blank(32, 32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x55, 0x55, 0x55), 1.2));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(3, 5, 26, 24), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xD9, 0x3A, 0x3A));
    p.drawRoundedRect(QRectF(3, 5, 26, 7), 3, 3);
    // Squares off the lower corners of the red band, whose radius of 3 rounds it from y = 9 to 12,
    // while its upper corners keep following the page's outline.
    p.drawRect(QRectF(3, 9, 26, 3));
    p.setBrush(QColor(0x55, 0x55, 0x55));
    p.drawRoundedRect(QRectF(9, 2, 2.5, 6), 1, 1);
    p.drawRoundedRect(QRectF(20.5, 2, 2.5, 6), 1, 1);
    p.setBrush(QColor(0x77, 0x77, 0x77));
    // Twelve day marks. The last column starts at 6.5 + 3 * 5.5 = 23 and ends at 26, the last row
    // starts at 24 and ends at 26.5, so both stay inside the page.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            p.drawRect(QRectF(6.5 + col * 5.5, 15 + row * 4.5, 3, 2.5));
    return img;
}

QImage rainbow()
{
    QImage img(640, 400, QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor(0xF6, 0xF8, 0xFC));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor bands[] = {QColor(0xE6, 0x19, 0x4B), QColor(0xF5, 0x82, 0x31), QColor(0xFF, 0xE1, 0x19),
                            QColor(0x3C, 0xB4, 0x4B), QColor(0x43, 0x63, 0xD8), QColor(0x91, 0x1E, 0xB4)};
    // The centre lies 70 below the 400 high image, so the flat ends of the arcs are out of sight
    // and only the upper part of the bow shows.
    const QPointF centre(320, 470);
    for (int i = 0; i < 6; ++i) {
        p.setPen(QPen(bands[i], 26, Qt::SolidLine, Qt::FlatCap));
        // The radius shrinks by the pen width, 360, 334 and so on down to 230, so neighbouring
        // bands touch without a gap. Changing the pen's 26 means changing this one too.
        const double r = 360 - i * 26;
        // drawArc counts in sixteenths of a degree from three o'clock, anticlockwise, so this is
        // the upper half circle.
        p.drawArc(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), 0, 180 * 16);
    }
    return img;
}

QImage logo()
{
    QImage img = blank(256, 256);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The bright point sits up and left of the disc's centre at (128, 128). The far edge is about
    // 162 away from it, past the radius of 150, and there the gradient goes on in its last colour.
    QRadialGradient sky(QPointF(110, 90), 150);
    sky.setColorAt(0, QColor(0x5A, 0x9B, 0xE8));
    sky.setColorAt(1, QColor(0x1E, 0x3F, 0x7A));
    p.setPen(Qt::NoPen);
    p.setBrush(sky);
    p.drawEllipse(QRectF(8, 8, 240, 240));
    // A kestrel's swept wings over a weather vane's arrow.
    p.setBrush(QColor(0xD9, 0x82, 0x3A));
    // The outline is symmetric about x = 128: a point at x has its partner at 256 - x, such as 100
    // and 156. Move them in pairs to keep the wings even.
    QPainterPath wings;
    wings.moveTo(128, 118);
    wings.cubicTo(100, 80, 60, 70, 30, 86);
    wings.cubicTo(70, 96, 96, 112, 112, 136);
    wings.lineTo(128, 128);
    wings.lineTo(144, 136);
    wings.cubicTo(160, 112, 186, 96, 226, 86);
    wings.cubicTo(196, 70, 156, 80, 128, 118);
    p.drawPath(wings);
    p.setBrush(QColor(0xF2, 0xE6, 0xD0));
    p.drawEllipse(QRectF(116, 104, 24, 40));
    p.setPen(QPen(Qt::white, 8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(128, 150), QPointF(128, 214));
    p.drawLine(QPointF(84, 182), QPointF(172, 182));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The head is centred on the bar's y = 182, and its tip at 186 reaches past the bar's round
    // end at 172 + 4 = 176, which it covers.
    QPainterPath arrow;
    arrow.moveTo(186, 182);
    arrow.lineTo(168, 170);
    arrow.lineTo(168, 194);
    arrow.closeSubpath();
    p.drawPath(arrow);
    return img;
}

} // namespace

// Exit codes: 2 when no folder is given, 1 at the first picture that can't be saved, 0 when the
// whole set is written. Pictures saved before a failure stay in the folder. The folder must exist,
// since QImage::save doesn't create it.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: draw_pictures <folder>\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    const struct { const char* name; QImage image; } pictures[] = {
        {"iconadd.png", circleSign(QColor(0x3C, 0xB4, 0x4B), true)},
        {"iconremove.png", circleSign(QColor(0xE6, 0x19, 0x4B), false)},
        {"iconcollection.png", collection()},
        {"icontrashcan.png", trashcan()},
        {"iconcalendar.png", calendar()},
        {"rainbowtuvek.png", rainbow()},
        {"Kestrovanelogo.png", logo()},
    };
    for (const auto& pic : pictures)
        if (!pic.image.save(dir + QLatin1Char('/') + QLatin1String(pic.name)))
            return 1;
    return 0;
}
