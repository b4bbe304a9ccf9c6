#include <QStringList>

#include "data/Cuentas.h"
#include "data/GeneraBase.h"
#include "data/TablasHistorial.h"
#include "data/TablasPlanillas.h"
#include "services/CBaseDatos.h"
#include "services/ConsultaInterna.h"
#include "services/Transaccion.h"

namespace {

// Candado del esquema entre los puestos de la oficina (pg_advisory_xact_lock).
constexpr qint64 kCandadoEsquema = 0x43616c6978;  // "Calix"

// Funciones que las sentencias comunes usan y el servidor no trae: iif de SQLite, la fecha
// válida del motor y el número con ceros delante de la nomenclatura (printf %0*d de SQLite).
const char* const kFunciones[] = {
    "CREATE OR REPLACE FUNCTION iif(boolean, anycompatible, anycompatible) RETURNS "
    "anycompatible LANGUAGE sql IMMUTABLE AS 'SELECT CASE WHEN $1 THEN $2 ELSE $3 END'",
    // Un Sí/No (0/1) como condición, como en SQLite.
    "CREATE OR REPLACE FUNCTION iif(bigint, anycompatible, anycompatible) RETURNS "
    "anycompatible LANGUAGE sql IMMUTABLE AS 'SELECT CASE WHEN $1<>0 THEN $2 ELSE $3 END'",
    "CREATE OR REPLACE FUNCTION calix_minusculas(text) RETURNS text LANGUAGE sql IMMUTABLE "
    "PARALLEL SAFE AS 'SELECT lower($1 COLLATE \"C\")'",
    "CREATE OR REPLACE FUNCTION calix_fecha(t text) RETURNS boolean LANGUAGE plpgsql IMMUTABLE "
    "AS $$ BEGIN IF t IS NULL THEN RETURN NULL; END IF; IF t !~ "
    "'^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}$' THEN RETURN false; END IF; "
    "RETURN to_char(t::timestamp, 'YYYY-MM-DD HH24:MI:SS') = t; EXCEPTION WHEN others THEN "
    "RETURN false; END $$",
    "CREATE OR REPLACE FUNCTION calix_cifras(n bigint, cifras integer) RETURNS text LANGUAGE "
    "sql IMMUTABLE AS $$ SELECT CASE WHEN coalesce(n, 0) < 0 THEN '-' || "
    "lpad((-n)::text, greatest(cifras, length((-n)::text)), '0') ELSE "
    "lpad(coalesce(n, 0)::text, greatest(cifras, length(coalesce(n, 0)::text)), '0') END $$",
    // Las reservas de "Mod": el reloj del servidor (no el del puesto, que puede estar
    // adelantado) y si la ejecución que la tiene sigue conectada (application_name de su
    // conexión, 'Calix ' y su sesión).
    "CREATE OR REPLACE FUNCTION calix_ahora(bigint) RETURNS bigint LANGUAGE sql VOLATILE AS "
    "'SELECT (extract(epoch FROM clock_timestamp()) * 1000)::bigint'",
    "CREATE OR REPLACE FUNCTION calix_sesion_viva(text) RETURNS boolean LANGUAGE sql STABLE AS "
    "$$ SELECT EXISTS (SELECT 1 FROM pg_stat_activity WHERE application_name = 'Calix ' || $1) "
    "$$",
    // COLLATE NOCASE de SQLite (la búsqueda de letras del listado): sin mirar mayúsculas.
    "CREATE COLLATION IF NOT EXISTS nocase (provider = icu, locale = 'und-u-ks-level2', "
    "deterministic = false)",
};

bool existeTabla(CBaseDatos& base, const QString& tabla) {
    return base.Escalar(QStringLiteral("SELECT count(*) FROM pg_tables WHERE schemaname = "
                                       "current_schema() AND tablename = ?"),
                        {tabla.toLower()})
               .toInt() > 0;
}

}  // namespace

void RegistrarNombresEsquema() {
    QStringList nombres;
    QList<TablaDef> tablas = EsquemaLocal();
    tablas << TablaGeneracionEnCurso() << TablaReservaParcela() << supervision::TablasSupervision();
    tablas << planillas::TablaPlanillaEstado();
    for (const TablaDef& t : tablas) {
        nombres << t.nombre;
        for (const CampoDef& c : t.campos) {
            nombres << c.nombre;
        }
    }
    consulta::RegistrarCampos(nombres);
}

bool PrepararEsquemaServidor(CBaseDatos& base) {
    RegistrarNombresEsquema();
    // Una base al día no pide el candado ni repasa nada: es el arranque de todos los días.
    // Una base de la misma versión sin las funciones de las reservas también se completa.
    if (existeTabla(base, QStringLiteral("VersionEsquema")) &&
        base.Escalar(QStringLiteral("SELECT max(version) FROM VersionEsquema WHERE "
                                    "to_regprocedure('calix_sesion_viva(text)') IS NOT NULL AND ") +
                     QLatin1String(cuentas::CondicionServidorAlDia()))
                .toInt() >= kVersionEsquema) {
        return false;
    }
    Transaccion transaccion(base);
    base.Ejecutar(QStringLiteral("SELECT pg_advisory_xact_lock(?)"), {kCandadoEsquema});
    const bool vacia = !existeTabla(base, QStringLiteral("Parcelas"));
    for (const char* f : kFunciones) {
        base.Ejecutar(QString::fromUtf8(f));
    }
    QList<TablaDef> tablas = EsquemaLocal();
    tablas << TablaGeneracionEnCurso() << TablaReservaParcela() << supervision::TablasSupervision();
    for (const TablaDef& t : tablas) {
        base.Ejecutar(SentenciaCrearTabla(t, base.motor()));
    }
    // Las columnas agregadas por versiones posteriores, en una base de una versión anterior.
    const TablaDef& parcelas = TablaEsquema(QStringLiteral("Parcelas"));
    for (const QString& columna : ColumnasTardias()) {
        for (const CampoDef& c : parcelas.campos) {
            if (c.nombre == columna) {
                base.Ejecutar(QStringLiteral("ALTER TABLE Parcelas ADD COLUMN IF NOT EXISTS ") +
                              DefinicionColumna(c, false, false, base.motor()));
            }
        }
    }
    historial::CrearTablas(base);
    planillas::CrearTablaPlanillas(base);
    planillas::CrearGuardiaServidor(base);
    for (const IndiceDef& i : IndicesLocales()) {
        QString sql = SentenciaCrearIndice(i, base.motor());
        sql.replace(0, 12, QStringLiteral("CREATE INDEX IF NOT EXISTS"));
        base.Ejecutar(sql);
    }
    // La versión del esquema, como user_version en el archivo.
    base.Ejecutar(
        QStringLiteral("CREATE TABLE IF NOT EXISTS VersionEsquema (version bigint NOT "
                       "NULL)"));
    if (base.Escalar(QStringLiteral("SELECT count(*) FROM VersionEsquema")).toInt() == 0) {
        base.Ejecutar(QStringLiteral("INSERT INTO VersionEsquema (version) VALUES (?)"),
                      {kVersionEsquema});
    } else {
        base.Ejecutar(QStringLiteral("UPDATE VersionEsquema SET version = ? WHERE version < ?"),
                      {kVersionEsquema, kVersionEsquema});
    }
    cuentas::PrepararServidor(base);
    transaccion.Confirmar();
    base.OlvidarPreparadas();
    return vacia;
}
