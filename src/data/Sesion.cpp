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
    login = operador;
    equipo = QSysInfo::machineHostName();
    // Sólo ASCII: el servidor la recorta o cambia si no (es parte de application_name).
    QString puesto = equipo.left(30);
    for (QChar& c : puesto) {
        if (c.unicode() > 0x7e || !(c.isLetterOrNumber() || c == QLatin1Char('-'))) {
            c = QLatin1Char('_');
        }
    }
    idSesion = QStringLiteral("%1-%2-%3")
                   .arg(puesto)
                   .arg(QCoreApplication::applicationPid())
                   .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    if (!carpetaAplicacion.isEmpty()) {
        // El texto de acceso es una configuración de la aplicación, no un valor del código.
        QSettings config(Ruta(QStringLiteral("Calix.ini")), QSettings::IniFormat);
        textoAcceso = config.value(QStringLiteral("BaseDatos/acceso")).toString();
        // Un motor con coma (una lista para QSettings) tampoco se reconoce: no queda en SQLite.
        const QVariant valorMotor = config.value(QStringLiteral("BaseDatos/motor"));
        const QString motor = valorMotor.typeId() == QMetaType::QStringList
                                  ? valorMotor.toStringList().join(QLatin1Char(','))
                                  : valorMotor.toString().trimmed().toLower();
        if (motor == QLatin1String("postgresql")) {
            motorLocal = &Motor::Servidor();
        } else if (!motor.isEmpty() && motor != QLatin1String("sqlite")) {
            motorDesconocido = motor;
        }
        // Un valor con coma QSettings lo lee como una lista: no se adivina cuál se quiso, el
        // arranque lo dice nombrando la clave.
        auto leer = [&](const char* clave) {
            const QVariant v = config.value(QStringLiteral("BaseDatos/") + QLatin1String(clave));
            if (v.typeId() == QMetaType::QStringList && servidor.invalida.isEmpty()) {
                servidor.invalida =
                    QStringLiteral(
                        "%1= de la sección [BaseDatos] de Calix.ini tiene más de un "
                        "valor (%2): escriba uno solo, o entre comillas si la coma "
                        "es parte del valor.")
                        .arg(QLatin1String(clave), v.toStringList().join(QLatin1Char(',')));
            }
            return v.typeId() == QMetaType::QStringList ? QString() : v.toString().trimmed();
        };
        servidor.servidor = leer("servidor");
        const QString puerto = leer("puerto");
        bool ok = true;
        servidor.puerto = puerto.isEmpty() ? 5432 : puerto.toInt(&ok);
        if (!ok && servidor.invalida.isEmpty()) {
            servidor.invalida = QStringLiteral(
                                    "El puerto '%1' no es un número de 1 a 65535. "
                                    "Revise puerto= en la sección [BaseDatos] de "
                                    "Calix.ini.")
                                    .arg(puerto);
        }
        servidor.base = leer("base");
        servidor.usuario = leer("usuario");
        servidor.servicio = leer("servicio");
        servidor.modoSsl = leer("sslmode");
        servidor.sesion = idSesion;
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
