#include "data/Cuentas.h"

#include <QStringList>

#include "data/GeneraBase.h"
#include "services/CBaseDatos.h"
#include "services/CFormulario.h"
#include "services/Roles.h"

namespace cuentas {

namespace {

// Dónde se anota quién: el login del equipo (el usuario del sistema, que en el servidor queda
// junto al usuario del servidor) y el nombre del equipo.
struct ColumnaCuenta {
    const char* tabla;
    const char* columna;
};
constexpr ColumnaCuenta kColumnas[] = {
    {"HistorialEventos", "login"},  {"HistorialEventos", "equipo"},  {"TrabajoOperador", "login"},
    {"TrabajoOperador", "equipo"},  {"CargaParcela", "login"},       {"CargaParcela", "equipo"},
    {"ParcelaVerificada", "login"}, {"ParcelaVerificada", "equipo"}, {"ReservaParcela", "login"},
};

// Los privilegios de cada rol, una línea por tabla. El supervisor es miembro del operador: su
// columna dice sólo lo que agrega. El historial sólo se lee y crece: cambiarlo o borrarlo queda
// para el dueño de la base. Los Sí/No y la fecha de envío de Parcelas no los cambia un
// operador: sólo las columnas de la carga.
struct Permiso {
    const char* tabla;
    const char* operador;
    const char* supervisor;
};
constexpr Permiso kPermisos[] = {
    {"VersionEsquema", "SELECT", nullptr},
    {"Varesta", "SELECT", "INSERT, UPDATE, DELETE"},
    {"Importacion", "SELECT", "INSERT, UPDATE, DELETE"},
    {"Parcelas",
     "SELECT, UPDATE (par_Nomen, par_EstBa, par_EstEd, par_EstEC, par_Actividad, par_Calle, "
     "par_Nro, par_Medio, par_Localidad, par_CodPo, par_CodLoc, par_Fecha, par_Cargado, "
     "par_NoUbicada)",
     "INSERT, UPDATE, DELETE"},
    {"GeneracionEnCurso", "SELECT", "INSERT, UPDATE, DELETE"},
    {"ReservaParcela", "SELECT, INSERT, UPDATE, DELETE", nullptr},
    {"TrabajoOperador", "SELECT, INSERT, UPDATE", "DELETE"},
    {"CargaParcela", "SELECT, INSERT", "DELETE"},
    {"MuestraVerificacion", "SELECT", "INSERT, DELETE"},
    {"ParcelaVerificada", "SELECT", "INSERT, UPDATE, DELETE"},
    {"HistorialOperadores", "SELECT, INSERT", nullptr},
    {"HistorialEventos", "SELECT, INSERT", nullptr},
    {"HistorialCambios", "SELECT, INSERT", nullptr},
    // El último domicilio de cada uno, para Ctrl+D; borrar un lote lo borra.
    {"UltimoDomicilio", "SELECT, INSERT, UPDATE", "DELETE"},
    // Asignar, aprobar y devolver son del supervisor; la carga del operador sólo mueve el estado
    // (devuelta a en carga, aprobada a cargada), y la guardia de la tabla no le deja más.
    {"PlanillaEstado", "SELECT, UPDATE (estado, cambio, quien)", "INSERT, UPDATE, DELETE"},
};

// Quien escribe una fila a su nombre: la columna que lo nombra. En HistorialEventos es el
// número del operador en HistorialOperadores. Las estadísticas van por filas (cada operador
// las suyas; el supervisor suma las del operador que verifica).
struct Firma {
    const char* tabla;
    const char* columna;
    const char* eventos;  // "INSERT" o "INSERT OR UPDATE"
};
constexpr Firma kFirmas[] = {
    {"HistorialEventos", "operador', 'id", "INSERT"},
    {"CargaParcela", "operador", "INSERT OR UPDATE"},
    {"ReservaParcela", "operador", "INSERT OR UPDATE"},
    {"UltimoDomicilio", "operador", "INSERT OR UPDATE"},
    {"ParcelaVerificada", "verificador", "INSERT OR UPDATE"},
    {"MuestraVerificacion", "supervisor", "INSERT OR UPDATE"},
};

// Crear un rol es del servidor entero: dos bases que se preparan a la vez pueden chocar; el
// que llega segundo lo encuentra hecho.
const char* const kCrearRol =
    "DO $$ BEGIN IF to_regrole('%1') IS NULL THEN CREATE ROLE %1 NOLOGIN; END IF; EXCEPTION "
    "WHEN duplicate_object OR unique_violation THEN NULL; WHEN insufficient_privilege THEN "
    "RAISE EXCEPTION 'Calix: el dueño de la base necesita el permiso CREATEROLE para crear los "
    "roles %OPERADOR% y %SUPERVISOR% (createuser --createrole), o que quien administra el "
    "servidor los cree.' USING ERRCODE = '42501'; END $$";

const char* const kFunciones[] = {
    "CREATE OR REPLACE FUNCTION calix_es_dueno() RETURNS boolean LANGUAGE sql STABLE AS $$ "
    "SELECT pg_has_role(session_user, datdba, 'MEMBER') FROM pg_database WHERE datname = "
    "current_database() $$",
    // La firma: nadie (salvo el dueño) escribe una fila a nombre de otro usuario del servidor.
    "CREATE OR REPLACE FUNCTION calix_firma() RETURNS trigger LANGUAGE plpgsql AS $$ DECLARE "
    "quien text := to_jsonb(NEW) ->> TG_ARGV[0]; BEGIN IF TG_NARGS > 1 THEN SELECT nombre INTO "
    "quien FROM HistorialOperadores WHERE id = (to_jsonb(NEW) ->> TG_ARGV[0])::bigint; END IF; "
    "IF quien IS DISTINCT FROM session_user::text AND (quien IS NOT NULL OR TG_NARGS > 1) AND "
    "NOT calix_es_dueno() THEN RAISE EXCEPTION 'Calix: el usuario % no puede escribir a nombre "
    "de %.', session_user, coalesce(quien, '(nadie)') USING ERRCODE = '42501'; END IF; RETURN "
    "NEW; END $$",
    // Asignar roles: la función es del dueño, que administra los roles; sólo la llama un
    // supervisor (o el dueño).
    "CREATE OR REPLACE FUNCTION calix_asignar_rol(usuario text, rol text) RETURNS void "
    "LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$ BEGIN IF rol "
    "NOT IN ('operador', 'supervisor', 'ninguno') THEN RAISE EXCEPTION 'Calix: el rol % no es "
    "operador, supervisor ni ninguno.', rol USING ERRCODE = '22023'; END IF; IF NOT EXISTS "
    "(SELECT 1 FROM pg_roles WHERE rolname = usuario AND rolcanlogin) THEN RAISE EXCEPTION "
    "'Calix: el usuario % no existe en el servidor: quien lo administra lo crea con "
    "createuser.', usuario USING ERRCODE = '42704'; END IF; IF pg_has_role(usuario, (SELECT "
    "datdba FROM pg_database WHERE datname = current_database()), 'MEMBER') THEN RAISE "
    "EXCEPTION 'Calix: % es dueño de la base: puede todo y no lleva rol.', usuario USING "
    "ERRCODE = '22023'; END IF; IF EXISTS (SELECT 1 FROM pg_auth_members WHERE roleid = "
    "'%OPERADOR%'::regrole AND member = usuario::regrole) THEN EXECUTE format('REVOKE %I FROM "
    "%I', '%OPERADOR%', usuario); END IF; IF EXISTS (SELECT 1 FROM pg_auth_members WHERE roleid "
    "= '%SUPERVISOR%'::regrole AND member = usuario::regrole) THEN EXECUTE format('REVOKE %I "
    "FROM %I', '%SUPERVISOR%', usuario); END IF; IF rol = 'operador' THEN EXECUTE "
    "format('GRANT %I TO %I', '%OPERADOR%', usuario); ELSIF rol = 'supervisor' THEN EXECUTE "
    "format('GRANT %I TO %I', '%SUPERVISOR%', usuario); END IF; END $$",
    "REVOKE ALL ON FUNCTION calix_asignar_rol(text, text) FROM PUBLIC",
    "GRANT EXECUTE ON FUNCTION calix_asignar_rol(text, text) TO %SUPERVISOR%",
    // El supervisor puede todo lo del operador.
    "DO $$ BEGIN IF NOT pg_has_role('%SUPERVISOR%', '%OPERADOR%', 'MEMBER') THEN GRANT "
    "%OPERADOR% TO %SUPERVISOR%; END IF; END $$",
    "DO $$ BEGIN EXECUTE format('GRANT CONNECT ON DATABASE %I TO %OPERADOR%', "
    "current_database()); EXECUTE format('GRANT TEMPORARY ON DATABASE %I TO %SUPERVISOR%', "
    "current_database()); EXECUTE format('GRANT USAGE ON SCHEMA %I TO %OPERADOR%', "
    "current_schema()); END $$",
    // Las estadísticas: cada operador las suyas; el supervisor, todas.
    "ALTER TABLE TrabajoOperador ENABLE ROW LEVEL SECURITY",
    "DROP POLICY IF EXISTS calix_propias ON TrabajoOperador",
    "CREATE POLICY calix_propias ON TrabajoOperador TO %OPERADOR% USING (operador = "
    "session_user::text)",
    "DROP POLICY IF EXISTS calix_todas ON TrabajoOperador",
    "CREATE POLICY calix_todas ON TrabajoOperador TO %SUPERVISOR% USING (session_user IS NOT NULL)",
};

}  // namespace

void AgregarColumnas(CBaseDatos& base) {
    const QList<CTablaDef> tablas = base.Tablas();
    for (const ColumnaCuenta& c : kColumnas) {
        const QString tabla = QString::fromLatin1(c.tabla);
        const QString columna = QString::fromLatin1(c.columna);
        for (const CTablaDef& t : tablas) {
            if (t.nombre.compare(tabla, Qt::CaseInsensitive) == 0 &&
                !CFormulario::ExisteCampo(columna, t)) {
                base.Ejecutar(
                    QStringLiteral("ALTER TABLE %1 ADD COLUMN ").arg(tabla) +
                    DefinicionColumna({columna, TipoCampo::Texto, c.columna[0] == 'l' ? 64 : 255},
                                      false, false, base.motor()));
            }
        }
    }
}

void PrepararServidor(CBaseDatos& base) {
    AgregarColumnas(base);
    for (const char* rol : {roles::kOperador, roles::kSupervisor}) {
        base.Ejecutar(roles::EnSql(QString::fromUtf8(kCrearRol).arg(QLatin1String(rol))));
    }
    for (const char* sql : kFunciones) {
        base.Ejecutar(roles::EnSql(QString::fromUtf8(sql)));
    }
    for (const Firma& f : kFirmas) {
        base.Ejecutar(
            QStringLiteral("CREATE OR REPLACE TRIGGER calix_firma BEFORE %1 ON %2 FOR "
                           "EACH ROW EXECUTE FUNCTION calix_firma('%3')")
                .arg(QLatin1String(f.eventos), QLatin1String(f.tabla), QLatin1String(f.columna)));
    }
    for (const Permiso& p : kPermisos) {
        base.Ejecutar(QStringLiteral("GRANT %1 ON %2 TO %3")
                          .arg(QLatin1String(p.operador), QLatin1String(p.tabla),
                               QLatin1String(roles::kOperador)));
        if (p.supervisor) {
            base.Ejecutar(QStringLiteral("GRANT %1 ON %2 TO %3")
                              .arg(QLatin1String(p.supervisor), QLatin1String(p.tabla),
                                   QLatin1String(roles::kSupervisor)));
        }
    }
    // Las identidades del historial (y las de una tabla que se agregue).
    base.Ejecutar(QStringLiteral("DO $$ BEGIN EXECUTE format('GRANT USAGE ON ALL SEQUENCES IN "
                                 "SCHEMA %I TO %2', current_schema()); END $$")
                      .arg(QLatin1String(roles::kOperador)));
}

const char* CondicionServidorAlDia() {
    return "to_regprocedure('calix_asignar_rol(text,text)') IS NOT NULL AND "
           "to_regprocedure('calix_planilla_guardia()') IS NOT NULL";
}

}  // namespace cuentas
