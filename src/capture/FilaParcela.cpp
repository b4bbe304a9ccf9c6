/*
 * Reads one Parcelas row into a map from column name to value and, on a server engine, locks it.
 * Both operations share one condition and one key, so a row is found only while its rowid, cuit
 * and numero still match the session's current lot.
 */
#include "capture/FilaParcela.h"

#include "data/Sesion.h"
#include "services/CBaseDatos.h"
#include "services/CRegistros.h"

namespace captura {

const QString kParcelaCambiada = QStringLiteral(
    "Otro programa modificó o eliminó esta parcela mientras se la editaba. No se grabó ningún "
    "dato: vuelva a buscar la parcela y cargue el domicilio otra vez.");

const QString kDondeFila = QStringLiteral(" WHERE rowid=? AND cuit=? AND numero=?");

// The order must follow the three placeholders of kDondeFila: rowid, cuit, numero.
QVariantList ClaveFila(const Sesion& sesion, qint64 id) {
    return {id, sesion.cuitActual.toLongLong(), sesion.numeroActual};
}

void BloquearFila(Sesion& sesion, qint64 id) {
    // FOR UPDATE holds the row only until the transaction ends, so call this inside the
    // transaction that will write it.
    if (sesion.conexionLocal.EsServidor()) {
        sesion.conexionLocal.Escalar(QStringLiteral("SELECT rowid FROM Parcelas") + kDondeFila +
                                         QStringLiteral(" FOR UPDATE"),
                                     ClaveFila(sesion, id));
    }
}

QVariantMap LeerParcela(Sesion& sesion, qint64 id) {
    auto registros =
        sesion.conexionLocal.AbrirConsulta(QStringLiteral("SELECT * FROM Parcelas") + kDondeFila,
                                           CBaseDatos::Instantanea, ClaveFila(sesion, id));
    QVariantMap fila;
    // An empty map tells the caller that the row is gone or belongs to another lot.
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

}  // namespace captura
