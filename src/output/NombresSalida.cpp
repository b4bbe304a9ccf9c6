/*
 * Builds the dated base name of an output and finds a sequence number that is free.
 * NombreBaseSalida proposes the number from the files already in the folder. NombreBaseLibre
 * starts from the number after the # and counts up while the full name is taken.
 */
#include "output/NombresSalida.h"

#include <QDir>
#include <QStringList>

#include "output/Archivos.h"
#include "output/Relleno.h"

namespace salida {

namespace {

// Valor de Val() sobre dos caracteres: blancos fuera, signo y cifras; 0 si no empieza con cifra.
int valor(QString texto) {
    texto.remove(QLatin1Char(' ')).remove(QLatin1Char('\t')).remove(QLatin1Char('\n'));
    int signo = 1;
    if (texto.startsWith(QLatin1Char('-')) || texto.startsWith(QLatin1Char('+'))) {
        signo = texto.startsWith(QLatin1Char('-')) ? -1 : 1;
        texto.remove(0, 1);
    }
    int n = 0;
    for (QChar ch : texto) {
        // isDigit also accepts digits of other scripts, which the second test rejects.
        if (!ch.isDigit() || ch.unicode() > '9') {
            break;
        }
        n = n * 10 + (ch.unicode() - '0');
    }
    return signo * n;
}

}  // namespace

QString NombreBaseSalida(const QString& carpeta, const QDate& fecha) {
    const QString prefijo = QStringLiteral("Calix-") + fecha.toString(QStringLiteral("yyyyMMdd"));
    QStringList deHoy;
    const QStringList todos = QDir(carpeta).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString& n : todos) {
        if (n.startsWith(prefijo, Qt::CaseInsensitive)) {
            deHoy << n;
        }
    }
    int contador = 0;
    if (!deHoy.isEmpty()) {
        // Caracteres 16 y 17 del primero: su secuencia, cuando no es 00, es desde dónde se cuenta.
        const QString secuencia = deHoy.first().mid(15, 2);
        if (secuencia != QStringLiteral("00")) {
            contador = valor(secuencia);
        }
        // Files #00, #01 and #02 give 0 + 3 = 03; if only #02 and #03 remain, 2 + 2 gives 04.
        contador += static_cast<int>(deHoy.size());
    }
    return prefijo + QLatin1Char('#') + RellenarCeros(QString::number(contador), 2);
}

QString NombreBaseLibre(const QString& carpeta, const QString& nombreBase, const QString& resto) {
    const qsizetype numeral = nombreBase.lastIndexOf(QLatin1Char('#'));
    QString base = nombreBase;
    // The name's own number is tried first; if #03 is taken, #04 follows. The part up to the # is
    // never changed.
    for (int n = valor(base.mid(numeral + 1));
         !EntradaEnCarpeta(carpeta, base + resto).isEmpty();) {
        base = nombreBase.left(numeral + 1) + RellenarCeros(QString::number(++n), 2);
    }
    return base;
}

}  // namespace salida
