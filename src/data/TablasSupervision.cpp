/*
 * Describes the tables that record the operators' work and its verification. Small helpers supply
 * the pieces that several tables share: the parcel key and the login and equipo columns. Each
 * builder joins them to its own fields, and a single list, built on first use, hands out the
 * finished definitions.
 */
#include "data/GeneraBase.h"
#include "data/TablaUltimoDomicilio.h"

namespace supervision {

namespace {

CampoDef largo(const char* nombre) {
    return {QString::fromLatin1(nombre), TipoCampo::EnteroLargo};
}

// These fields and nombresClaveParcela must name the same columns: one declares them, the other
// makes them the key.
QList<CampoDef> claveParcela() {
    return {{QStringLiteral("cuit"), TipoCampo::Doble, 0, true},
            {QStringLiteral("numero"), TipoCampo::EnteroLargo, 0, true},
            largo("par_Planilla"),
            largo("par_Pdo"),
            largo("par_Pda"),
            largo("par_ParN")};
}

// Quién, además del operador: el usuario del sistema del equipo y el equipo (data/Cuentas.h).
QList<CampoDef> cuenta() {
    return {{QStringLiteral("login"), TipoCampo::Texto, 64},
            {QStringLiteral("equipo"), TipoCampo::Texto, 255}};
}

QStringList nombresClaveParcela() {
    return {QStringLiteral("cuit"),    QStringLiteral("numero"),  QStringLiteral("par_Planilla"),
            QStringLiteral("par_Pdo"), QStringLiteral("par_Pda"), QStringLiteral("par_ParN")};
}

TablaDef trabajoOperador() {
    // Contadores que se suman al guardar: una fila por operador, día y lote.
    TablaDef t{QStringLiteral("TrabajoOperador"),
               {{QStringLiteral("cuit"), TipoCampo::Doble, 0, true},
                {QStringLiteral("numero"), TipoCampo::EnteroLargo, 0, true},
                {QStringLiteral("operador"), TipoCampo::Texto, 64, true},
                {QStringLiteral("dia"), TipoCampo::Texto, 10, true}},
               {QStringLiteral("cuit"), QStringLiteral("numero"), QStringLiteral("operador"),
                QStringLiteral("dia")}};
    // These counters stay outside the key, so further work on the same day and lot adds to the
    // existing row.
    for (const char* c :
         {"cargadas", "noUbicadas", "correcciones", "teclas", "msTrabajo", "msPausa",
          "camposVerificados", "erroresOperador", "erroresVerificador"}) {
        t.campos << largo(c);
    }
    t.campos << cuenta();
    return t;
}

// The key is the parcel alone, so the table keeps one operator and date per parcel, not a list of
// successive loads.
TablaDef cargaParcela() {
    TablaDef t{QStringLiteral("CargaParcela"), claveParcela(), nombresClaveParcela()};
    t.campos << CampoDef{QStringLiteral("operador"), TipoCampo::Texto, 64}
             << CampoDef{QStringLiteral("fecha"), TipoCampo::FechaHora} << cuenta();
    return t;
}

// With muestra in the key, a lot can have several samples, each with its own seed and percentage.
// The 20 characters of semilla fit even the largest unsigned 64-bit number, 18446744073709551615.
TablaDef muestraVerificacion() {
    TablaDef t{QStringLiteral("MuestraVerificacion"),
               {{QStringLiteral("cuit"), TipoCampo::Doble, 0, true},
                {QStringLiteral("numero"), TipoCampo::EnteroLargo, 0, true},
                largo("muestra"),
                // La semilla entera del sorteo, en texto: no cabe en un Long.
                {QStringLiteral("semilla"), TipoCampo::Texto, 20},
                largo("porcentaje"),
                {QStringLiteral("supervisor"), TipoCampo::Texto, 64},
                {QStringLiteral("fecha"), TipoCampo::FechaHora}},
               {QStringLiteral("cuit"), QStringLiteral("numero"), QStringLiteral("muestra")}};
    return t;
}

// Here muestra is an ordinary column, not part of the key: a parcel has one row, whichever sample
// it came from.
TablaDef parcelaVerificada() {
    TablaDef t{QStringLiteral("ParcelaVerificada"), claveParcela(), nombresClaveParcela()};
    t.campos << largo("muestra") << CampoDef{QStringLiteral("operador"), TipoCampo::Texto, 64}
             << CampoDef{QStringLiteral("verificador"), TipoCampo::Texto, 64}
             << CampoDef{QStringLiteral("verificada"), TipoCampo::SiNo} << largo("campos")
             << largo("erroresOperador") << largo("erroresVerificador")
             << CampoDef{QStringLiteral("fecha"), TipoCampo::FechaHora} << cuenta();
    return t;
}

}  // namespace

// The migration's tablas() walks this list, so a table added here is also moved between the file
// and the server.
const QList<TablaDef>& TablasSupervision() {
    static const QList<TablaDef> tablas{trabajoOperador(), cargaParcela(), muestraVerificacion(),
                                        parcelaVerificada(), TablaUltimoDomicilio()};
    return tablas;
}

}  // namespace supervision
