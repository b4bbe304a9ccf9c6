/*
 * Fetches one row of Parcelas as a map from column name to value. LeerParcela and TomarParcela run
 * the same query and differ in the engine's locking suffix, which goes after the WHERE.
 * ValorColumna then picks a value out of that map.
 */
#include "parcel/FilaParcela.h"

#include "data/Sesion.h"
#include "services/CBaseDatos.h"
#include "services/CRegistros.h"

namespace captura {

const QString kParcelaCambiada = QStringLiteral(
    "Otro programa modificó o eliminó esta parcela mientras se la editaba. No se grabó ningún "
    "dato: vuelva a buscar la parcela y cargue el domicilio otra vez.");

const QString kDondeFila = QStringLiteral(" WHERE rowid=? AND cuit=? AND numero=?");

// The order must follow the three placeholders of kDondeFila: rowid, cuit, lot number. Callers
// that add parameters of their own have to keep these three together.
QVariantList ClaveFila(const Sesion& sesion, qint64 id) {
    return {id, sesion.cuitActual.toLongLong(), sesion.numeroActual};
}

namespace {

QVariantMap leer(Sesion& sesion, qint64 id, const QString& sufijo) {
    auto registros = sesion.conexionLocal.AbrirConsulta(
        QStringLiteral("SELECT * FROM Parcelas") + kDondeFila + sufijo, CBaseDatos::Instantanea,
        ClaveFila(sesion, id));
    QVariantMap fila;
    if (registros->CantidadRegistros() == 0) {
        return fila;
    }
    registros->MoverPrimero();
    const QStringList& campos = registros->Campos();
    for (int i = 0; i < campos.size(); ++i) {
        fila.insert(campos[i], registros->Valor(i));
    }
    return fila;
}

}  // namespace

QVariantMap LeerParcela(Sesion& sesion, qint64 id) {
    return leer(sesion, id, {});
}

QVariantMap TomarParcela(Sesion& sesion, qint64 id) {
    return leer(sesion, id, sesion.conexionLocal.motor().BloqueoFila());
}

QVariant ValorColumna(const QVariantMap& fila, QStringView columna) {
    const auto exacto = fila.constFind(columna.toString());
    if (exacto != fila.cend()) {
        return exacto.value();
    }
    // Map keys are case sensitive, so a name that differs in case takes this linear pass after the
    // direct lookup misses.
    for (auto it = fila.cbegin(); it != fila.cend(); ++it) {
        if (it.key().compare(columna, Qt::CaseInsensitive) == 0) {
            return it.value();
        }
    }
    return {};
}

}  // namespace captura
