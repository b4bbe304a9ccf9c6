/*
 * Runs small one-value SQL statements built from table, column and criterion text, and reads the
 * key=value language of control tags. Nothing is kept between calls: queries run on the connection
 * passed in. LeerTag extracts a key's value, and CumpleCondicion decides whether a state number
 * satisfies such a value. Names and criteria become SQL text, so literals inside them must arrive
 * already quoted.
 */
#include "services/CFormulario.h"

bool CFormulario::ExisteCampo(const QString& nombreCampo, const CTablaDef& tabla) {
    return tabla.campos.contains(nombreCampo, Qt::CaseInsensitive);
}

QVariant CFormulario::BuscarValor(CBaseDatos& conexion, const QString& tabla, const QString& campo,
                                  const QString& criterio, const QVariant& valorPorDefecto) {
    QVariant v = conexion.Escalar(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 LIMIT 1").arg(campo, tabla, criterio), {},
        valorPorDefecto);
    // A NULL result is swapped for the default as well.
    return v.isNull() ? valorPorDefecto : v;
}

void CFormulario::GrabarValor(CBaseDatos& conexion, const QString& tabla, const QString& campo,
                              const QString& criterio, const QVariant& valor) {
    conexion.Ejecutar(QStringLiteral("UPDATE %1 SET %2=? WHERE %3").arg(tabla, campo, criterio),
                      {valor});
}

qint32 CFormulario::ContarRegistros(CBaseDatos& conexion, const QString& tabla,
                                    const QString& criterio) {
    return conexion
        .Escalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(tabla, criterio), {}, 0)
        .toInt();
}

bool CFormulario::ExisteRegistro(CBaseDatos& conexion, const QString& tabla,
                                 const QString& criterio) {
    return conexion
        .Escalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1 WHERE %2)").arg(tabla, criterio),
                 {}, 0)
        .toBool();
}

bool CFormulario::LeerTag(const QString& tag, const QString& clave, QString& valor,
                          const QString& separador) {
    valor.clear();
    const QString buscado = clave + QLatin1Char('=');
    // La clave vale al comienzo de la etiqueta o justo después de un separador.
    qsizetype desde = 0;
    // With "ENABLED=%0%4%;REQ=SI" and key REQ, the first segment fails, desde jumps past the ";"
    // and the second yields "SI". Matching is case-sensitive.
    while (desde <= tag.size()) {
        qsizetype fin = tag.indexOf(separador, desde);
        if (fin < 0) {
            fin = tag.size();
        }
        const QStringView tramo = QStringView(tag).mid(desde, fin - desde);
        if (tramo.startsWith(buscado)) {
            valor = tramo.mid(buscado.size()).toString();
            return true;
        }
        desde = fin + separador.size();
    }
    return false;
}

bool CFormulario::CumpleCondicion(const QString& condicion, int estado) {
    if (condicion.isEmpty()) {
        return false;
    }
    const QString numero = QString::number(estado);
    if (condicion.startsWith(QLatin1Char('%'))) {
        // The number is searched with both delimiters, so in "%0%14%" state 14 matches but 4 does
        // not.
        return condicion.contains(QLatin1Char('%') + numero + QLatin1Char('%'));
    }
    if (condicion.startsWith(QLatin1Char('!'))) {
        return condicion.mid(1) != numero;
    }
    return condicion == numero;
}

QString CFormulario::CriterioRegistro(const CRegistros& registros, QString& texto) {
    QStringList campos = registros.ClavePrincipal();
    // Without a known primary key all fields identify the row, so identical rows share one
    // criterion.
    if (campos.isEmpty()) {
        campos = registros.Campos();
    }
    QStringList partes;
    for (const auto& c : campos) {
        QVariant v = registros.Valor(c);
        // "= NULL" is never true in SQL, so nulls need IS NULL to find the row again.
        partes << (v.isNull() ? c + QStringLiteral(" IS NULL")
                              : c + QLatin1Char('=') + LiteralSql(v));
    }
    texto = partes.join(QStringLiteral(" AND "));
    return texto;
}
