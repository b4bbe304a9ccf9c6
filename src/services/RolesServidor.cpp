/*
 * Asks the PostgreSQL server which role a user has and requests changes of role. Each function
 * first checks EsquemaCompartido: without a shared schema there are no server roles, so reads
 * answer at once with no query and Asignar throws. The numbers 0 to 3 computed in SQL are cast
 * straight to Rol, so both must keep the same order.
 */
#include "services/CBaseDatos.h"
#include "services/ErroresMotor.h"
#include "services/Roles.h"

// Lo que de los roles se pregunta al servidor o se le pide; los nombres y los textos, en
// Roles.cpp, los usan también los errores del motor.
namespace roles {

namespace {

// El dueño de la base (o un superusuario, que tiene todos los roles) puede todo.
QString sentenciaRol() {
    // The CASE tests the highest role first, so a member of both roles gets 2, not 1. to_regrole
    // gives NULL for a role that doesn't exist, and that check comes before pg_has_role, which
    // raises an error on an unknown name.
    return QStringLiteral(
               "SELECT CASE WHEN pg_has_role(session_user, d.datdba, 'MEMBER') THEN 3 WHEN "
               "to_regrole('%1') IS NOT NULL AND pg_has_role(session_user, '%1', 'MEMBER') "
               "THEN 2 WHEN to_regrole('%2') IS NOT NULL AND pg_has_role(session_user, '%2', "
               "'MEMBER') THEN 1 ELSE 0 END FROM pg_database AS d WHERE d.datname = "
               "current_database()")
        .arg(QLatin1String(kSupervisor), QLatin1String(kOperador));
}

}  // namespace

Rol LeerRol(CBaseDatos& base) {
    if (!base.motor().EsquemaCompartido()) {
        return Rol::Dueno;
    }
    // A value that isn't a number converts to 0, which is Ninguno; the bounds keep the cast within
    // the enum.
    return static_cast<Rol>(qBound(0, base.Escalar(sentenciaRol()).toInt(), 3));
}

QString UsuarioServidor(CBaseDatos& base) {
    if (!base.motor().EsquemaCompartido()) {
        return {};
    }
    return base.Escalar(QStringLiteral("SELECT session_user")).toString();
}

QList<Usuario> Usuarios(CBaseDatos& base) {
    if (!base.motor().EsquemaCompartido()) {
        return {};
    }
    QList<Usuario> lista;
    // Same ladder as sentenciaRol, applied to each login role. The escaped underscore is literal
    // in LIKE: pg_monitor is left out, while a user called pgadmin stays.
    const QString sql =
        QStringLiteral(
            "SELECT r.rolname, CASE WHEN pg_has_role(r.oid, d.datdba, 'MEMBER') THEN 3 WHEN "
            "to_regrole('%1') IS NOT NULL AND pg_has_role(r.oid, '%1', 'MEMBER') THEN 2 WHEN "
            "to_regrole('%2') IS NOT NULL AND pg_has_role(r.oid, '%2', 'MEMBER') THEN 1 ELSE 0 "
            "END FROM pg_roles AS r, pg_database AS d WHERE d.datname = current_database() AND "
            "r.rolcanlogin AND r.rolname NOT LIKE 'pg\\_%' ORDER BY r.rolname")
            .arg(QLatin1String(kSupervisor), QLatin1String(kOperador));
    auto filas = base.AbrirConsulta(sql, CBaseDatos::Instantanea);
    for (filas->MoverPrimero(); !filas->Fin(); filas->MoverSiguiente()) {
        lista.append(
            {filas->Valor(0).toString(), static_cast<Rol>(qBound(0, filas->Valor(1).toInt(), 3))});
    }
    return lista;
}

void Asignar(CBaseDatos& base, const QString& login, Rol rol) {
    if (!base.motor().EsquemaCompartido()) {
        throw ErrorBase(ErroresMotor::Generico,
                        QStringLiteral("Los roles son del servidor: con el archivo Calix.mdb "
                                       "cada equipo puede todo."));
    }
    // Without this check Dueno would fall to the last branch below and be sent as "ninguno",
    // taking the role away.
    if (rol == Rol::Dueno) {
        throw ErrorBase(ErroresMotor::ReglaValidacion,
                        QStringLiteral("El rol debe ser operador, supervisor o ninguno."));
    }
    const QString texto = rol == Rol::Operador     ? QStringLiteral("operador")
                          : rol == Rol::Supervisor ? QStringLiteral("supervisor")
                                                   : QStringLiteral("ninguno");
    // The function runs through a SELECT with bound parameters, so the login needs no quoting; its
    // result is not used.
    base.Escalar(QStringLiteral("SELECT calix_asignar_rol(?, ?)"), {login, texto});
}

}  // namespace roles
