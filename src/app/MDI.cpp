#include "app/MDI.h"

#include <QMdiArea>
#include <QPainter>

#include "app/Arranque.h"
#include "app/frmAcercaDe.h"
#include "data/Sesion.h"

namespace {

QIcon iconoAplicacion() {
    QPixmap imagen(32, 32);
    imagen.fill(Qt::transparent);
    QPainter p(&imagen);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(100, 118, 162));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(1, 1, 30, 30, 5, 5);
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygon({QPoint(6, 16), QPoint(16, 6), QPoint(26, 16)}));
    p.drawRect(9, 16, 14, 11);
    p.setBrush(QColor(100, 118, 162));
    p.drawRect(14, 20, 5, 7);
    return QIcon(imagen);
}

}  // namespace

MDI::MDI(Sesion& sesion, QWidget* padre) : QMainWindow(padre), sesion_(sesion) {
    setObjectName(QStringLiteral("MDI"));
    setWindowTitle(QString::fromUtf8(kTituloPrincipal));
    setWindowIcon(iconoAplicacion());
    area_ = new QMdiArea(this);
    area_->setBackground(QColor(100, 118, 162));
    setCentralWidget(area_);
}

void MDI::graboIcono() {
    windowIcon().pixmap(32, 32).save(sesion_.Ruta(QStringLiteral("Calix.ico")), "ICO");
}

bool MDI::Cargar(const QString& lineaComando) {
    graboIcono();
    frmAcercaDe inicio(sesion_, this);
    inicio.comienzo = true;
    inicio.lineaComando = lineaComando;
    connect(&inicio, &frmAcercaDe::contribuyenteCargado, this, [this](const QString& razonSocial) {
        setWindowTitle(windowTitle() + QStringLiteral(" - ") + razonSocial);
    });
    inicio.exec();
    return inicio.arranqueCorrecto();
}
