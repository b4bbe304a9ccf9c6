/*
 * Loads the welcome message into plain fields through a recordset that stays open for the object's
 * lifetime, so it can later be switched off in the same row; the static pair works straight on the
 * table instead.
 */
#include "data/CMsgIni.h"

#include "data/Sesion.h"
#include "services/CFormulario.h"

CMsgIni::CMsgIni(Sesion& sesion)
    : registros_(sesion.conexionSistema.AbrirConsulta(QStringLiteral("Select * From MsgConfig"))) {
    registros_->MoverPrimero();
    // Sin fila no hay mensaje que mostrar: la bienvenida queda apagada.
    if (!registros_->HayRegistroActual()) {
        return;
    }
    NombreAplicativo = registros_->Valor(QStringLiteral("NombreAplicativo")).toString();
    Mensaje = registros_->Valor(QStringLiteral("Mensaje")).toString();
    Activo = registros_->Valor(QStringLiteral("Activo")).toBool();
}

CMsgIni::~CMsgIni() = default;

void CMsgIni::NoMostrarMas() {
    // The row is looked up again on each call, so an empty table skips the edit.
    registros_->MoverPrimero();
    if (registros_->HayRegistroActual()) {
        registros_->Editar();
        registros_->Fijar(QStringLiteral("Activo"), false);
        registros_->Actualizar();
        registros_->MoverPrimero();
    }
    // Runs with or without a row, so the field ends up false either way.
    Activo = false;
}

bool CMsgIni::LeerActivo(Sesion& sesion) {
    return CFormulario::BuscarValor(sesion.conexionSistema, QStringLiteral("msgConfig"),
                                    QStringLiteral("Activo"), QStringLiteral("True"), false)
        .toBool();
}

// Touches no instance: a CMsgIni already built keeps the Activo it read.
void CMsgIni::GrabarActivo(Sesion& sesion, bool activo) {
    CFormulario::GrabarValor(sesion.conexionSistema, QStringLiteral("msgConfig"),
                             QStringLiteral("Activo"), QStringLiteral("True"), activo);
}
