/*
 * Decides who may enter when the base is on a server. IngresarServidor runs before the bases are
 * opened: it tries the session's data on a separate connection and, if they are rejected, asks
 * through sesion.ingreso, storing in sesion.servidor only data that worked. TomarCuenta runs once
 * conexionLocal is open and sets the role and, with a shared schema, the operator.
 */
#include "startup/Ingreso.h"

#include "data/Sesion.h"
#include "services/CBaseDatos.h"
#include "services/ErroresMotor.h"
#include "services/Roles.h"

namespace {

// The three values go in one arg call, so a user name that contains "%2" is not expanded again.
QString sinRol(const QString& usuario) {
    return QStringLiteral(
               "El usuario '%1' no tiene un rol de Calix en el servidor (%2 o %3): pida a un "
               "supervisor que se lo asigne.")
        .arg(usuario, QLatin1String(roles::kOperador), QLatin1String(roles::kSupervisor));
}

// OtraVez is for what other data can solve, a rejected account or a user without a role; Falla
// ends the login at once, since asking again would not help.
enum class Resultado { Entra, OtraVez, Falla };

// Una conexión de prueba con esos datos: si entra y el usuario tiene un rol.
Resultado probar(const ConexionServidor& c, QString& motivo) {
    CBaseDatos prueba;
    int numero = 0;
    if (prueba.AbrirServidor(c, &numero, &motivo) != 0) {
        return numero == ErroresMotor::CuentaNoValida ? Resultado::OtraVez : Resultado::Falla;
    }
    try {
        if (roles::LeerRol(prueba) == roles::Rol::Ninguno) {
            motivo = sinRol(roles::UsuarioServidor(prueba));
            return Resultado::OtraVez;
        }
    } catch (const ErrorBase& e) {
        motivo = e.descripcion();
        return Resultado::Falla;
    }
    return Resultado::Entra;
}

}  // namespace

bool IngresarServidor(Sesion& sesion, Avisos& avisos) {
    // Here true only means "go on": nothing has been tried or asked.
    if (!sesion.motorLocal->EsquemaCompartido() || !sesion.servidor.usuario.isEmpty() ||
        !sesion.servidor.invalida.isEmpty() || !sesion.ingreso) {
        return true;
    }
    QString motivo;
    // Sin preguntar: el .pgpass del usuario del sistema o el servicio.
    switch (probar(sesion.servidor, motivo)) {
        case Resultado::Entra:
            return true;
        case Resultado::Falla:
            avisos << Aviso::DeError(motivo);
            return false;
        case Resultado::OtraVez:
            // Nadie escribió nada todavía: no es un intento fallido.
            motivo.clear();
            break;
    }
    // El usuario escrito vuelve a la ventana: lo que suele fallar es la contraseña.
    QString usuario;
    // A blank user also spends an attempt, because continue advances the counter.
    for (int intento = 1; intento <= kIntentosIngreso; ++intento) {
        // Each round starts from the session's data, so a rejected password is not carried over to
        // the next one.
        ConexionServidor c = sesion.servidor;
        c.usuario = usuario;
        if (!sesion.ingreso->Pedir(motivo, c.usuario, c.contrasena)) {
            return false;
        }
        // Only the user is trimmed; blanks at the ends of a password may be part of it.
        c.usuario = c.usuario.trimmed();
        usuario = c.usuario;
        if (c.usuario.isEmpty()) {
            motivo = QStringLiteral("Escriba su usuario del servidor.");
            continue;
        }
        switch (probar(c, motivo)) {
            case Resultado::Entra:
                sesion.servidor = c;
                return true;
            case Resultado::Falla:
                avisos << Aviso::DeError(motivo);
                return false;
            case Resultado::OtraVez:
                break;
        }
    }
    avisos << Aviso::DeError(motivo + QStringLiteral("\r\n") +
                             QStringLiteral("Tres intentos de ingreso fallidos: la aplicación "
                                            "se cerrará."));
    return false;
}

bool TomarCuenta(Sesion& sesion, Avisos& avisos) {
    CBaseDatos& base = sesion.conexionLocal;
    sesion.rol = roles::LeerRol(base);
    // Without a shared schema the role is kept as read, Ninguno included, and operador is not
    // touched.
    if (!base.motor().EsquemaCompartido()) {
        return true;
    }
    const QString usuario = roles::UsuarioServidor(base);
    if (sesion.rol == roles::Rol::Ninguno) {
        avisos << Aviso::DeError(sinRol(usuario));
        return false;
    }
    sesion.operador = usuario;
    return true;
}
