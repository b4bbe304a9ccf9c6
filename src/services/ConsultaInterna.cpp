#include "services/ConsultaInterna.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSqlError>

#include "services/DialectoPg.h"
#include "services/ErroresMotor.h"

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

QSqlQuery Ejecutar(QSqlDatabase& db, const QString& sql, const QVariantList& parametros) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const bool servidor = EsServidor(db);
    // El controlador del servidor prepara con PREPARE, que sólo admite consultas y cambios de
    // filas: lo que no lleva valores corre tal cual (CREATE, SET, funciones).
    if (servidor && parametros.isEmpty()) {
        if (!q.exec(dialecto::Postgres(sql))) {
            throw Traducir(db, q.lastError());
        }
        return q;
    }
    if (!q.prepare(servidor ? dialecto::Postgres(sql) : sql)) {
        throw Traducir(db, q.lastError());
    }
    for (const auto& p : parametros) {
        // Un Sí/No es 0 o 1 en el servidor, como en el archivo.
        q.addBindValue(
            servidor && Clasificar(p) == ClaseValor::Logico ? QVariant(p.toBool() ? 1 : 0) : p);
    }
    if (!q.exec()) {
        throw Traducir(db, q.lastError());
    }
    return q;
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
