#include "services/Roles.h"

#include "services/CBaseDatos.h"
#include "services/ErroresMotor.h"

namespace roles {

namespace {

// El dueño de la base (o un superusuario, que tiene todos los roles) puede todo.
QString sentenciaRol() {
    return QStringLiteral(
               "SELECT CASE WHEN pg_has_role(session_user, d.datdba, 'MEMBER') THEN 3 WHEN "
               "to_regrole('%1') IS NOT NULL AND pg_has_role(session_user, '%1', 'MEMBER') "
               "THEN 2 WHEN to_regrole('%2') IS NOT NULL AND pg_has_role(session_user, '%2', "
               "'MEMBER') THEN 1 ELSE 0 END FROM pg_database AS d WHERE d.datname = "
               "current_database()")
        .arg(QLatin1String(kSupervisor), QLatin1String(kOperador));
}

}  // namespace

QString EnSql(QString sql) {
    return sql.replace(QLatin1String("%OPERADOR%"), QLatin1String(kOperador))
        .replace(QLatin1String("%SUPERVISOR%"), QLatin1String(kSupervisor));
}

QString Nombre(Rol rol) {
    switch (rol) {
        case Rol::Operador:
            return QString::fromLatin1(kOperador);
        case Rol::Supervisor:
            return QString::fromLatin1(kSupervisor);
        case Rol::Dueno:
            return QStringLiteral("dueño de la base");
        case Rol::Ninguno:
            break;
    }
    return QStringLiteral("ninguno");
}

bool Alcanza(Rol actual, Rol necesario) {
    return static_cast<int>(actual) >= static_cast<int>(necesario);
}

Rol LeerRol(CBaseDatos& base) {
    if (!base.motor().EsquemaCompartido()) {
        return Rol::Dueno;
    }
    return static_cast<Rol>(qBound(0, base.Escalar(sentenciaRol()).toInt(), 3));
}

QString UsuarioServidor(CBaseDatos& base) {
    if (!base.motor().EsquemaCompartido()) {
        return {};
    }
    return base.Escalar(QStringLiteral("SELECT session_user")).toString();
}

QString SoloPara(Rol necesario) {
    if (necesario == Rol::Dueno) {
        return QStringLiteral("Sólo el dueño de la base en el servidor.");
    }
    return QStringLiteral("Sólo un usuario con el rol %1 (o el dueño de la base).")
        .arg(Nombre(necesario));
}

QString Negado(Rol necesario, const QString& detalle) {
    if (necesario == Rol::Dueno) {
        return QStringLiteral(
                   "El servidor no le permite esta acción a su usuario%1: sólo la puede hacer el "
                   "dueño de la base. No se cambió nada.")
            .arg(detalle);
    }
    return QStringLiteral(
               "El servidor no le permite esta acción a su usuario%1: la puede hacer un usuario "
               "con el rol %2. No se cambió nada.")
        .arg(detalle, Nombre(necesario));
}

QList<Usuario> Usuarios(CBaseDatos& base) {
    if (!base.motor().EsquemaCompartido()) {
        return {};
    }
    QList<Usuario> lista;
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
    if (rol == Rol::Dueno) {
        throw ErrorBase(ErroresMotor::ReglaValidacion,
                        QStringLiteral("El rol debe ser operador, supervisor o ninguno."));
    }
    const QString texto = rol == Rol::Operador     ? QStringLiteral("operador")
                          : rol == Rol::Supervisor ? QStringLiteral("supervisor")
                                                   : QStringLiteral("ninguno");
    base.Escalar(QStringLiteral("SELECT calix_asignar_rol(?, ?)"), {login, texto});
}

bool DeTexto(const QString& texto, Rol* rol) {
    const QString t = texto.trimmed().toLower();
    if (t == QLatin1String("operador")) {
        *rol = Rol::Operador;
    } else if (t == QLatin1String("supervisor")) {
        *rol = Rol::Supervisor;
    } else if (t == QLatin1String("ninguno")) {
        *rol = Rol::Ninguno;
    } else {
        return false;
    }
    return true;
}

}  // namespace roles
