#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QStringList>

// Black text on white, one line per entry, at a size a screen shows.
inline QImage renderedText(const QStringList& lines, int width = 900)
{
    QImage image(width, 40 + 56 * int(lines.size()), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(30);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(24, 54 + 56 * i, lines[i]);
    return image;
}
