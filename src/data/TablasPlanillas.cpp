#include "data/TablasPlanillas.h"

#include "services/CBaseDatos.h"
#include "services/Transaccion.h"

namespace planillas {

namespace {

// Las parcelas no ubicadas son pocas: la importación no escribe en este índice y el listado de
// planillas no recorre la tabla para contarlas.
QString sentenciaIndice(const Motor& motor) {
    return QStringLiteral(
               "CREATE INDEX IF NOT EXISTS Parcelas_NoUbicadas ON Parcelas (%1) "
               "WHERE par_NoUbicada=True")
        .arg(motor
                 .CamposIndice({QStringLiteral("cuit"), QStringLiteral("numero"),
                                QStringLiteral("par_Planilla")},
                               QStringLiteral("rowid"))
                 .join(QStringLiteral(", ")));
}

}  // namespace

const TablaDef& TablaPlanillaEstado() {
    // Una fila por planilla que alguien asignó, aprobó o devolvió; sin fila, la planilla está
    // sin asignar. "en carga" y "cargada" se leen de las parcelas, no de aquí.
    static const TablaDef tabla{
        QStringLiteral("PlanillaEstado"),
        {{QStringLiteral("cuit"), TipoCampo::Doble, 0, true},
         {QStringLiteral("numero"), TipoCampo::EnteroLargo, 0, true},
         {QStringLiteral("planilla"), TipoCampo::EnteroLargo, 0, true},
         {QStringLiteral("estado"), TipoCampo::Texto, 12, true},
         {QStringLiteral("persona"), TipoCampo::Texto, 64},
         {QStringLiteral("nota"), TipoCampo::Texto, 255},
         {QStringLiteral("cambio"), TipoCampo::FechaHora},
         {QStringLiteral("quien"), TipoCampo::Texto, 64}},
        {QStringLiteral("cuit"), QStringLiteral("numero"), QStringLiteral("planilla")}};
    return tabla;
}

void CrearTablaPlanillas(CBaseDatos& base) {
    const Motor& motor = base.motor();
    QString sql = SentenciaCrearTabla(TablaPlanillaEstado(), motor);
    sql.replace(0, motor.CrearTabla(false).size(), motor.CrearTabla(true));
    base.Ejecutar(sql);
    base.Ejecutar(sentenciaIndice(motor));
}

void AgregarTablaPlanillas(CBaseDatos& base) {
    const bool tabla = base.Escalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE "
                                                   "name IN ('PlanillaEstado', "
                                                   "'Parcelas_NoUbicadas') COLLATE NOCASE"))
                           .toInt() == 2;
    if (tabla) {
        return;
    }
    Transaccion transaccion(base);
    CrearTablaPlanillas(base);
    transaccion.Confirmar();
}

}  // namespace planillas
