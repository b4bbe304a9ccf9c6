#include "services/ConsultaInterna.h"

#include <QRegularExpression>
#include <QSqlError>

#include "services/ErroresMotor.h"

namespace consulta {

QSqlQuery Ejecutar(QSqlDatabase& db, const QString& sql, const QVariantList& parametros) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        throw ErroresMotor::DeQt(q.lastError(), db.databaseName());
    }
    for (const auto& p : parametros) {
        q.addBindValue(p);
    }
    if (!q.exec()) {
        throw ErroresMotor::DeQt(q.lastError(), db.databaseName());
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
