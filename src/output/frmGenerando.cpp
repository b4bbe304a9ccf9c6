/*
 * Runs a results generation behind a progress dialog and turns ESC into a request to cancel.
 * Generar passes the dialog itself as the progress receiver, so GenerarResultados can report back
 * through Etapa and Registros while Generar is still waiting for it. Cancelling is cooperative:
 * reject() just sets cancelado_, which the generation reads through Cancelado(). corriendo_ tells
 * a run in progress from an idle window and makes the closing steps happen once per run.
 */
#include "output/frmGenerando.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScopeGuard>

#include "data/Sesion.h"
#include "ui_frmGenerando.h"

frmGenerando::frmGenerando(QWidget* padre)
    : QDialog(padre), ui_(std::make_unique<Ui::frmGenerando>()) {
    ui_->setupUi(this);
}

frmGenerando::~frmGenerando() = default;

QLabel* frmGenerando::lblEtapa() const {
    return ui_->lblEtapa;
}

QProgressBar* frmGenerando::prgAvance() const {
    return ui_->prgAvance;
}

salida::Generado frmGenerando::Generar(Sesion& sesion, const QString& ruta,
                                       salida::OpcionesGeneracion opciones) {
    cancelado_ = false;
    corriendo_ = true;
    opciones.avance = this;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    show();
    // Lets the window paint before the long call takes over the thread.
    QApplication::processEvents();
    // Covers the exits by exception, which would otherwise leave the window open and the wait
    // cursor set.
    const auto fin = qScopeGuard([this] { Terminado(); });
    if (!opciones.seguirSinCopia) {
        opciones.seguirSinCopia = PreguntarCon(sesion.mensajes);
    }
    salida::Generado generado = salida::GenerarResultados(sesion, ruta, opciones);
    // Closes before the notices, so they do not appear under the wait cursor. The guard's later
    // call then finds corriendo_ false and does nothing.
    Terminado();
    MostrarAvisos(generado.avisos, sesion.mensajes, sesion.cajas);
    return generado;
}

void frmGenerando::Terminado() {
    if (!corriendo_) {
        return;
    }
    corriendo_ = false;
    // Qt keeps override cursors on a stack, so each set needs exactly one restore; the corriendo_
    // test above ensures it.
    QApplication::restoreOverrideCursor();
    hide();
}

void frmGenerando::Etapa(salida::EtapaGeneracion etapa) {
    switch (etapa) {
        case salida::EtapaGeneracion::Escribiendo:
            ui_->lblEtapa->setText(QStringLiteral("Escribiendo los registros..."));
            break;
        case salida::EtapaGeneracion::Empaquetando:
            ui_->lblEtapa->setText(QStringLiteral("Empaquetando..."));
            // A range of 0 to 0 turns the bar into a busy indicator, as this stage has no count to
            // show.
            ui_->prgAvance->setRange(0, 0);
            break;
        case salida::EtapaGeneracion::Controlando:
            ui_->lblEtapa->setText(QStringLiteral("Controlando el paquete..."));
            ui_->prgAvance->setRange(0, 0);
            break;
        case salida::EtapaGeneracion::Marcando:
            ui_->lblEtapa->setText(QStringLiteral("Marcando las parcelas enviadas..."));
            ui_->prgAvance->setRange(0, 0);
            break;
    }
    ProcesarEventos();
}

void frmGenerando::Registros(qint64 escritos, qint64 total) {
    if (total > 0) {
        ui_->lblEtapa->setText(
            QStringLiteral("Escribiendo los registros: %1 de %2").arg(escritos).arg(total));
        // La barra va en milésimos: un lote puede pasar el rango de un int.
        ui_->prgAvance->setRange(0, 1000);
        // With 1234 of 5000 written, 1234000 / 5000 gives 246 thousandths. The cap holds the bar
        // at 1000 if more records are written than the total announced.
        ui_->prgAvance->setValue(static_cast<int>(qMin<qint64>(1000, escritos * 1000 / total)));
    } else {
        ui_->lblEtapa->setText(QStringLiteral("Escribiendo los registros: %1").arg(escritos));
    }
}

void frmGenerando::ProcesarEventos() {
    // La ventana es modal: el teclado sólo le llega a ella (ESC).
    QApplication::processEvents();
}

void frmGenerando::reject() {
    if (corriendo_) {
        cancelado_ = true;
        ui_->lblEtapa->setText(QStringLiteral("Cancelando..."));
        return;
    }
    QDialog::reject();
}
