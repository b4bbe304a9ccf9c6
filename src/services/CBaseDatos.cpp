#include "services/CBaseDatos.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <QAtomicInt>
#include <QDateTime>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include "services/ConsultaInterna.h"
#include "services/pg/DialectoPg.h"
#include "services/pg/SentenciaPg.h"

namespace {

QAtomicInt contadorConexiones;

}  // namespace

QString LiteralSql(const QVariant& valor) {
    switch (consulta::Clasificar(valor)) {
        case consulta::ClaseValor::Nulo:
            return QStringLiteral("NULL");
        case consulta::ClaseValor::Logico:
            return valor.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        case consulta::ClaseValor::Entero:
            return QString::number(valor.toLongLong());
        case consulta::ClaseValor::Real: {
            const double d = valor.toDouble();
            if (d == static_cast<double>(static_cast<long long>(d)) && qAbs(d) < 1e15) {
                return QString::number(static_cast<long long>(d));
            }
            return QString::number(d, 'g', 17);
        }
        case consulta::ClaseValor::Fecha:
            return QLatin1Char('\'') + TextoFechaMotor(valor.toDateTime()) + QLatin1Char('\'');
        case consulta::ClaseValor::Texto:
            break;
    }
    QString texto = valor.toString();
    texto.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + texto + QLatin1Char('\'');
}

QString TextoFechaMotor(const QDateTime& momento) {
    return momento.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime FechaDeTextoMotor(const QString& texto) {
    return QDateTime::fromString(texto, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// ---------------------------------------------------------------- CBaseDatos

using namespace ErroresMotor;

CBaseDatos::CBaseDatos()
    : nombre_(QStringLiteral("calix_%1").arg(contadorConexiones.fetchAndAddRelaxed(1))),
      esperaOcupado_(EsperaOcupadoPorOmision()) {}

int CBaseDatos::EsperaOcupadoPorOmision() {
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue(VariableEsperaOcupado, &ok);
    return ok && ms >= 0 && ms <= 60000 ? ms : EsperaOcupadoMs;
}

void CBaseDatos::FijarEsperaOcupado(int milisegundos) {
    esperaOcupado_ = qMax(0, milisegundos);
    if (db_.isOpen() && !EsServidor()) {
        sqlite3_busy_timeout(Nativo(), esperaOcupado_);
    } else if (db_.isOpen()) {
        QSqlQuery q(db_);
        q.exec(QStringLiteral("SET lock_timeout = %1").arg(esperaOcupado_));
    }
}

CBaseDatos::~CBaseDatos() {
    Cerrar();
}

void CBaseDatos::exigirAbierta() const {
    if (!db_.isOpen()) {
        // En el servidor, una conexión que no se cerró aquí es una conexión perdida.
        if (conexionPerdida()) {
            throw Error(SinConexion, ruta_);
        }
        throw Error(ObjetoNoValido);
    }
}

namespace {

// Las funciones de las reservas que en el servidor da el esquema: en el archivo el reloj es el
// del puesto (el momento que se pasa) y no se sabe qué ejecución sigue viva.
void relojDelPuesto(sqlite3_context* contexto, int, sqlite3_value** valores) {
    sqlite3_result_value(contexto, valores[0]);
}

void siempreViva(sqlite3_context* contexto, int, sqlite3_value**) {
    sqlite3_result_int(contexto, 1);
}

}  // namespace

// Los códigos extendidos (clave primaria, CHECK, NOT NULL...) llegan así en nativeErrorCode().
void CBaseDatos::prepararConexion() {
    sqlite3* db = Nativo();
    sqlite3_extended_result_codes(db, 1);
    const int banderas = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function_v2(db, "calix_ahora", 1, banderas, nullptr, relojDelPuesto, nullptr,
                               nullptr, nullptr);
    sqlite3_create_function_v2(db, "calix_sesion_viva", 1, banderas, nullptr, siempreViva, nullptr,
                               nullptr, nullptr);
}

int CBaseDatos::Abrir(const QString& ruta, const QString& acceso, bool exclusiva, bool soloLectura,
                      int* numeroError, QString* textoError) {
    Q_UNUSED(acceso);  // SQLite no tiene contraseña de archivo; se acepta por compatibilidad.
    Cerrar();
    motor_ = &Motor::Archivo();
    auto fallar = [&](const ErrorBase& e) {
        Cerrar();
        if (numeroError) {
            *numeroError = e.numero();
        }
        if (textoError) {
            *textoError = e.descripcion();
        }
        return e.numero();
    };
    QFileInfo info(ruta);
    if (!info.exists() || !info.isFile()) {
        return fallar(Error(NoEncontrado, ruta));
    }
    // Se respeta el atributo de sólo lectura aunque el proceso pueda escribir igual (root).
    if (!soloLectura &&
        !(info.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther))) {
        return fallar(Error(SinPermiso, ruta));
    }
    ruta_ = ruta;
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nombre_);
    db_.setDatabaseName(ruta);
    QString opciones = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(esperaOcupado_);
    if (soloLectura) {
        opciones += QStringLiteral(";QSQLITE_OPEN_READONLY");
    }
    db_.setConnectOptions(opciones);
    if (!db_.open()) {
        return fallar(Traducir(db_.lastError(), ruta));
    }
    try {
        prepararConexion();
        QSqlQuery q(db_);
        auto correr = [&](const QString& sql) {
            if (!q.exec(sql)) {
                throw Traducir(q.lastError(), ruta);
            }
            while (q.next()) {
            }
            q.finish();
        };
        if (exclusiva) {
            correr(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"));
        }
        // Una lectura del catálogo distingue un archivo ajeno o tomado por otro proceso.
        try {
            correr(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        } catch (const ErrorBase& e) {
            if (e.numero() == ArchivoEnUso) {
                throw Error(AbiertaExclusiva, ruta);
            }
            throw;
        }
        if (!soloLectura) {
            correr(QStringLiteral("PRAGMA journal_mode=DELETE"));
            correr(QStringLiteral("PRAGMA synchronous=FULL"));
        }
        if (exclusiva) {
            correr(QStringLiteral("BEGIN EXCLUSIVE"));
            correr(QStringLiteral("COMMIT"));
        }
    } catch (const ErrorBase& e) {
        return fallar(e);
    }
    return 0;
}

ErrorBase CBaseDatos::traducir(const QSqlError& error) const {
    return EsServidor() ? ErroresMotor::DeQtPostgres(error, ruta_) : Traducir(error, ruta_);
}

void CBaseDatos::Crear(const QString& ruta) {
    Cerrar();
    motor_ = &Motor::Archivo();
    if (QFileInfo::exists(ruta)) {
        throw Error(YaExiste, ruta);
    }
    ruta_ = ruta;
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nombre_);
    db_.setDatabaseName(ruta);
    db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(esperaOcupado_));
    if (!db_.open()) {
        ErrorBase e = Traducir(db_.lastError(), ruta);
        Cerrar();
        throw e;
    }
    QSqlQuery q(db_);
    try {
        prepararConexion();
        for (const auto* sql : {"PRAGMA journal_mode=DELETE", "PRAGMA synchronous=FULL"}) {
            if (!q.exec(QString::fromLatin1(sql))) {
                throw Traducir(q.lastError(), ruta);
            }
            q.finish();
        }
    } catch (const ErrorBase&) {
        q = QSqlQuery();
        Cerrar();
        throw;
    }
}

std::unique_ptr<CRegistros> CBaseDatos::AbrirConsulta(const QString& sql, int tipo,
                                                      const QVariantList& parametros) {
    reconectar();
    exigirAbierta();
    try {
        return std::make_unique<CRegistros>(static_cast<GuardiaEscritura&>(*this), nombre_, sql,
                                            parametros, tipo != Instantanea);
    } catch (const ErrorBase& e) {
        anotar(e);
        throw;
    }
}

void CBaseDatos::Ejecutar(const QString& sql, const QVariantList& parametros) {
    reconectar();
    exigirAbierta();
    exigirTransaccionViva();
    try {
        auto q = consulta::Ejecutar(db_, sql, parametros);
        q.finish();
    } catch (const ErrorBase& e) {
        anotar(e);
        throw;
    }
}

qint64 CBaseDatos::EjecutarContando(const QString& sql, const QVariantList& parametros) {
    reconectar();
    exigirAbierta();
    exigirTransaccionViva();
    try {
        auto q = consulta::Ejecutar(db_, sql, parametros);
        const qint64 n = q.numRowsAffected();
        q.finish();
        return n;
    } catch (const ErrorBase& e) {
        anotar(e);
        throw;
    }
}

qint64 CBaseDatos::VersionDatos() {
    if (EsServidor()) {
        // Cualquier escritura confirmada en el servidor mueve la posición del registro de
        // cambios: a lo sumo se relee de más, nunca de menos.
        return Escalar(QStringLiteral("SELECT pg_current_wal_insert_lsn() - '0/0'")).toLongLong();
    }
    return Escalar(QStringLiteral("PRAGMA data_version")).toLongLong();
}

QVariant CBaseDatos::Escalar(const QString& sql, const QVariantList& parametros,
                             const QVariant& valorPorDefecto) {
    reconectar();
    exigirAbierta();
    try {
        auto q = consulta::Ejecutar(db_, sql, parametros);
        if (q.next()) {
            const QVariant v = q.value(0);
            q.finish();
            return v;
        }
        q.finish();
    } catch (const ErrorBase& e) {
        anotar(e);
        throw;
    }
    return valorPorDefecto;
}

QList<CTablaDef> CBaseDatos::Tablas() {
    exigirAbierta();
    QList<CTablaDef> tablas;
    if (EsServidor()) {
        // La columna rowid es la identidad de la fila en el servidor, no un campo del esquema.
        auto q = consulta::Ejecutar(
            db_,
            QStringLiteral("SELECT c.relname, a.attname FROM pg_class c JOIN pg_attribute a ON "
                           "a.attrelid = c.oid WHERE c.relnamespace = current_schema()::"
                           "regnamespace AND c.relkind = 'r' AND a.attnum > 0 AND NOT "
                           "a.attisdropped AND a.attname <> 'rowid' ORDER BY c.oid, a.attnum"),
            {});
        while (q.next()) {
            const QString tabla = q.value(0).toString();
            if (tablas.isEmpty() || tablas.last().nombre != tabla) {
                tablas.append({tabla, {}});
            }
            tablas.last().campos << q.value(1).toString();
        }
        return tablas;
    }
    auto q = consulta::Ejecutar(db_,
                                QStringLiteral("SELECT name FROM sqlite_master WHERE "
                                               "type='table' AND name NOT LIKE 'sqlite_%' "
                                               "ORDER BY rowid"),
                                {});
    while (q.next()) {
        tablas.append({q.value(0).toString(), {}});
    }
    for (auto& t : tablas) {
        auto c = consulta::Ejecutar(
            db_, QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"), {t.nombre});
        while (c.next()) {
            t.campos << c.value(0).toString();
        }
    }
    return tablas;
}

bool CBaseDatos::conexionPerdida() const {
    return EsServidor() && db_.isValid() && !db_.isOpen();
}

bool CBaseDatos::TransaccionPerdida() {
    if (!db_.isOpen()) {
        return profundidad_ > 0;
    }
    if (EsServidor()) {
        const PGTransactionStatusType estado = PQtransactionStatus(NativoPg());
        return profundidad_ > 0 && estado != PQTRANS_INTRANS && estado != PQTRANS_INERROR &&
               estado != PQTRANS_ACTIVE;
    }
    return profundidad_ > 0 && sqlite3_get_autocommit(Nativo()) != 0;
}

bool CBaseDatos::TransaccionEnMotor() {
    if (!db_.isOpen()) {
        return false;
    }
    if (EsServidor()) {
        return PQtransactionStatus(NativoPg()) != PQTRANS_IDLE &&
               PQtransactionStatus(NativoPg()) != PQTRANS_UNKNOWN;
    }
    return sqlite3_get_autocommit(Nativo()) == 0;
}

// En el servidor un error deja la transacción en falla hasta deshacerla (o volver a un punto de
// guardado): lo que se intente antes falla con el error que la dejó así.
bool CBaseDatos::transaccionFallida() {
    return EsServidor() && db_.isOpen() && PQtransactionStatus(NativoPg()) == PQTRANS_INERROR;
}

void CBaseDatos::anotar(const ErrorBase& error) {
    if (profundidad_ > 0 && db_.isOpen() &&
        ((!primerError_ && TransaccionPerdida()) || transaccionFallida())) {
        primerError_ = error;
    }
}

// Si el motor ya deshizo la transacción, lo que siga correría suelto, fuera de ella: se
// rechaza con el error que la deshizo.
void CBaseDatos::exigirTransaccionViva() {
    if (profundidad_ > 0 && conexionPerdida()) {
        throw Error(SinConexion, ruta_);
    }
    if (TransaccionPerdida() || (profundidad_ > 0 && transaccionFallida())) {
        throw primerError_.value_or(Error(SinTransaccion));
    }
}

// Sentencias de control de la transacción: la profundidad la cambia quien llama, sólo si
// ésta salió bien.
void CBaseDatos::ejecutarControl(const QString& sql) {
    QSqlQuery q(db_);
    if (!q.exec(EsServidor() ? dialecto::Postgres(sql) : sql)) {
        const ErrorBase e = traducir(q.lastError());
        q = QSqlQuery();
        anotar(e);
        // Sin conexión, cada nivel se da por deshecho al deshacerlo quien lo abrió.
        if (!conexionPerdida() && TransaccionPerdida()) {
            profundidad_ = 0;
        }
        throw e;
    }
}

void CBaseDatos::IniciarTransaccion() {
    reconectar();
    exigirAbierta();
    exigirTransaccionViva();
    // Las transacciones anidadas son puntos de guardado dentro de la exterior.
    if (profundidad_ == 0) {
        primerError_.reset();
        ejecutarControl(QStringLiteral("BEGIN IMMEDIATE"));
    } else {
        ejecutarControl(QStringLiteral("SAVEPOINT calix_%1").arg(profundidad_));
    }
    ++profundidad_;
}

void CBaseDatos::ConfirmarTransaccion() {
    exigirAbierta();
    if (profundidad_ == 0) {
        throw Error(SinTransaccion);
    }
    if (TransaccionPerdida()) {
        // El motor ya la deshizo: no hay nada que confirmar y vale el error que lo causó.
        profundidad_ = 0;
        throw primerError_.value_or(Error(SinTransaccion));
    }
    ejecutarControl(profundidad_ == 1 ? QStringLiteral("COMMIT")
                                      : QStringLiteral("RELEASE calix_%1").arg(profundidad_ - 1));
    --profundidad_;
}

void CBaseDatos::DeshacerTransaccion() {
    // La conexión perdida se llevó la transacción: no queda nada que deshacer. Se baja un nivel
    // por vez, así lo que siga adentro de la exterior falla en lugar de correr suelto en una
    // conexión nueva; fuera de ella, la próxima operación vuelve a conectar.
    if (conexionPerdida()) {
        profundidad_ = qMax(0, profundidad_ - 1);
        return;
    }
    exigirAbierta();
    if (profundidad_ == 0) {
        throw Error(SinTransaccion);
    }
    // Tras un disco lleno o un error de E/S el motor ya deshizo todo: no queda qué deshacer, y
    // el error que vale es el que lo provocó.
    if (TransaccionPerdida()) {
        profundidad_ = 0;
        return;
    }
    if (profundidad_ == 1) {
        ejecutarControl(QStringLiteral("ROLLBACK"));
    } else {
        ejecutarControl(QStringLiteral("ROLLBACK TO calix_%1").arg(profundidad_ - 1));
        ejecutarControl(QStringLiteral("RELEASE calix_%1").arg(profundidad_ - 1));
    }
    --profundidad_;
}

void CBaseDatos::Comprobar(QString& textoError) {
    exigirAbierta();
    if (EsServidor()) {
        // La integridad de las páginas la cuida el servidor; aquí sólo que la base tenga tablas.
        if (Escalar(QStringLiteral("SELECT count(*) FROM pg_tables WHERE schemaname = "
                                   "current_schema()"))
                .toInt() == 0) {
            textoError =
                QStringLiteral("La base de datos '%1' está vacía o incompleta.").arg(ruta_);
            throw ErrorBase(Danada, textoError);
        }
        return;
    }
    QVariant r = Escalar(QStringLiteral("PRAGMA integrity_check"));
    if (r.toString() != QStringLiteral("ok")) {
        textoError = Descripcion(Danada, ruta_);
        throw ErrorBase(Danada, textoError);
    }
    // Un archivo sin tablas es una creación que quedó a medias.
    if (Escalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table'")).toInt() ==
        0) {
        textoError = QStringLiteral("La base de datos '%1' está vacía o incompleta.").arg(ruta_);
        throw ErrorBase(Danada, textoError);
    }
}

void CBaseDatos::MarcarCierre(bool valor) {
    if (valor && db_.isOpen() && !EsServidor()) {
        QSqlQuery q(db_);
        q.exec(QStringLiteral("PRAGMA optimize"));
    }
}

void CBaseDatos::Cerrar() {
    if (db_.isValid()) {
        if (db_.isOpen() && profundidad_ > 0) {
            QSqlQuery q(db_);
            q.exec(QStringLiteral("ROLLBACK"));
        }
        olvidarPreparadas(false);
        nativoPg_ = nullptr;
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(nombre_);
    }
    profundidad_ = 0;
    primerError_.reset();
}

void CBaseDatos::OlvidarPreparadas() {
    olvidarPreparadas(true);
}

void CBaseDatos::olvidarPreparadas(bool liberar) {
    if (!EsServidor() || !db_.isValid()) {
        return;
    }
    consulta::OlvidarPreparadas(nombre_);
    SentenciaPg::Olvidar(nativoPg_, liberar && db_.isOpen());
}

sqlite3* CBaseDatos::Nativo() {
    exigirAbierta();
    const QVariant h = db_.driver()->handle();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0) {
        return *static_cast<sqlite3* const*>(h.constData());
    }
    throw Error(Generico, QStringLiteral("El controlador de la base no es SQLite."));
}

pg_conn* CBaseDatos::NativoPg() {
    exigirAbierta();
    const QVariant h = db_.driver()->handle();
    // Qt registra el tipo con el nombre del struct de libpq.
    if (h.isValid() &&
        (qstrcmp(h.typeName(), "pg_conn*") == 0 || qstrcmp(h.typeName(), "PGconn*") == 0)) {
        return *static_cast<pg_conn* const*>(h.constData());
    }
    throw Error(Generico, QStringLiteral("El controlador de la base no es PostgreSQL."));
}

ErrorBase CBaseDatos::Traducir(const QSqlError& error, const QString& ruta) {
    return DeQt(error, ruta);
}

ErrorBase CBaseDatos::TraducirTexto(int codigo, const QString& texto, const QString& ruta) {
    return DeSqlite(codigo, texto, ruta);
}
