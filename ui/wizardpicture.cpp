// The pictures at the right of the wizard's pages: a paraglider over a
// ridge, with the sky's colour and the step number changing from page to
// page.
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "ui/wizard.h"

QPixmap WizardPicture(int step, int width, int height) {
    QPixmap picture(width, height);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);

    // Sky from morning blue to evening orange over the six steps.
    double t = (step - 1) / 5.0;
    QColor top = QColor::fromRgbF(0.20 + 0.5 * t, 0.45 + 0.05 * t, 0.85 - 0.45 * t);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, top);
    sky.setColorAt(1, QColor(235, 240, 250));
    painter.fillRect(picture.rect(), sky);

    // Two ridges.
    QPainterPath far;
    far.moveTo(0, height * 0.72);
    far.lineTo(width * 0.35, height * 0.55);
    far.lineTo(width * 0.6, height * 0.66);
    far.lineTo(width, height * 0.5);
    far.lineTo(width, height);
    far.lineTo(0, height);
    painter.fillPath(far, QColor(120, 140, 160));
    QPainterPath near;
    near.moveTo(0, height * 0.85);
    near.lineTo(width * 0.45, height * 0.7);
    near.lineTo(width, height * 0.88);
    near.lineTo(width, height);
    near.lineTo(0, height);
    painter.fillPath(near, QColor(70, 110, 70));

    // The wing, its lines and the pilot; higher with every step.
    double y = height * (0.42 - 0.05 * step);
    QRectF wing(width * 0.18, y, width * 0.64, height * 0.12);
    QPainterPath canopy;
    canopy.moveTo(wing.left(), wing.center().y());
    canopy.arcTo(wing, 180, -180);
    canopy.arcTo(wing.adjusted(wing.width() * 0.08, wing.height() * 0.35, -wing.width() * 0.08,
                               wing.height() * 0.35),
                 0, 180);
    canopy.closeSubpath();
    painter.fillPath(canopy, QColor(220, 50, 40));
    QPointF pilot(width * 0.5, y + height * 0.2);
    painter.setPen(QPen(QColor(60, 60, 60), 0.8));
    for (double x : {0.2, 0.35, 0.65, 0.8}) {
        painter.drawLine(QPointF(width * x, wing.center().y() + 2), pilot);
    }
    painter.setBrush(QColor(40, 40, 40));
    painter.drawEllipse(pilot, 3, 3);

    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(22);
    painter.setFont(font);
    painter.drawText(QRectF(0, height * 0.88, width, height * 0.12), Qt::AlignCenter,
                     QString("%1/6").arg(step));
    return picture;
}
