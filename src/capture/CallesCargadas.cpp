#include "capture/CallesCargadas.h"

#include "data/ClaveCalle.h"
#include "data/GeneraBase.h"
#include "data/Sesion.h"
#include "data/general.h"
#include "services/CBaseDatos.h"
#include "services/CRegistros.h"

namespace captura {

namespace {

// Las parcelas con calle de la entidad en un partido (cuit y partido, los dos primeros
// parámetros) elegidas por la clave de su calle (%1 en la condición): lo que lee del índice de
// las calles cargadas.
QString sobreCallesCargadas(const char* columnas, const char* condicion) {
    return QStringLiteral("SELECT %1 FROM Parcelas WHERE cuit=? AND par_Pdo=? AND ")
               .arg(QLatin1String(columnas)) +
           QLatin1String(kCallesCargadas) + QStringLiteral(" AND ") +
           QString::fromLatin1(condicion).arg(ExpresionClaveCalle(QStringLiteral("par_Calle")));
}

QVariant cuitDe(const Sesion& sesion) {
    bool valido = false;
    const qint64 cuit = sesion.cuitActual.toLongLong(&valido);
    return valido ? QVariant(cuit) : QVariant();
}

}  // namespace

QString ConsultaCallesParecidas() {
    // Se arma una vez: se pide con cada tecla. Sin sumar las formas de una misma clave (una
    // función de ventana triplicaba el tiempo con una sola letra escrita).
    static const QString sql = sobreCallesCargadas(
        "par_Calle, count(*) AS veces",
        "%1>=? AND %1<? GROUP BY %1, par_Calle ORDER BY veces DESC, %1, par_Calle LIMIT ?");
    return sql;
}

QStringList CallesParecidas(Sesion& sesion, qint32 partido, const QString& comienzo, int limite) {
    QStringList calles;
    const QString desde = ClaveCalle(comienzo);
    if (desde.size() < kLetrasParaOfrecer || limite <= 0 || PrimerCaracterNoLatin1(desde) >= 0) {
        return calles;
    }
    // Las claves que empiezan con lo escrito van de él (incluido) a él con su último carácter
    // siguiente (excluido): un rango del índice, sin LIKE.
    QString hasta = desde;
    hasta.back() = QChar(hasta.back().unicode() + 1);
    const auto leer = [&](const QString& hastaClave) {
        QStringList leidas;
        auto filas = sesion.conexionLocal.AbrirConsulta(
            ConsultaCallesParecidas(), CBaseDatos::Instantanea,
            {cuitDe(sesion), partido, desde, hastaClave, limite});
        for (filas->MoverPrimero(); !filas->Fin(); filas->MoverSiguiente()) {
            leidas << filas->Valor(0).toString();
        }
        return leidas;
    };
    calles = leer(hasta);
    // La calle escrita entera va primero: si no, → completaría "Mitre" como una "Mitre Bis"
    // más usada. Se busca aparte (sólo su clave, un tramo mínimo del índice) y nada más cuando
    // no encabeza ya la lista: ordenar todo el comienzo por ella costaba en cada tecla.
    if (!calles.isEmpty() && ClaveCalle(calles.first()) != desde) {
        const QStringList exactas = leer(desde + QChar(1));
        for (qsizetype i = exactas.size() - 1; i >= 0; --i) {
            calles.removeAll(exactas[i]);
            calles.prepend(exactas[i]);
        }
        while (calles.size() > limite) {
            calles.removeLast();
        }
    }
    return calles;
}

std::optional<CodigoDeCalle> CodigoDeLaCalle(Sesion& sesion, qint32 partido, const QString& calle) {
    const QString clave = ClaveCalle(calle);
    if (clave.trimmed().isEmpty() || PrimerCaracterNoLatin1(clave) >= 0) {
        return std::nullopt;
    }
    // Las filas de la calle salen del índice de las calles cargadas (su clave igual a la
    // escrita); sólo las últimas se leen de la tabla.
    static const QString sql =
        QStringLiteral("SELECT par_CodPo, par_CodLoc, count(*) AS veces FROM (") +
        sobreCallesCargadas("par_CodPo, par_CodLoc",
                            "%1=? AND par_CodPo>0 AND par_CodLoc>0 ORDER BY rowid DESC LIMIT ?") +
        QStringLiteral(
            ") AS calle GROUP BY par_CodPo, par_CodLoc ORDER BY veces DESC, par_CodPo, "
            "par_CodLoc LIMIT 1");
    auto filas = sesion.conexionLocal.AbrirConsulta(
        sql, CBaseDatos::Instantanea, {cuitDe(sesion), partido, clave, kParcelasDeLaCalle});
    filas->MoverPrimero();
    if (filas->Fin()) {
        return std::nullopt;
    }
    return CodigoDeCalle{filas->Valor(0).toInt(), filas->Valor(1).toInt()};
}

}  // namespace captura
