// El foco de la lista de lotes después de cada acción.
#include <QAbstractButton>
#include <QLineEdit>
#include <QTableView>

#include "batches/frmListaDDJJ.h"

void frmListaDDJJ::devolverFoco() {
    if (!isVisible()) {
        return;
    }
    if (estado_ == Agregando) {
        txtNro_->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Sin lotes la grilla está apagada: queda "Agregar", lo único que se puede hacer.
    if (grdDatos_->isEnabled()) {
        grdDatos_->setFocus(Qt::OtherFocusReason);
    } else if (QAbstractButton* agregar = cmdMant(0); agregar && agregar->isVisible()) {
        agregar->setFocus(Qt::OtherFocusReason);
    }
}
