#include "data/TablasHistorial.h"

#include "services/CBaseDatos.h"

namespace historial {

namespace {

// Las mismas tablas en los dos motores, con los tipos de cada uno: en el servidor el id es una
// identidad y los valores de antes y después van como texto (el archivo los guarda con su tipo).
void crearTablas(CBaseDatos& base) {
    const Motor& m = base.motor();
    const QString entero = m.TipoEntero();
    base.Ejecutar(m.CrearTabla(true) +
                  QStringLiteral("HistorialOperadores (id %1, nombre %2 NOT NULL UNIQUE)")
                      .arg(m.ClaveNumerada(), m.TipoTexto()) +
                  m.FinTabla());
    // Las columnas de la parcela son nulas en los hechos del lote; instante en milisegundos
    // UTC; referencia: el evento que deshace un Deshacer.
    base.Ejecutar(m.CrearTabla(true) +
                  QStringLiteral("HistorialEventos (id %1, entidad %2 NOT NULL, lote %2 NOT NULL, "
                                 "planilla %2, partido %2, partida %2, parcela %2, operador %2 "
                                 "NOT NULL, instante %2 NOT NULL, tipo %2 NOT NULL, referencia "
                                 "%2, cantidad %2, detalle %3, login %3, equipo %3)")
                      .arg(m.ClaveNumerada(), entero, m.TipoTexto()) +
                  m.FinTabla());
    // Sin rowid: la clave es la fila, un cambio no paga un índice aparte.
    base.Ejecutar(m.CrearTabla(true) +
                  QStringLiteral("HistorialCambios (evento %1 NOT NULL, columna %1 NOT NULL, "
                                 "antes %2, despues %2, PRIMARY KEY (evento, columna))")
                      .arg(entero, m.TipoValor()) +
                  m.FinTabla(true));
}

void crearIndices(CBaseDatos& base) {
    // El lote ordenado por evento (el índice lleva el id al final): la ventana lee las
    // primeras filas sin ordenar nada.
    base.Ejecutar(QStringLiteral("CREATE INDEX IF NOT EXISTS HistorialEventos_Lote ON "
                                 "HistorialEventos (%1)")
                      .arg(base.motor()
                               .CamposIndice({QStringLiteral("entidad"), QStringLiteral("lote")},
                                             QStringLiteral("id"))
                               .join(QStringLiteral(", "))));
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

}  // namespace

void CrearTablas(CBaseDatos& base) {
    crearTablas(base);
    crearIndices(base);
}

bool TablasPresentes(CBaseDatos& base) {
    return base.Escalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' AND "
                                       "name IN ('HistorialOperadores','HistorialEventos',"
                                       "'HistorialCambios')"))
               .toInt() == 3;
}

const QStringList& ColumnasSeguidas() {
    // El código guardado es la posición: sólo se agregan al final.
    static const QStringList columnas{
        QStringLiteral("par_Calle"),     QStringLiteral("par_Nro"),
        QStringLiteral("par_Medio"),     QStringLiteral("par_Localidad"),
        QStringLiteral("par_CodLoc"),    QStringLiteral("par_CodPo"),
        QStringLiteral("par_EstBa"),     QStringLiteral("par_EstEd"),
        QStringLiteral("par_EstEC"),     QStringLiteral("par_Actividad"),
        QStringLiteral("par_NoUbicada"), QStringLiteral("par_Cargado"),
        QStringLiteral("par_Fecha"),     QStringLiteral("par_Nomen"),
        QStringLiteral("par_Enviado"),   QStringLiteral("par_FecEnvio")};
    return columnas;
}

}  // namespace historial
