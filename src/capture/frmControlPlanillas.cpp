// La ventana de carga con las planillas del operador: dónde abre, F3, la nota del supervisor de
// una planilla devuelta y el aviso antes de guardar en una aprobada.
#include <QBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTableView>

#include "capture/frmControl.h"
#include "data/Sesion.h"
#include "services/ErrorBase.h"
#include "services/Mensajes.h"
#include "services/ModeloVentana.h"
#include "sheets/Planillas.h"
#include "ui_NotaPlanilla.h"

void frmControl::armarNotaPlanilla(QBoxLayout* columna) {
    // La nota del supervisor, oculta hasta que la parcela sea de una planilla devuelta.
    lblNotaPlanilla_ = new QLabel(this);
    Ui::NotaPlanilla().setupUi(lblNotaPlanilla_);
    lblNotaPlanilla_->hide();
    columna->insertWidget(0, lblNotaPlanilla_);
    connect(dbgParcela_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { mostrarNotaPlanilla(); });
}

void frmControl::abrirEnSuPlanilla() {
    int fila = -1;
    if (const auto id = planillas::ParcelaInicial(sesion_)) {
        fila = listado_->FilaDeId(*id);
    }
    irAFila(fila >= 0 ? fila : qMax(0, buscarSinCargar(0)));
    mostrarNotaPlanilla();
}

int frmControl::siguienteDeSusPlanillas(int actual) {
    if (actual >= 0) {
        if (const auto id = planillas::SiguienteDelOperador(sesion_, listado_->IdDeFila(actual))) {
            const int fila = listado_->FilaDeId(*id);
            if (fila >= 0) {
                return fila;
            }
        }
    }
    // Sin planillas suyas pendientes: la siguiente sin cargar del listado, como siempre.
    return buscarSinCargar(actual + 1);
}

void frmControl::mostrarNotaPlanilla() {
    QString nota;
    const int fila = filaActual();
    if (fila >= 0) {
        try {
            nota = planillas::NotaDeParcela(sesion_, listado_->IdDeFila(fila));
        } catch (const ErrorBase&) {
            // La nota no se pudo leer: la carga sigue sin ella.
        }
    }
    lblNotaPlanilla_->setText(nota);
    lblNotaPlanilla_->setVisible(!nota.isEmpty());
}

bool frmControl::confirmarPlanillaAprobada(qint64 id) {
    QString aviso;
    try {
        aviso = planillas::AvisoAprobada(sesion_, id);
    } catch (const ErrorBase& e) {
        sesion_.mensajes->MostrarError(e.descripcion());
        return false;
    }
    return aviso.isEmpty() ||
           sesion_.mensajes->Confirmar(aviso, QStringLiteral("Atención !!!"), false);
}
