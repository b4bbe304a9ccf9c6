/*
 * Formats a half-open integer range as text; an empty one leaves just the two delimiters.
 */
#include "services/Motor.h"

QString Motor::ListaEnteros(const qint64* desde, const qint64* hasta, QChar abre, QChar cierra) {
    QString lista;
    // Only an estimate: longer numbers make the string grow.
    lista.reserve((hasta - desde) * 8 + 2);
    lista += abre;
    for (const qint64* i = desde; i != hasta; ++i) {
        if (i != desde) {
            lista += QLatin1Char(',');
        }
        lista += QString::number(*i);
    }
    lista += cierra;
    return lista;
}
