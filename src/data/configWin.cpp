/*
 * Pins number and date formatting to one fixed regional setting and checks at run time that Qt
 * really produces it. RegionalCalix builds the QLocale, which callers pass to the text functions
 * and to the two checks. Each check formats a known value, reads it back and, on a mismatch,
 * appends one error to avisos and returns false without stopping anything. Both notices end with
 * the text of CambioRegionalDelSistema, which reports the locale variables of the process.
 */
#include "data/configWin.h"

#include <QStringList>
#include <QtGlobal>

#include "services/Mensajes.h"

namespace {

const QString kSalto = QStringLiteral("\r\n");

}  // namespace

// DefaultNumberOptions keeps the thousands separator both when writing and when reading, which the
// 1.500,33 check depends on.
QLocale RegionalCalix() {
    QLocale regional(QLocale::Spanish, QLocale::Argentina);
    regional.setNumberOptions(QLocale::DefaultNumberOptions);
    return regional;
}

QString TextoFecha(const QLocale& regional, const QDate& fecha) {
    return regional.toString(fecha, QLatin1String(kFormatoFecha));
}

QString TextoHora(const QLocale& regional, const QTime& hora) {
    return regional.toString(hora, QLatin1String(kFormatoHora));
}

// Unset and empty variables are treated alike and left out. With just LANG=en_US.UTF-8 set, the
// first line ends in "LANG=en_US.UTF-8"; with none set it says so.
QString CambioRegionalDelSistema() {
    QStringList puestas;
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LC_TIME", "LANG"}) {
        const QString valor = qEnvironmentVariable(variable);
        if (!valor.isEmpty()) {
            puestas << QStringLiteral("%1=%2").arg(QLatin1String(variable), valor);
        }
    }
    return QStringLiteral("En este equipo (Linux) la configuración regional del proceso es: ") +
           (puestas.isEmpty() ? QStringLiteral("ninguna variable puesta") : puestas.join(u' ')) +
           kSalto +
           QStringLiteral(
               "Abra Calix con LANG=es_AR.UTF-8 (y sin LC_ALL, LC_NUMERIC ni LC_TIME "
               "distintas).");
}

bool VerificarFormatoNumero(const QLocale& regional, Avisos& avisos) {
    // 1500,33 con el patrón "0,000.00": separador de miles y decimal de la configuración.
    const QString texto = QStringLiteral("1") + regional.groupSeparator() + QStringLiteral("500") +
                          regional.decimalPoint() + QStringLiteral("33");
    // In "1.500,33" index 1 holds the thousands separator and index 5 the decimal one. An empty
    // separator shifts the text, so the comparison below fails; the size checks keep the index in
    // range.
    const QChar segundo = texto.size() > 1 ? texto[1] : QChar();
    const QChar sexto = texto.size() > 5 ? texto[5] : QChar();
    // Calix escribe con regional.toString y lee con regional.toDouble: ambos deben dar 1.500,33.
    bool leido = false;
    const double valor = regional.toDouble(QStringLiteral("1.500,33"), &leido);
    // Comparing doubles exactly works here because the parsed text and the literal round to the
    // same nearest value.
    if (segundo != sexto && segundo == QLatin1Char('.') && sexto == QLatin1Char(',') &&
        regional.toString(1500.33, 'f', 2) == QStringLiteral("1.500,33") && leido &&
        valor == 1500.33) {
        return true;
    }
    avisos << Aviso::DeError(
        QStringLiteral("ERROR DE CONFIGURACION DE WINDOWS ") + kSalto +
        QStringLiteral("Para que el sistema funcione en las condiciones bajo las cuales ha sido "
                       "creado debe ") +
        QStringLiteral("configurar el sistema numérico de Windows de la siguiente manera:") +
        kSalto + QStringLiteral("Separador de decimales : , (coma)") + kSalto +
        QStringLiteral("Separador de miles : . (punto)") + kSalto +
        QStringLiteral(
            "Para ello dirigase al Panel de Control --> Configuración Regional o Internacional") +
        kSalto + CambioRegionalDelSistema());
    return false;
}

bool VerificarFormatoFecha(const QLocale& regional, Avisos& avisos) {
    // Las fechas van con formato explícito: sólo las cifras salen de la regional.
    const QDate fecha(2000, 12, 28);
    const QString texto = TextoFecha(regional, fecha);
    // Day 28 cannot be a month, so a swapped day and month would show up. The text is also parsed
    // back, to test reading as well as writing.
    if (texto == QStringLiteral("28/12/2000") &&
        regional.toDate(texto, QLatin1String(kFormatoFecha)) == fecha) {
        return true;
    }
    avisos << Aviso::DeError(
        QStringLiteral("ERROR DE CONFIGURACION DE WINDOWS ") + kSalto +
        QStringLiteral("Su sistema Windows está configurado de forma no compatible con los testeos "
                       "realizados ") +
        QStringLiteral(
            "al sistema que intenta ejecutar. Esto puede provocar errores inesperados. Como medida "
            "preventiva le ") +
        QStringLiteral("pedimos por favor cambie dicha configuración.") + kSalto +
        QStringLiteral(
            "Ingrese al Panel de Control de Windows --> Configuración Regional o Internacional y "
            "cambie ") +
        QStringLiteral("la configuración como se indica: ") + kSalto +
        QStringLiteral("Formato de fecha: dd/MM/aaaa") + kSalto + QStringLiteral("Separador: /") +
        kSalto + CambioRegionalDelSistema());
    return false;
}
