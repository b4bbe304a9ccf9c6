/*
 * Adapts SQL written for SQLite to PostgreSQL. Postgres swaps the words that differ and caches
 * each result; MarcadoresNumerados turns ? markers into $1, $2 and so on. Both scan the text by
 * characters, without parsing it, and leave quoted text as it is. recorrer does the scanning and
 * traducir decides, word by word, from the neighbouring characters and the previous word or sign.
 */
#include "services/pg/DialectoPg.h"

#include <QHash>
#include <QMutex>

namespace dialecto {

namespace {

// Digits and underscores count, so a name like true_1 is one word and isn't taken for TRUE.
bool letra(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Recorre el texto fuera de comillas y comentarios; cada palabra pasa por reemplazar.
template <typename F>
QString recorrer(const QString& sql, F reemplazar) {
    QString salida;
    salida.reserve(sql.size() + 16);
    const qsizetype n = sql.size();
    qsizetype i = 0;
    QString anterior;  // la palabra o el signo anterior
    while (i < n) {
        const QChar c = sql.at(i);
        // El cuerpo de una función ($$ ... $$) queda como está.
        if (c == QLatin1Char('$') && i + 1 < n && sql.at(i + 1) == QLatin1Char('$')) {
            const qsizetype fin = sql.indexOf(QStringLiteral("$$"), i + 2);
            // Without a closing $$ the rest of the text is copied as is.
            const qsizetype hasta = fin < 0 ? n : fin + 2;
            salida += QStringView(sql).mid(i, hasta - i);
            i = hasta;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            qsizetype j = i + 1;
            while (j < n) {
                if (sql.at(j) == c) {
                    // A doubled quote is part of the text: in 'it''s' both middle quotes are
                    // skipped and the last one closes.
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // With no closing quote j ends at n; qMin keeps the copy inside the text and the outer
            // loop then ends.
            salida += QStringView(sql).mid(i, qMin(j + 1, n) - i);
            anterior = QString(c);
            i = j + 1;
            continue;
        }
        if (letra(c)) {
            qsizetype j = i;
            while (j < n && letra(sql.at(j))) {
                ++j;
            }
            const QStringView palabra = QStringView(sql).mid(i, j - i);
            // At either end of the text the neighbour is a null QChar, which matches none of the
            // signs compared in traducir.
            const QChar antes = i > 0 ? sql.at(i - 1) : QChar();
            salida += reemplazar(palabra, antes, j < n ? sql.at(j) : QChar(), anterior);
            anterior = palabra.toString();
            i = j;
            continue;
        }
        // Spaces don't replace anterior, so in "WHERE   TRUE" the previous word is still WHERE.
        if (!c.isSpace()) {
            anterior = QString(c);
        }
        salida += c;
        ++i;
    }
    return salida;
}

QString traducir(const QString& sql) {
    // Un TRUE o FALSE que es una condición entera (WHERE TRUE) queda lógico.
    auto esCondicion = [](const QString& anterior) {
        // "WHERE TRUE" stays logical, while in "activo = TRUE" the previous sign is "=" and TRUE
        // becomes 1.
        for (const char* clave : {"where", "and", "or", "not", "on", "when", "having"}) {
            if (anterior.compare(QLatin1String(clave), Qt::CaseInsensitive) == 0) {
                return true;
            }
        }
        return false;
    };
    QString s = recorrer(
        sql,
        [&](QStringView palabra, QChar antes, QChar despues, const QString& anterior) -> QString {
            // After a dot it is a qualified name, such as t.lower, and must not change.
            if (antes == QLatin1Char('.')) {
                return palabra.toString();
            }
            if (palabra.compare(u"true", Qt::CaseInsensitive) == 0 && !esCondicion(anterior)) {
                return QStringLiteral("1");
            }
            if (palabra.compare(u"false", Qt::CaseInsensitive) == 0 && !esCondicion(anterior)) {
                return QStringLiteral("0");
            }
            // The parenthesis must follow directly, so a column with the same name as the function
            // is left alone.
            if (despues == QLatin1Char('(') &&
                palabra.compare(u"ifnull", Qt::CaseInsensitive) == 0) {
                return QStringLiteral("coalesce");
            }
            // lower de SQLite sólo pasa a minúscula la A-Z: la clave de las calles cuenta con eso.
            if (despues == QLatin1Char('(') &&
                palabra.compare(u"lower", Qt::CaseInsensitive) == 0) {
                return QStringLiteral("calix_minusculas");
            }
            // PostgreSQL has no BEGIN IMMEDIATE; dropping the word leaves a plain BEGIN.
            if (palabra.compare(u"immediate", Qt::CaseInsensitive) == 0) {
                return QString();
            }
            return palabra.toString();
        });
    return s;
}

}  // namespace

QString Postgres(const QString& sql) {
    // Las mismas sentencias vuelven muchas veces (cada guardado): se traducen una vez.
    static QMutex candado;
    static QHash<QString, QString> hechas;
    // The lock is held during the translation too, so a second thread asking for the same text
    // waits and finds it done.
    QMutexLocker bloqueo(&candado);
    auto it = hechas.constFind(sql);
    if (it != hechas.constEnd()) {
        return *it;
    }
    const QString t = traducir(sql);
    // Bounds the memory used: past 4000 entries the whole cache is emptied and fills again from
    // this statement on.
    if (hechas.size() > 4000) {
        hechas.clear();
    }
    hechas.insert(sql, t);
    return t;
}

// "a = ? AND b = '?'" gives "a = $1 AND b = '?'" and a count of 1.
QString MarcadoresNumerados(const QString& sql, int* cantidad) {
    QString salida;
    salida.reserve(sql.size() + 16);
    int numero = 0;
    QChar comilla;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        if (!comilla.isNull()) {
            // A doubled quote closes and reopens at once, so the state is right again after it.
            if (c == comilla) {
                comilla = QChar();
            }
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            comilla = c;
        } else if (c == QLatin1Char('?')) {
            salida += QLatin1Char('$') + QString::number(++numero);
            continue;
        }
        salida += c;
    }
    // cantidad is optional; null means the caller doesn't need the count.
    if (cantidad) {
        *cantidad = numero;
    }
    return salida;
}

}  // namespace dialecto
