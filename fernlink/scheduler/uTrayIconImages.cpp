#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "fernlink/scheduler/uTrayIcon.h"

namespace fernlink {

namespace {

constexpr int kSize = 16;

// Two arrows chasing each other round a disc; the second frame turns them a quarter further.
QPixmap SyncFrame(QColor disc, QColor arrows, int frame) {
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(disc.darker(160), 1));
    painter.setBrush(disc);
    painter.drawEllipse(QRectF(0.5, 0.5, kSize - 1, kSize - 1));
    painter.translate(kSize / 2.0, kSize / 2.0);
    painter.rotate(frame * 90.0);
    painter.setPen(QPen(arrows, 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    const QRectF ring(-4.5, -4.5, 9, 9);
    for (int half = 0; half < 2; ++half) {
        painter.drawArc(ring, (20 + half * 180) * 16, 120 * 16);
        // The head at the end of the arc (at 140 degrees), pointing along the way round.
        painter.save();
        painter.rotate(-(140 + half * 180));
        QPainterPath head;
        head.moveTo(2.0, 0.5);
        head.lineTo(7.0, 0.5);
        head.lineTo(4.5, -3.2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(arrows);
        painter.drawPath(head);
        painter.restore();
    }
    return pixmap;
}

// The error look: a white exclamation mark on a red disc, blinking between two shades. (A bar
// across the disc would read as "no entry", not as "something went wrong".)
QPixmap ErrorFrame(int frame) {
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor disc = frame == 0 ? QColor(0xcc, 0x22, 0x22) : QColor(0xf0, 0x80, 0x30);
    painter.setPen(QPen(disc.darker(170), 1));
    painter.setBrush(disc);
    painter.drawEllipse(QRectF(0.5, 0.5, kSize - 1, kSize - 1));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(6.6, 2.5, 2.8, 7.5), 1.2, 1.2);
    painter.drawEllipse(QRectF(6.6, 10.8, 2.8, 2.8));
    return pixmap;
}

}  // namespace

TImageList NormalTrayIcons() {
    const QColor disc(0x2a, 0x6f, 0xc9);
    return {QIcon(SyncFrame(disc, Qt::white, 0)), QIcon(SyncFrame(disc, Qt::white, 1))};
}

TImageList ErrorTrayIcons() {
    return {QIcon(ErrorFrame(0)), QIcon(ErrorFrame(1))};
}

}  // namespace fernlink
