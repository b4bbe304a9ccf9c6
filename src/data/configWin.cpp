#include "data/configWin.h"

#include <QRegularExpression>

#include "services/Mensajes.h"

namespace {

const QString kSalto = QStringLiteral("\r\n");

// Orden de día, mes y año en el formato corto de fecha ("dd/MM/yyyy" da "dMy").
QString ordenFecha(const QLocale& regional) {
    QString orden;
    for (QChar c : regional.dateFormat(QLocale::ShortFormat)) {
        if ((c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y')) &&
            !orden.contains(c)) {
            orden += c;
        }
    }
    return orden;
}

}  // namespace

QDate LeerFechaRegional(const QString& texto, const QLocale& regional) {
    static const QRegularExpression separadores(QStringLiteral("[^0-9]+"));
    const QStringList partes = texto.trimmed().split(separadores, Qt::SkipEmptyParts);
    const QString orden = ordenFecha(regional);
    if (partes.size() != 3 || orden.size() != 3) {
        return {};
    }
    int dia = 0, mes = 0, anio = 0;
    for (int i = 0; i < 3; ++i) {
        const int v = partes[i].toInt();
        switch (orden[i].toLatin1()) {
            case 'd':
                dia = v;
                break;
            case 'M':
                mes = v;
                break;
            default:
                anio = v;
                // Años de dos cifras: como el sistema operativo, 00-29 son 2000 y el resto 1900.
                if (partes[i].size() <= 2) {
                    anio += anio < 30 ? 2000 : 1900;
                }
        }
    }
    return QDate(anio, mes, dia);
}

bool VerificarFormatoNumero(const QLocale& regional, Avisos& avisos) {
    // 1500,33 con el patrón "0,000.00": separador de miles y decimal de la configuración.
    const QString texto = QStringLiteral("1") + regional.groupSeparator() + QStringLiteral("500") +
                          regional.decimalPoint() + QStringLiteral("33");
    const QChar segundo = texto.size() > 1 ? texto[1] : QChar();
    const QChar sexto = texto.size() > 5 ? texto[5] : QChar();
    if (segundo != sexto && segundo == QLatin1Char('.') && sexto == QLatin1Char(',')) {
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
            "Para ello dirigase al Panel de Control --> Configuración Regional o Internacional"));
    return false;
}

bool VerificarFormatoFecha(const QLocale& regional, Avisos& avisos) {
    const QDate fecha = LeerFechaRegional(QStringLiteral("10/12/90"), regional);
    if (fecha.isValid()) {
        const QString texto = regional.toString(fecha, QLocale::ShortFormat);
        const QDate releida = LeerFechaRegional(texto, regional);
        if (texto.size() == 10 && texto.contains(QLatin1Char('/')) && releida.isValid() &&
            releida.month() == 12) {
            return true;
        }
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
        QStringLiteral("Formato de fecha: dd/MM/aaaa") + kSalto + QStringLiteral("Separador: /"));
    return false;
}
