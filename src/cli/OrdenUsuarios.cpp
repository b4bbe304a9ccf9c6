/*
 * Parses and runs the order that lists the server's users with their role or changes one user's
 * role. The parse step only fills a request; the run step refuses an engine without a shared
 * schema, then either assigns the role or prints one tab-separated line per user. Both report
 * problems in words, and the run step returns 0 or 1.
 */
#include "cli/OrdenUsuarios.h"

#include <cstdio>

#include "cli/Consola.h"
#include "data/Sesion.h"
#include "services/ErrorBase.h"

namespace {

QString nombreRol(roles::Rol rol) {
    switch (rol) {
        case roles::Rol::Dueno:
            return QStringLiteral("dueño");
        case roles::Rol::Supervisor:
            return QStringLiteral("supervisor");
        case roles::Rol::Operador:
            return QStringLiteral("operador");
        case roles::Rol::Ninguno:
            break;
    }
    // Ninguno lands here, and so would a value outside the enum, so the function returns text in
    // every case.
    return QStringLiteral("ninguno");
}

}  // namespace

bool LeerPedidoUsuarios(const QStringList& opciones, PedidoUsuarios& pedido, QString& motivo) {
    if (opciones.isEmpty()) {
        return true;
    }
    // No options means list; otherwise exactly three are needed, as in "asignar ana supervisor".
    if (opciones.size() != 3 || opciones[0] != QLatin1String("asignar")) {
        motivo = QStringLiteral(
            "Use: usuarios, o usuarios asignar LOGIN operador|supervisor|"
            "ninguno.");
        return false;
    }
    pedido.asignar = true;
    pedido.login = opciones[1].trimmed();
    // asignar and login are already set when this fails, so the request must not be used after a
    // false.
    if (pedido.login.isEmpty() || !roles::DeTexto(opciones[2], &pedido.rol)) {
        motivo =
            QStringLiteral("El rol debe ser operador, supervisor o ninguno: %1").arg(opciones[2]);
        return false;
    }
    return true;
}

int CorrerUsuarios(Sesion& sesion, const PedidoUsuarios& pedido) {
    CBaseDatos& base = sesion.conexionLocal;
    if (!base.motor().EsquemaCompartido()) {
        EscribirError(
            QStringLiteral("Con el archivo Calix.mdb no hay usuarios del servidor: en "
                           "este equipo se puede todo."));
        return 1;
    }
    try {
        if (pedido.asignar) {
            roles::Asignar(base, pedido.login, pedido.rol);
            // Both values go in one arg call, so a login that contains "%2" is not itself
            // replaced.
            EscribirError(
                pedido.rol == roles::Rol::Ninguno
                    ? QStringLiteral("El usuario %1 ya no tiene rol de Calix.").arg(pedido.login)
                    : QStringLiteral("El usuario %1 ahora es %2.")
                          .arg(pedido.login, nombreRol(pedido.rol)));
            return 0;
        }
        for (const roles::Usuario& u : roles::Usuarios(base)) {
            const QByteArray linea = (u.login + QLatin1Char('\t') + nombreRol(u.rol)).toUtf8();
            std::fwrite(linea.constData(), 1, static_cast<size_t>(linea.size()), stdout);
            std::fputc('\n', stdout);
        }
        std::fflush(stdout);
    } catch (const ErrorBase& e) {
        EscribirError(e.descripcion());
        return 1;
    }
    return 0;
}
