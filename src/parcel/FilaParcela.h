#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>

class Sesion;

// La fila de una parcela del lote actual por su rowid. La leen la carga, el deshacer del
// historial y la verificación; no escribe nada.
namespace captura {

// Mensaje cuando otro programa cambió o borró la parcela durante la edición.
extern const QString kParcelaCambiada;

// Condición de una fila del lote actual y sus parámetros (rowid, cuit, número de lote): una
// parcela de otro lote o de otra entidad no se toca aunque se pida su rowid.
extern const QString kDondeFila;
QVariantList ClaveFila(const Sesion& sesion, qint64 id);

// La fila entera de la parcela por su rowid, si sigue en el lote actual; vacía si no.
QVariantMap LeerParcela(Sesion& sesion, qint64 id);

// Lo mismo dentro de la transacción de un cambio: en el servidor además toma la fila hasta el
// fin de la transacción (SELECT ... FOR UPDATE), así entre la comparación con lo leído y la
// escritura nadie la cambia. En el archivo ya lo hace el candado de escritura de la transacción.
QVariantMap TomarParcela(Sesion& sesion, qint64 id);

// Un valor de la fila por el nombre de su columna; el motor puede devolver los nombres en otra
// caja (el servidor, en minúsculas). Nulo si la columna no está.
QVariant ValorColumna(const QVariantMap& fila, QStringView columna);

}  // namespace captura
