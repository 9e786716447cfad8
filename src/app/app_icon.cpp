/*
 * Paints the program icon at any requested size, with no image file. Every measure is a fraction
 * of the size, and the layers go on in order: tile, gear, tick.
 */
#include "app_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace mdlIcon {

QImage DrawAppIcon(int size) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;

    // The tile.
    QLinearGradient tile(0, 0, 0, s);
    tile.setColorAt(0, QColor(46, 120, 196));
    tile.setColorAt(1, QColor(18, 58, 112));
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    // At size 100 the tile runs from 4 to 96 with a corner radius of 18, leaving a transparent
    // margin.
    p.drawRoundedRect(QRectF(s * 0.04, s * 0.04, s * 0.92, s * 0.92), s * 0.18, s * 0.18);

    // The gear: a ring of teeth around a disc, a hole in the middle.
    const QPointF c(s * 0.5, s * 0.5);
    const qreal outer = s * 0.36, body = s * 0.27, hole = s * 0.11;
    QPainterPath gear;
    const int teeth = 8;
    for (int i = 0; i < teeth; ++i) {
        const qreal a = i * 360.0 / teeth;
        QPainterPath tooth;
        // Drawn pointing up from the origin. At size 100 it spans y from -36 to -23, reaching 4
        // inside the disc of radius 27, so the union leaves no gap at the curved edge.
        tooth.addRect(QRectF(-s * 0.065, -outer, s * 0.13, outer - body + s * 0.04));
        QTransform t;
        // Qt applies the later call first: the tooth turns about the origin in 45 degree steps,
        // then moves to the centre.
        t.translate(c.x(), c.y());
        t.rotate(a);
        gear = gear.united(t.map(tooth));
    }
    QPainterPath disc;
    disc.addEllipse(c, body, body);
    gear = gear.united(disc);
    QPainterPath inner;
    inner.addEllipse(c, hole, hole);
    gear = gear.subtracted(inner);
    p.setBrush(QColor(250, 250, 252));
    p.drawPath(gear);

    // A tick across the hole: the upkeep done.
    QPen tick(QColor(40, 170, 90), qMax<qreal>(1.5, s * 0.055), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(tick);
    p.setBrush(Qt::NoBrush);
    QPainterPath mark;
    mark.moveTo(c.x() - s * 0.075, c.y());
    mark.lineTo(c.x() - s * 0.015, c.y() + s * 0.06);
    mark.lineTo(c.x() + s * 0.09, c.y() - s * 0.07);
    p.drawPath(mark);
    p.end();
    return img;
}

} // namespace mdlIcon
