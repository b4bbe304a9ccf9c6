#pragma once

#include <QtGlobal>

class CBaseDatos;

// En el servidor, el candado de un lote hasta el fin de la transacción abierta: exclusivo para
// importar, generar y eliminar el lote; compartido para guardar una parcela. Los demás lotes
// siguen libres. En el archivo no hace nada: su candado de escritura ya es de toda la base.
enum class UsoLote { Exclusivo, Compartido };

// Espera lo que espera la conexión un candado ajeno y, si no llega, lanza ErrorBase
// (ArchivoEnUso) diciendo que el lote se está importando o generando en otro puesto.
void TomarLote(CBaseDatos& base, qint64 cuit, qint32 numero, UsoLote uso);
