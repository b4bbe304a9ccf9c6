#include "data/Sesion.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QSettings>
#include <QSysInfo>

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
    equipo = QSysInfo::machineHostName();
    idSesion = QStringLiteral("%1-%2-%3")
                   .arg(equipo.left(30))
                   .arg(QCoreApplication::applicationPid())
                   .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    if (!carpetaAplicacion.isEmpty()) {
        // El texto de acceso es una configuración de la aplicación, no un valor del código.
        QSettings config(Ruta(QStringLiteral("Calix.ini")), QSettings::IniFormat);
        textoAcceso = config.value(QStringLiteral("BaseDatos/acceso")).toString();
        const QString motor =
            config.value(QStringLiteral("BaseDatos/motor")).toString().trimmed().toLower();
        if (motor == QLatin1String("postgresql")) {
            motorLocal = Motor::PostgreSQL;
        } else if (!motor.isEmpty() && motor != QLatin1String("sqlite")) {
            motorDesconocido = motor;
        }
        servidor.servidor = config.value(QStringLiteral("BaseDatos/servidor")).toString();
        servidor.puerto = config.value(QStringLiteral("BaseDatos/puerto"), 5432).toInt();
        servidor.base = config.value(QStringLiteral("BaseDatos/base")).toString();
        servidor.usuario = config.value(QStringLiteral("BaseDatos/usuario")).toString();
        servidor.servicio = config.value(QStringLiteral("BaseDatos/servicio")).toString();
        servidor.modoSsl = config.value(QStringLiteral("BaseDatos/sslmode")).toString();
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
