#include "services/ConsultaInterna.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSqlError>
#include <map>

#include "services/ErroresMotor.h"
#include "services/pg/DialectoPg.h"

namespace consulta {

bool EsServidor(const QSqlDatabase& db) {
    return db.driverName() == QLatin1String("QPSQL");
}

QString Destino(const QSqlDatabase& db) {
    if (!EsServidor(db)) {
        return db.databaseName();
    }
    return QStringLiteral("%1@%2:%3/%4")
        .arg(db.userName(), db.hostName().isEmpty() ? QStringLiteral("localhost") : db.hostName())
        .arg(db.port() > 0 ? db.port() : 5432)
        .arg(db.databaseName());
}

ErrorBase Traducir(const QSqlDatabase& db, const QSqlError& error) {
    return EsServidor(db) ? ErroresMotor::DeQtPostgres(error, Destino(db))
                          : ErroresMotor::DeQt(error, db.databaseName());
}

namespace {

// El controlador del servidor prepara con PREPARE, ejecuta con EXECUTE y libera con DEALLOCATE:
// tres viajes por sentencia. Las preparadas libres se guardan por conexión y por texto.

// Contenedores de la biblioteca estándar: una consulta de Qt se mueve, no se copia.
struct Preparadas {
    quint64 generacion = 0;
    std::map<QString, QSqlQuery> libres;
};

std::map<QString, Preparadas>& preparadas() {
    static std::map<QString, Preparadas> p;
    return p;
}

quint64& ultimaGeneracion() {
    static quint64 g = 0;
    return g;
}

QMutex& candadoPreparadas() {
    static QMutex candado;
    return candado;
}

Resultado preparadaServidor(QSqlDatabase& db, const QString& sql) {
    const QString conexion = db.connectionName();
    quint64 generacion = 0;
    {
        QMutexLocker bloqueo(&candadoPreparadas());
        auto& lista = preparadas()[conexion];
        if (lista.generacion == 0) {
            lista.generacion = ++ultimaGeneracion();
        }
        generacion = lista.generacion;
        auto libre = lista.libres.find(sql);
        if (libre != lista.libres.end()) {
            QSqlQuery q = std::move(libre->second);
            lista.libres.erase(libre);
            return Resultado(std::move(q), conexion, sql, generacion);
        }
    }
    // Sin el modo de una fila: el resultado llega entero al ejecutar y la conexión queda libre
    // para las sentencias de libpq aunque la consulta vuelva a la lista sin leerse hasta el fin.
    QSqlQuery q(db);
    q.setForwardOnly(false);
    if (!q.prepare(dialecto::Postgres(sql))) {
        throw Traducir(db, q.lastError());
    }
    return Resultado(std::move(q), conexion, sql, generacion);
}

}  // namespace

Resultado::Resultado(QSqlQuery consulta) : q_(std::move(consulta)) {}

Resultado::Resultado(QSqlQuery consulta, QString conexion, QString sql, quint64 generacion)
    : q_(std::move(consulta)),
      conexion_(std::move(conexion)),
      sql_(std::move(sql)),
      generacion_(generacion) {}

Resultado::Resultado(Resultado&& otro) noexcept
    : q_(std::move(otro.q_)),
      conexion_(std::exchange(otro.conexion_, QString())),
      sql_(std::move(otro.sql_)),
      generacion_(otro.generacion_) {}

Resultado::~Resultado() {
    if (conexion_.isEmpty()) {
        return;
    }
    // Lo leído se suelta: la preparada libre no retiene filas.
    while (q_.nextResult()) {
    }
    q_.finish();
    QMutexLocker bloqueo(&candadoPreparadas());
    auto lista = preparadas().find(conexion_);
    // Si la conexión se cerró o cambió de esquema mientras tanto, la preparada ya no sirve.
    if (lista == preparadas().end() || lista->second.generacion != generacion_ ||
        lista->second.libres.size() >= kTopePreparadas) {
        return;
    }
    lista->second.libres.try_emplace(sql_, std::move(q_));
}

Resultado Ejecutar(QSqlDatabase& db, const QString& sql, const QVariantList& parametros) {
    const bool servidor = EsServidor(db);
    // PREPARE sólo admite consultas y cambios de filas: lo que no lleva valores corre tal cual
    // (CREATE, SET, funciones).
    if (servidor && parametros.isEmpty()) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(dialecto::Postgres(sql))) {
            throw Traducir(db, q.lastError());
        }
        return Resultado(std::move(q));
    }
    if (!servidor) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.prepare(sql)) {
            throw Traducir(db, q.lastError());
        }
        for (const auto& p : parametros) {
            q.addBindValue(p);
        }
        if (!q.exec()) {
            throw Traducir(db, q.lastError());
        }
        return Resultado(std::move(q));
    }
    Resultado r = preparadaServidor(db, sql);
    for (qsizetype i = 0; i < parametros.size(); ++i) {
        const QVariant& p = parametros[i];
        // Un Sí/No es 0 o 1 en el servidor, como en el archivo.
        r.q_.bindValue(static_cast<int>(i),
                       Clasificar(p) == ClaseValor::Logico ? QVariant(p.toBool() ? 1 : 0) : p);
    }
    if (!r.q_.exec()) {
        throw Traducir(db, r.q_.lastError());
    }
    return r;
}

void OlvidarPreparadas(const QString& conexion) {
    Preparadas lista;
    {
        QMutexLocker bloqueo(&candadoPreparadas());
        auto it = preparadas().find(conexion);
        if (it == preparadas().end()) {
            return;
        }
        lista = std::move(it->second);
        preparadas().erase(it);
    }
    // Las consultas se destruyen aquí, fuera del candado: cada una libera lo suyo.
}

QString TablaBase(const QString& sql, bool todasLasColumnas) {
    static const QRegularExpression conAsterisco(
        R"(^\s*select\s+\*.*?\sfrom\s+([A-Za-z_][A-Za-z0-9_]*)\s*(?:where\b|order\b|;|$))",
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression cualquiera(
        R"(^\s*select\s+.*?\sfrom\s+([A-Za-z_][A-Za-z0-9_]*)\s*(?:where\b|order\b|;|$))",
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression agregados(R"(\b(distinct|group\s+by|join|union)\b|count\s*\()",
                                              QRegularExpression::CaseInsensitiveOption);
    const auto m = (todasLasColumnas ? conAsterisco : cualquiera).match(sql);
    if (!m.hasMatch() || agregados.match(sql).hasMatch()) {
        return {};
    }
    return m.captured(1);
}

QString ConIdDeFila(const QString& sql, const QString& tabla) {
    static const QRegularExpression inicio(R"(^\s*select\s+)",
                                           QRegularExpression::CaseInsensitiveOption);
    QString texto = sql;
    return texto.replace(inicio, QStringLiteral("SELECT %1.rowid AS %2, ").arg(tabla, kCampoFila));
}

namespace {

QHash<QString, QString>& camposRegistrados() {
    static QHash<QString, QString> campos;
    return campos;
}

QMutex& candadoCampos() {
    static QMutex candado;
    return candado;
}

}  // namespace

void RegistrarCampos(const QStringList& nombres) {
    QMutexLocker bloqueo(&candadoCampos());
    for (const QString& n : nombres) {
        camposRegistrados().insert(n.toLower(), n);
    }
}

QString NombreCampo(const QString& nombre) {
    QMutexLocker bloqueo(&candadoCampos());
    return camposRegistrados().value(nombre, nombre);
}

QString Identificador(const QString& nombre) {
    return QLatin1Char('"') + QString(nombre).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

ClaseValor Clasificar(const QVariant& valor) {
    if (!valor.isValid() || valor.isNull()) {
        return ClaseValor::Nulo;
    }
    switch (valor.typeId()) {
        case QMetaType::Bool:
            return ClaseValor::Logico;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            return ClaseValor::Entero;
        case QMetaType::Double:
        case QMetaType::Float:
            return ClaseValor::Real;
        case QMetaType::QDateTime:
        case QMetaType::QDate:
            return ClaseValor::Fecha;
        default:
            return ClaseValor::Texto;
    }
}

}  // namespace consulta
