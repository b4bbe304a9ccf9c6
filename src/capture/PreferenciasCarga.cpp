/*
 * Keeps two values per operator in one INI file; each call opens its own QSettings on the
 * session's path, so no state is held here between calls.
 */
#include "capture/PreferenciasCarga.h"

#include <QSettings>

#include "data/Sesion.h"

namespace captura {

namespace {

const char* const kArchivo = "Preferencias.ini";

// Un grupo por operador; sin nombre (no se pudo saber) comparten uno.
QString clave(const Sesion& sesion, const char* nombre = "CargaContinua") {
    // Trimmed, so " ana " and "ana" share a group; a blank operator yields "-/CargaContinua".
    const QString operador =
        sesion.operador.trimmed().isEmpty() ? QStringLiteral("-") : sesion.operador.trimmed();
    return operador + QLatin1Char('/') + QLatin1String(nombre);
}

const char* const kMedida = "VentanaCarga";

}  // namespace

bool LeerCargaContinua(const Sesion& sesion) {
    const QSettings config(sesion.Ruta(QString::fromLatin1(kArchivo)), QSettings::IniFormat);
    // A key not yet written reads as false.
    return config.value(clave(sesion), false).toBool();
}

void GuardarCargaContinua(const Sesion& sesion, bool valor) {
    QSettings config(sesion.Ruta(QString::fromLatin1(kArchivo)), QSettings::IniFormat);
    config.setValue(clave(sesion), valor);
    // QSettings reports a failed write through status(), not by throwing.
    config.sync();
}

QByteArray LeerMedidaVentana(const Sesion& sesion) {
    const QSettings config(sesion.Ruta(QString::fromLatin1(kArchivo)), QSettings::IniFormat);
    // With no stored value this is an empty array, which restoreGeometry rejects, leaving the
    // window's size unchanged.
    return config.value(clave(sesion, kMedida)).toByteArray();
}

void GuardarMedidaVentana(const Sesion& sesion, const QByteArray& medida) {
    QSettings config(sesion.Ruta(QString::fromLatin1(kArchivo)), QSettings::IniFormat);
    config.setValue(clave(sesion, kMedida), medida);
    config.sync();
}

}  // namespace captura
