#include "output/frmGenerando.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScopeGuard>
#include <QVBoxLayout>

#include "data/Sesion.h"

frmGenerando::frmGenerando(QWidget* padre) : QDialog(padre) {
    setObjectName(QStringLiteral("frmGenerando"));
    setWindowTitle(QStringLiteral("Generando resultados"));
    setWindowModality(Qt::ApplicationModal);
    lblEtapa_ = new QLabel(this);
    lblEtapa_->setObjectName(QStringLiteral("lblEtapa"));
    prgAvance_ = new QProgressBar(this);
    prgAvance_->setObjectName(QStringLiteral("prgAvance"));
    prgAvance_->setRange(0, 0);
    lblAyuda_ = new QLabel(QStringLiteral("Presione ESC para cancelar el proceso"), this);
    auto* todo = new QVBoxLayout(this);
    todo->addWidget(lblEtapa_);
    todo->addWidget(prgAvance_);
    todo->addWidget(lblAyuda_);
    setMinimumWidth(380);
}

salida::Generado frmGenerando::Generar(Sesion& sesion, const QString& ruta,
                                       salida::OpcionesGeneracion opciones) {
    cancelado_ = false;
    corriendo_ = true;
    opciones.avance = this;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    show();
    QApplication::processEvents();
    const auto fin = qScopeGuard([this] { Terminado(); });
    if (!opciones.seguirSinCopia) {
        opciones.seguirSinCopia = PreguntarCon(sesion.mensajes);
    }
    salida::Generado generado = salida::GenerarResultados(sesion, ruta, opciones);
    Terminado();
    MostrarAvisos(generado.avisos, sesion.mensajes, sesion.cajas);
    return generado;
}

void frmGenerando::Terminado() {
    if (!corriendo_) {
        return;
    }
    corriendo_ = false;
    QApplication::restoreOverrideCursor();
    hide();
}

void frmGenerando::Etapa(salida::EtapaGeneracion etapa) {
    switch (etapa) {
        case salida::EtapaGeneracion::Escribiendo:
            lblEtapa_->setText(QStringLiteral("Escribiendo los registros..."));
            break;
        case salida::EtapaGeneracion::Empaquetando:
            lblEtapa_->setText(QStringLiteral("Empaquetando..."));
            prgAvance_->setRange(0, 0);
            break;
        case salida::EtapaGeneracion::Controlando:
            lblEtapa_->setText(QStringLiteral("Controlando el paquete..."));
            prgAvance_->setRange(0, 0);
            break;
        case salida::EtapaGeneracion::Marcando:
            lblEtapa_->setText(QStringLiteral("Marcando las parcelas enviadas..."));
            prgAvance_->setRange(0, 0);
            break;
    }
    ProcesarEventos();
}

void frmGenerando::Registros(qint64 escritos, qint64 total) {
    if (total > 0) {
        lblEtapa_->setText(
            QStringLiteral("Escribiendo los registros: %1 de %2").arg(escritos).arg(total));
        // La barra va en milésimos: un lote puede pasar el rango de un int.
        prgAvance_->setRange(0, 1000);
        prgAvance_->setValue(static_cast<int>(qMin<qint64>(1000, escritos * 1000 / total)));
    } else {
        lblEtapa_->setText(QStringLiteral("Escribiendo los registros: %1").arg(escritos));
    }
}

void frmGenerando::ProcesarEventos() {
    // La ventana es modal: el teclado sólo le llega a ella (ESC).
    QApplication::processEvents();
}

void frmGenerando::reject() {
    if (corriendo_) {
        cancelado_ = true;
        lblEtapa_->setText(QStringLiteral("Cancelando..."));
        return;
    }
    QDialog::reject();
}
