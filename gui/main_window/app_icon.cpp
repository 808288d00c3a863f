/*
 * Paints the program's icon in code, one picture per size, so each use gets a sharp one.
 */
#include "gui/main_window/app_icon.h"

#include <QPainter>
#include <QPixmap>

QIcon ApplicationIcon() {
    // Drawn rather than shipped as a file: a night-blue tile with a lit "K".
    QIcon icon;
    // QIcon picks the closest of 16, 32 and 64 for each use.
    for (int size : {16, 32, 64}) {
        QPixmap picture(size, size);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(40, 30, 90));
        painter.drawRoundedRect(QRectF(0, 0, size, size), size / 6.0, size / 6.0);
        QFont font = painter.font();
        font.setBold(true);
        // The letter is three quarters of the tile: 12 pixels on 16, 48 on 64.
        font.setPixelSize(size * 3 / 4);
        painter.setFont(font);
        painter.setPen(QColor(255, 200, 60));
        painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("K"));
        icon.addPixmap(picture);
    }
    return icon;
}
