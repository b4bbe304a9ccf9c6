/*
 * Shows the login dialog and hands back what was typed. IngresoVentana::Pedir builds a new dialog
 * for each request, with the previous rejection and user already in place, and reads the fields
 * through the accessors.
 */
#include "startup/frmIngreso.h"

#include "ui_frmIngreso.h"

frmIngreso::frmIngreso(const QString& servidor, const QString& motivo, const QString& usuario,
                       QWidget* padre)
    : QDialog(padre), ui_(std::make_unique<Ui::frmIngreso>()) {
    ui_->setupUi(this);
    ui_->lblServidor->setText(
        QStringLiteral("Ingrese con su usuario y contraseña del servidor %1.").arg(servidor));
    ui_->lblMotivo->setText(motivo);
    ui_->lblMotivo->setVisible(!motivo.isEmpty());
    ui_->txtUsuario->setText(usuario);
    // Un usuario ya escrito (el rechazo fue por la contraseña): el cursor va a la contraseña.
    (usuario.isEmpty() ? ui_->txtUsuario : ui_->txtContrasena)->setFocus();
    // Accepting does not check the fields; a blank user is dealt with by IngresarServidor.
    connect(ui_->cmdAceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->cmdCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

frmIngreso::~frmIngreso() = default;

QLineEdit* frmIngreso::txtUsuario() const {
    return ui_->txtUsuario;
}
QLineEdit* frmIngreso::txtContrasena() const {
    return ui_->txtContrasena;
}
QLabel* frmIngreso::lblMotivo() const {
    return ui_->lblMotivo;
}
QPushButton* frmIngreso::cmdAceptar() const {
    return ui_->cmdAceptar;
}
QPushButton* frmIngreso::cmdCancelar() const {
    return ui_->cmdCancelar;
}

// If the dialog is not accepted, usuario and contrasena keep the values they came with.
bool IngresoVentana::Pedir(const QString& motivo, QString& usuario, QString& contrasena) {
    frmIngreso ventana(servidor_, motivo, usuario);
    if (mostrar) {
        mostrar(ventana);
    }
    // mostrar may have accepted the dialog already; then exec(), which would wait for an answer,
    // is skipped. A dialog that mostrar rejected is still opened.
    if (ventana.result() != QDialog::Accepted && ventana.exec() != QDialog::Accepted) {
        return false;
    }
    usuario = ventana.txtUsuario()->text();
    contrasena = ventana.txtContrasena()->text();
    // La contraseña no queda en la ventana que se destruye con ella.
    ventana.txtContrasena()->clear();
    return true;
}
