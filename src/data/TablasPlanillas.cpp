/*
 * Defines a table of sheet states and a partial index over unlocated parcels, and installs them.
 * For an older file, it first looks for both and opens its own transaction if something is
 * missing; otherwise the caller provides the transaction. On a PostgreSQL server, a trigger also
 * limits who may change the states, so the table must already exist.
 */
#include "data/TablasPlanillas.h"

#include "services/CBaseDatos.h"
#include "services/Roles.h"
#include "services/Transaccion.h"

namespace planillas {

// The index holds only rows that meet the par_NoUbicada condition, so a query must carry that
// condition to use it.
const IndiceDef& IndicePlanillas() {
    // Las parcelas no ubicadas son pocas: la importación no escribe en este índice y el listado
    // de planillas no recorre la tabla para contarlas.
    static const IndiceDef indice{
        QStringLiteral("Parcelas_NoUbicadas"),
        QStringLiteral("Parcelas"),
        {QStringLiteral("cuit"), QStringLiteral("numero"), QStringLiteral("par_Planilla")},
        QStringLiteral("par_NoUbicada=True")};
    return indice;
}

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
    // Swaps the opening for the one that accepts an existing table; this relies on the sentence
    // starting with exactly what CrearTabla(false) returns.
    sql.replace(0, motor.CrearTabla(false).size(), motor.CrearTabla(true));
    base.Ejecutar(sql);
    QString indice = SentenciaCrearIndice(IndicePlanillas(), motor);
    // 12 is the length of "CREATE INDEX", so the index name that follows is kept.
    indice.replace(0, 12, QStringLiteral("CREATE INDEX IF NOT EXISTS"));
    base.Ejecutar(indice);
}

void CrearGuardiaServidor(CBaseDatos& base) {
    // Every change passes if either role is absent, or if the user is a supervisor or not an
    // operator. COALESCE gives OLD on DELETE, where NEW is null and returning null would cancel
    // the deletion. IS NOT DISTINCT FROM counts two nulls as equal, so an empty nota does not
    // block an operator's step.
    base.Ejecutar(roles::EnSql(QStringLiteral(
        "CREATE OR REPLACE FUNCTION calix_planilla_guardia() RETURNS trigger LANGUAGE plpgsql "
        "AS $$\n"
        "BEGIN\n"
        "  IF to_regrole('%OPERADOR%') IS NULL OR to_regrole('%SUPERVISOR%') IS NULL\n"
        "     OR pg_has_role(current_user, '%SUPERVISOR%', 'MEMBER')\n"
        "     OR NOT pg_has_role(current_user, '%OPERADOR%', 'MEMBER') THEN\n"
        "    RETURN COALESCE(NEW, OLD);\n"
        "  END IF;\n"
        "  IF TG_OP = 'UPDATE' AND NEW.persona IS NOT DISTINCT FROM OLD.persona\n"
        "     AND NEW.nota IS NOT DISTINCT FROM OLD.nota\n"
        "     AND ((OLD.estado = 'devuelta' AND NEW.estado = 'en carga')\n"
        "       OR (OLD.estado = 'aprobada' AND NEW.estado = 'cargada')) THEN\n"
        "    RETURN NEW;\n"
        "  END IF;\n"
        "  RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = 'Sólo un supervisor asigna, "
        "aprueba o devuelve planillas.';\n"
        "END\n"
        "$$")));
    base.Ejecutar(QStringLiteral(
        "CREATE OR REPLACE TRIGGER PlanillaEstado_Guardia BEFORE INSERT OR UPDATE OR DELETE ON "
        "PlanillaEstado FOR EACH ROW EXECUTE FUNCTION calix_planilla_guardia()"));
}

void AgregarTablaPlanillas(CBaseDatos& base) {
    // With the table present but not the index, the count is 1 and the creation still runs,
    // leaving the table as it is.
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
