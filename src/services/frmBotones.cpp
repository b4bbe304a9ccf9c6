/*
 * Draws the program's icons in code instead of loading image files. Each drawing function starts
 * from the same transparent 32 by 32 canvas and paints from back to front, so the order of the
 * calls decides what shows. The public functions draw again on each call and wrap the result in a
 * QIcon. QPixmap needs the GUI application object to exist first.
 */
#include "services/frmBotones.h"

#include <QPainter>
#include <QPainterPath>

#include "services/Ventanas.h"

namespace {

const QColor kBorde(120, 90, 20);
const QColor kCarpeta(240, 200, 80);
const QColor kFrente(250, 220, 120);

// A new QPixmap has undefined contents, so it must be filled before painting.
QPixmap lienzo() {
    QPixmap p(32, 32);
    p.fill(Qt::transparent);
    return p;
}

// Carpeta cerrada: lengüeta y cuerpo.
void dibujarCerrada(QPainter& p, const QColor& relleno) {
    // The tab spans y 6 to 12 and the body starts at 9, so the body, painted later, hides the
    // tab's lower half. The border pen stays set on return, and abierta uses it for its flap.
    p.setPen(QPen(kBorde, 1.5));
    p.setBrush(relleno.darker(110));
    p.drawRoundedRect(QRectF(3, 6, 11, 6), 1.5, 1.5);
    p.setBrush(relleno);
    p.drawRoundedRect(QRectF(3, 9, 26, 18), 2, 2);
}

QPixmap cerrada() {
    QPixmap px = lienzo();
    QPainter p(&px);
    p.setRenderHint(QPainter::Antialiasing);
    dibujarCerrada(p, kCarpeta);
    return px;
}

QPixmap abierta() {
    QPixmap px = lienzo();
    QPainter p(&px);
    p.setRenderHint(QPainter::Antialiasing);
    // The back is darkened so the lighter flap stands out against it.
    dibujarCerrada(p, kCarpeta.darker(115));
    // Tapa inclinada hacia adelante.
    QPainterPath tapa;
    // The top edge runs from x 7 to 31 and the bottom one from 3 to 26, which gives the slant. The
    // flap ends at y 27, level with the body (9 + 18).
    tapa.moveTo(7, 14);
    tapa.lineTo(31, 14);
    tapa.lineTo(26, 27);
    tapa.lineTo(3, 27);
    tapa.closeSubpath();
    p.setBrush(kFrente);
    p.drawPath(tapa);
    return px;
}

QPixmap vacio() {
    QPixmap px = lienzo();
    QPainter p(&px);
    p.setRenderHint(QPainter::Antialiasing);
    // Same shape as cerrada; only the pale fill tells an empty folder apart.
    dibujarCerrada(p, QColor(235, 235, 225));
    return px;
}

QPixmap lleno() {
    QPixmap px = lienzo();
    QPainter p(&px);
    p.setRenderHint(QPainter::Antialiasing);
    // The tab is drawn here and not through dibujarCerrada because the sheets must go between it
    // and the body.
    p.setPen(QPen(kBorde, 1.5));
    p.setBrush(kCarpeta.darker(110));
    p.drawRoundedRect(QRectF(3, 6, 11, 6), 1.5, 1.5);
    // Hojas que asoman por arriba.
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(7, 4, 19, 12));
    p.drawRect(QRectF(9, 2, 19, 12));
    p.setPen(QPen(QColor(80, 110, 170), 1));
    // Lines at y 5, 8 and 11; the body's top border, also at 11, then covers the last one.
    for (int y = 5; y <= 11; y += 3) {
        p.drawLine(QPointF(11, y), QPointF(25, y));
    }
    p.setPen(QPen(kBorde, 1.5));
    p.setBrush(QColor(90, 160, 70));
    // Painted last, it hides the sheets from y 11 down, so they seem to be inside.
    p.drawRoundedRect(QRectF(3, 11, 26, 16), 2, 2);
    return px;
}

QPixmap lista() {
    QPixmap px = lienzo();
    QPainter p(&px);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 70, 100), 1.5));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(5, 3, 22, 26), 2, 2);
    p.setPen(QPen(Colores::Fondo, 2));
    // Four lines, at y 9, 14, 19 and 24, within the sheet that ends at 29.
    for (int y = 9; y <= 24; y += 5) {
        p.drawLine(QPointF(9, y), QPointF(23, y));
    }
    return px;
}

QPixmap ayuda() {
    QPixmap px = lienzo();
    QPainter p(&px);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(30, 60, 130), 1.5));
    p.setBrush(QColor(70, 110, 190));
    p.drawEllipse(QRectF(2, 2, 28, 28));
    QFont f = p.font();
    f.setBold(true);
    // A size in pixels keeps the sign in proportion to the circle whatever the screen's DPI.
    f.setPixelSize(20);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(2, 2, 28, 28), Qt::AlignCenter, QStringLiteral("?"));
    return px;
}

QPixmap inicio() {
    QPixmap px = lienzo();
    QPainter p(&px);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(30, 100, 40), 1.5));
    p.setBrush(QColor(70, 170, 80));
    // The shaft runs from y 11 to 21 and the head from 4 to 28, both centred on the tip at y 16.
    p.drawPolygon(QPolygonF({QPointF(4, 11), QPointF(17, 11), QPointF(17, 4), QPointF(29, 16),
                             QPointF(17, 28), QPointF(17, 21), QPointF(4, 21)}));
    return px;
}

}  // namespace

namespace frmBotones {

QIcon imgAyuda() {
    return QIcon(ayuda());
}

QIcon imgInicio() {
    return QIcon(inicio());
}

// The comparison is exact, including case.
QIcon imgTree(const QString& nombre) {
    if (nombre == QLatin1String("cerrada"))
        return QIcon(cerrada());
    if (nombre == QLatin1String("abierta"))
        return QIcon(abierta());
    if (nombre == QLatin1String("vacio"))
        return QIcon(vacio());
    if (nombre == QLatin1String("lleno"))
        return QIcon(lleno());
    return {};
}

QIcon imgLista() {
    return QIcon(lista());
}

}  // namespace frmBotones
