#include "data/Sesion.h"

#include <QDir>
#include <QSettings>

Sesion::Sesion(QString carpeta) : carpetaAplicacion(std::move(carpeta)), reloj(&relojSistema_) {
    if (!carpetaAplicacion.isEmpty()) {
        // El texto de acceso es una configuración de la aplicación, no un valor del código.
        QSettings config(Ruta(QStringLiteral("Calix.ini")), QSettings::IniFormat);
        textoAcceso = config.value(QStringLiteral("BaseDatos/acceso")).toString();
    }
}

QString Sesion::Ruta(const QString& nombre) const {
    return QDir(carpetaAplicacion).filePath(nombre);
}

QString Sesion::RutaLocal() const {
    return Ruta(QStringLiteral("Calix.mdb"));
}

QString Sesion::RutaSistema() const {
    return Ruta(QStringLiteral("Sistema.mdb"));
}

QString Sesion::RutaHost() const {
    return QDir::cleanPath(Ruta(QStringLiteral("../zorv.mdb")));
}

QDateTime Sesion::Ahora() const {
    return reloj->ahora();
}
