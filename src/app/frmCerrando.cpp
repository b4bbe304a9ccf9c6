/*
 * Shows the closing notice and shuts the databases while it is in view. The first show queues
 * cerrarBases, which makes the closing backup, marks the closing and closes the three connections
 * before ending the dialog with Accepted. The session's connections are therefore closed once the
 * modal call returns.
 */
#include "app/frmCerrando.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "backup/Respaldos.h"
#include "data/Sesion.h"
#include "services/Ventanas.h"

frmCerrando::frmCerrando(Sesion& sesion, const QIcon& icono, QWidget* padre)
    : QDialog(padre), sesion_(sesion) {
    setObjectName(QStringLiteral("frmCerrando"));
    setWindowTitle(QStringLiteral("Calix"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto* imagen = new QLabel(this);
    imagen->setPixmap(icono.pixmap(32, 32));
    imagen->setAlignment(Qt::AlignTop);
    lblRespaldo_ = new QLabel(
        QStringLiteral("Recuerde realizar diariamente un respaldo de la información."), this);
    lblRespaldo_->setObjectName(QStringLiteral("lblRespaldo"));
    QFont negrita = lblRespaldo_->font();
    negrita.setBold(true);
    lblRespaldo_->setFont(negrita);
    lblEspere_ = new QLabel(QStringLiteral("Espere mientras se cierra el sistema..."), this);
    lblEspere_->setObjectName(QStringLiteral("lblEspere"));

    auto* textos = new QVBoxLayout;
    textos->addWidget(lblRespaldo_);
    textos->addSpacing(8);
    textos->addWidget(lblEspere_);
    auto* todo = new QHBoxLayout(this);
    todo->setContentsMargins(16, 16, 16, 16);
    todo->setSpacing(14);
    todo->addWidget(imagen);
    todo->addLayout(textos);
    setFixedSize(sizeHint());
}

QStringList frmCerrando::textos() const {
    return {lblRespaldo_->text(), lblEspere_->text()};
}

// QDialog sends Escape and window close requests here. Doing nothing keeps the notice open until
// cerrarBases ends it through done.
void frmCerrando::reject() {
    // Sin cuadro de control: el cierre no se interrumpe.
}

void frmCerrando::showEvent(QShowEvent* evento) {
    QDialog::showEvent(evento);
    CentrarFormulario(this, 2, 2);
    if (!activado_) {
        activado_ = true;
        // El cierre corre dentro del ciclo modal, con el aviso ya a la vista.
        QTimer::singleShot(0, this, &frmCerrando::cerrarBases);
    }
}

void frmCerrando::cerrarBases() {
    // The work below blocks the event loop, so the notice is painted now or it could stay blank
    // meanwhile.
    repaint();
    lblRespaldo_->repaint();
    // Lo escrito desde la última copia no queda sin respaldo.
    if (sesion_.conexionLocal.EstaAbierta()) {
        // The backup needs the local database open, so it goes before any mark or close. If the
        // database was not open there is no copy, but the rest of the closing still runs.
        MostrarAvisos(respaldo::Respaldos(sesion_).AlCerrar(), sesion_.mensajes, sesion_.cajas);
    }
    // Both marks are set while their connections are still open; closing first would leave them
    // nothing to work on.
    sesion_.conexionLocal.MarcarCierre(true);
    sesion_.conexionSistema.MarcarCierre(true);
    sesion_.conexionLocal.Cerrar();
    sesion_.conexionSistema.Cerrar();
    sesion_.conexionHost.Cerrar();
    hide();
    done(QDialog::Accepted);
}
