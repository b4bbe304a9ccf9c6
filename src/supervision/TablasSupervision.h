#pragma once

#include <QList>

struct TablaDef;

// Tablas de la supervisión en Calix.mdb: el trabajo de cada operador por día y lote, quién cargó
// cada parcela, las muestras de verificación y las parcelas verificadas. Las crean la creación
// de la base y la migración de un archivo anterior.
namespace supervision {

const QList<TablaDef>& TablasSupervision();

}  // namespace supervision
