#include "data/TablasHistorial.h"

#include "services/CBaseDatos.h"

namespace historial {

void CrearTablas(CBaseDatos& base) {
    base.Ejecutar(
        QStringLiteral("CREATE TABLE IF NOT EXISTS HistorialOperadores (id INTEGER PRIMARY KEY, "
                       "nombre TEXT NOT NULL UNIQUE) STRICT"));
    // Las columnas de la parcela son nulas en los hechos del lote; instante en milisegundos
    // UTC; referencia: el evento que deshace un Deshacer.
    base.Ejecutar(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS HistorialEventos (id INTEGER PRIMARY KEY, "
        "entidad INTEGER NOT NULL, lote INTEGER NOT NULL, planilla INTEGER, partido INTEGER, "
        "partida INTEGER, parcela INTEGER, operador INTEGER NOT NULL, instante INTEGER NOT "
        "NULL, tipo INTEGER NOT NULL, referencia INTEGER, cantidad INTEGER, detalle TEXT) "
        "STRICT"));
    // Sin rowid: la clave es la fila, un cambio no paga un índice aparte.
    base.Ejecutar(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS HistorialCambios (evento INTEGER NOT NULL, columna INTEGER "
        "NOT NULL, antes ANY, despues ANY, PRIMARY KEY (evento, columna)) STRICT, WITHOUT "
        "ROWID"));
    // El lote ordenado por evento (el índice lleva el id al final): la ventana lee las
    // primeras filas sin ordenar nada.
    base.Ejecutar(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS HistorialEventos_Lote ON HistorialEventos (entidad, lote)"));
    base.Ejecutar(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS HistorialEventos_Parcela ON HistorialEventos (partida, "
        "partido, parcela, planilla) WHERE partida IS NOT NULL"));
    base.Ejecutar(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS HistorialEventos_Operador ON HistorialEventos (operador, "
        "entidad, lote)"));
    base.Ejecutar(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS HistorialEventos_Deshecho ON HistorialEventos (referencia) "
        "WHERE tipo=3"));
    // El filtro por día: un día viejo no recorre el lote desde el final.
    base.Ejecutar(
        QStringLiteral("CREATE INDEX IF NOT EXISTS HistorialEventos_Instante ON "
                       "HistorialEventos (entidad, lote, instante)"));
    // El filtro por tipo: un tipo raro (la importación) no recorre todo el lote.
    base.Ejecutar(
        QStringLiteral("CREATE INDEX IF NOT EXISTS HistorialEventos_Tipo ON "
                       "HistorialEventos (entidad, lote, tipo)"));
}

bool TablasPresentes(CBaseDatos& base) {
    return base.Escalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' AND "
                                       "name IN ('HistorialOperadores','HistorialEventos',"
                                       "'HistorialCambios')"))
               .toInt() == 3;
}

}  // namespace historial
