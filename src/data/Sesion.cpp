#include "data/Sesion.h"

#include <QDir>
#include <QSettings>

#include <pwd.h>
#include <unistd.h>

namespace {

QString nombreUsuarioSistema() {
    // El dueño del proceso manda sobre las variables, que cualquiera puede cambiar.
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name && *pw->pw_name) {
        return QString::fromLocal8Bit(pw->pw_name);
    }
    for (const char* variable : {"LOGNAME", "USER"}) {
        const QString valor = qEnvironmentVariable(variable);
        if (!valor.isEmpty()) {
            return valor;
        }
    }
    return QStringLiteral("desconocido");
}

}  // namespace

Sesion::Sesion(QString carpeta) : carpetaAplicacion(std::move(carpeta)), reloj(&relojSistema_) {
    operador = nombreUsuarioSistema();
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

QDateTime Sesion::Instante() const {
    return reloj->instante();
}
