/*
 * Turns roles into server names, SQL and user messages, and parses and compares them without
 * touching the database. SQL and messages take their names from the same two header constants. The
 * short words DeTexto accepts are separate literals, not the names Nombre returns for those roles.
 */
#include "services/Roles.h"

namespace roles {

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
    // Relies on the enum running from least to most: Supervisor (2) reaches Operador (1), but not
    // Dueno (3). Reordering it would also break the numbers LeerRol casts.
    return static_cast<int>(actual) >= static_cast<int>(necesario);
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
    // The two-argument arg fills both places in one pass, so a "%2" inside detalle stays as text.
    return QStringLiteral(
               "El servidor no le permite esta acción a su usuario%1: la puede hacer un usuario "
               "con el rol %2. No se cambió nada.")
        .arg(detalle, Nombre(necesario));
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
        // *rol is left untouched here, so the caller keeps its earlier value.
        return false;
    }
    return true;
}

}  // namespace roles
