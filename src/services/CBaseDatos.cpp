#include "services/CBaseDatos.h"

#include <sqlite3.h>

#include <QAtomicInt>
#include <QDateTime>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include "services/ConsultaInterna.h"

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
    if (db_.isOpen()) {
        sqlite3_busy_timeout(Nativo(), esperaOcupado_);
    }
}

CBaseDatos::~CBaseDatos() {
    Cerrar();
}

void CBaseDatos::exigirAbierta() const {
    if (!db_.isOpen()) {
        throw Error(ObjetoNoValido);
    }
}

// Los códigos extendidos (clave primaria, CHECK, NOT NULL...) llegan así en nativeErrorCode().
void CBaseDatos::prepararConexion() {
    sqlite3_extended_result_codes(Nativo(), 1);
}

int CBaseDatos::Abrir(const QString& ruta, const QString& acceso, bool exclusiva, bool soloLectura,
                      int* numeroError, QString* textoError) {
    Q_UNUSED(acceso);  // SQLite no tiene contraseña de archivo; se acepta por compatibilidad.
    Cerrar();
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

void CBaseDatos::Crear(const QString& ruta) {
    Cerrar();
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
    exigirAbierta();
    exigirTransaccionViva();
    try {
        QSqlQuery q = consulta::Ejecutar(db_, sql, parametros);
        q.finish();
    } catch (const ErrorBase& e) {
        anotar(e);
        throw;
    }
}

qint64 CBaseDatos::VersionDatos() {
    return Escalar(QStringLiteral("PRAGMA data_version")).toLongLong();
}

QVariant CBaseDatos::Escalar(const QString& sql, const QVariantList& parametros,
                             const QVariant& valorPorDefecto) {
    exigirAbierta();
    try {
        QSqlQuery q = consulta::Ejecutar(db_, sql, parametros);
        if (q.next()) {
            return q.value(0);
        }
    } catch (const ErrorBase& e) {
        anotar(e);
        throw;
    }
    return valorPorDefecto;
}

QList<CTablaDef> CBaseDatos::Tablas() {
    exigirAbierta();
    QList<CTablaDef> tablas;
    QSqlQuery q = consulta::Ejecutar(db_,
                                     QStringLiteral("SELECT name FROM sqlite_master WHERE "
                                                    "type='table' AND name NOT LIKE 'sqlite_%' "
                                                    "ORDER BY rowid"),
                                     {});
    while (q.next()) {
        tablas.append({q.value(0).toString(), {}});
    }
    for (auto& t : tablas) {
        QSqlQuery c = consulta::Ejecutar(
            db_, QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"), {t.nombre});
        while (c.next()) {
            t.campos << c.value(0).toString();
        }
    }
    return tablas;
}

void CBaseDatos::anotar(const ErrorBase& error) {
    if (profundidad_ > 0 && !primerError_ && db_.isOpen() &&
        sqlite3_get_autocommit(Nativo()) != 0) {
        primerError_ = error;
    }
}

// Si el motor ya deshizo la transacción, lo que siga correría suelto, fuera de ella: se
// rechaza con el error que la deshizo.
void CBaseDatos::exigirTransaccionViva() {
    if (profundidad_ > 0 && sqlite3_get_autocommit(Nativo()) != 0) {
        throw primerError_.value_or(Error(SinTransaccion));
    }
}

// Sentencias de control de la transacción: la profundidad la cambia quien llama, sólo si
// ésta salió bien.
void CBaseDatos::ejecutarControl(const QString& sql) {
    QSqlQuery q(db_);
    if (!q.exec(sql)) {
        const ErrorBase e = Traducir(q.lastError(), ruta_);
        q = QSqlQuery();
        anotar(e);
        if (profundidad_ > 0 && sqlite3_get_autocommit(Nativo()) != 0) {
            profundidad_ = 0;
        }
        throw e;
    }
}

void CBaseDatos::IniciarTransaccion() {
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
    if (sqlite3_get_autocommit(Nativo()) != 0) {
        // El motor ya la deshizo: no hay nada que confirmar y vale el error que lo causó.
        profundidad_ = 0;
        throw primerError_.value_or(Error(SinTransaccion));
    }
    ejecutarControl(profundidad_ == 1 ? QStringLiteral("COMMIT")
                                      : QStringLiteral("RELEASE calix_%1").arg(profundidad_ - 1));
    --profundidad_;
}

void CBaseDatos::DeshacerTransaccion() {
    exigirAbierta();
    if (profundidad_ == 0) {
        throw Error(SinTransaccion);
    }
    // Tras un disco lleno o un error de E/S el motor ya deshizo todo: no queda qué deshacer, y
    // el error que vale es el que lo provocó.
    if (sqlite3_get_autocommit(Nativo()) != 0) {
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
    if (valor && db_.isOpen()) {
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
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(nombre_);
    }
    profundidad_ = 0;
    primerError_.reset();
}

sqlite3* CBaseDatos::Nativo() {
    exigirAbierta();
    const QVariant h = db_.driver()->handle();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0) {
        return *static_cast<sqlite3* const*>(h.constData());
    }
    throw Error(Generico, QStringLiteral("El controlador de la base no es SQLite."));
}

ErrorBase CBaseDatos::Traducir(const QSqlError& error, const QString& ruta) {
    return DeQt(error, ruta);
}

ErrorBase CBaseDatos::TraducirTexto(int codigo, const QString& texto, const QString& ruta) {
    return DeSqlite(codigo, texto, ruta);
}
