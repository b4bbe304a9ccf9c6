#include "services/CBaseDatos.h"

#include <libpq-fe.h>

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <mutex>

#include "services/pg/SentenciaPg.h"

// La conexión con el servidor PostgreSQL: las claves de Calix.ini revisadas, el motivo de una
// conexión que no se abrió y la reconexión tras un corte.

using namespace ErroresMotor;

namespace {

QtMessageHandler avisoAnterior = nullptr;

// Al olvidar las sentencias de una conexión que el servidor cortó, el controlador de Qt avisa en
// inglés que no pudo liberarlas: murieron con la conexión, y el corte ya se dice en castellano.
void filtrarAvisos(QtMsgType tipo, const QMessageLogContext& contexto, const QString& texto) {
    if (tipo == QtWarningMsg && texto.startsWith(QLatin1String("Unable to free statement"))) {
        return;
    }
    avisoAnterior(tipo, contexto, texto);
}

}  // namespace

QString ConexionServidor::Descripcion() const {
    if (!servicio.isEmpty() && base.isEmpty()) {
        return QStringLiteral("service=%1").arg(servicio);
    }
    return QStringLiteral("%1@%2:%3/%4")
        .arg(usuario, servidor.isEmpty() ? QStringLiteral("localhost") : servidor)
        .arg(puerto)
        .arg(base);
}

QString ConexionServidor::Revisar() const {
    if (!invalida.isEmpty()) {
        return invalida;
    }
    auto clave = [](const char* nombre, const QString& motivo) {
        return QStringLiteral("%1 Revise %2= en la sección [BaseDatos] de Calix.ini.")
            .arg(motivo, QLatin1String(nombre));
    };
    static const QRegularExpression blancos(QStringLiteral("[\\s\\x00-\\x1f\\x7f]"));
    if (servidor.contains(blancos) || servidor.contains(QLatin1Char(','))) {
        return clave("servidor", QStringLiteral("El servidor '%1' no es un solo nombre de equipo, "
                                                "dirección o carpeta.")
                                     .arg(servidor));
    }
    if (puerto < 1 || puerto > 65535) {
        return clave("puerto",
                     QStringLiteral("El puerto %1 no es un número de 1 a 65535.").arg(puerto));
    }
    static const QRegularExpression control(QStringLiteral("[\\x00-\\x1f\\x7f]"));
    if (base.contains(control)) {
        return clave("base", QStringLiteral("El nombre de la base tiene caracteres de control."));
    }
    if (usuario.contains(control)) {
        return clave("usuario", QStringLiteral("El usuario tiene caracteres de control."));
    }
    static const QStringList modos{QStringLiteral("disable"),   QStringLiteral("allow"),
                                   QStringLiteral("prefer"),    QStringLiteral("require"),
                                   QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
    if (!modoSsl.isEmpty() && !modos.contains(modoSsl)) {
        return clave("sslmode", QStringLiteral("El modo '%1' no es uno de los de libpq (%2).")
                                    .arg(modoSsl, modos.join(QStringLiteral(", "))));
    }
    static const QRegularExpression nombre(QStringLiteral("^[A-Za-z0-9_.-]+$"));
    if (!servicio.isEmpty() && !nombre.match(servicio).hasMatch()) {
        return clave("servicio", QStringLiteral("El servicio '%1' no es un nombre simple (letras, "
                                                "cifras, punto, guion o guion bajo).")
                                     .arg(servicio));
    }
    return {};
}

namespace {

// El motivo de una conexión que no se pudo abrir, con la clave de Calix.ini que lo corrige.
QString motivoConexion(const QString& texto, const ConexionServidor& c) {
    auto contiene = [&](const char* t) { return texto.contains(QLatin1String(t)); };
    // El cifrado: el motivo dice qué pide sslmode= y qué falta.
    const QString modo = c.modoSsl.isEmpty() ? QStringLiteral("prefer") : c.modoSsl;
    auto ssl = [&](const QString& motivo) {
        return QStringLiteral(
                   "%1 Revise sslmode= (ahora %2) en la sección [BaseDatos] de "
                   "Calix.ini.")
            .arg(motivo, modo);
    };
    if (contiene("root certificate file")) {
        return ssl(QStringLiteral(
            "Para verificar el certificado del servidor falta el certificado raíz (root.crt en "
            "la carpeta .postgresql del usuario del sistema, o el que nombre PGSSLROOTCERT)."));
    }
    if (contiene("does not support SSL")) {
        return ssl(QStringLiteral("El servidor '%1' no acepta conexiones cifradas y sslmode las "
                                  "exige.")
                       .arg(c.servidor));
    }
    if (contiene("certificate verify failed") || contiene("server certificate for") ||
        contiene("SSL error") || contiene("SSL SYSCALL")) {
        return ssl(QStringLiteral("No se pudo establecer la conexión cifrada con el servidor "
                                  "'%1': su certificado no se pudo verificar.")
                       .arg(c.servidor));
    }
    if (contiene("no pg_hba.conf entry") && (contiene("SSL off") || contiene("no encryption"))) {
        return ssl(
            QStringLiteral("El servidor '%1' sólo acepta conexiones cifradas.").arg(c.servidor));
    }
    if (contiene("password authentication failed") || contiene("no password supplied") ||
        contiene("authentication failed")) {
        if (!c.contrasena.isEmpty() || c.usuario.isEmpty()) {
            return QStringLiteral("El servidor rechazó al usuario '%1' o su contraseña.")
                .arg(c.usuario);
        }
        return QStringLiteral(
                   "El servidor rechazó al usuario '%1' o su contraseña. Revise usuario= en la "
                   "sección [BaseDatos] de Calix.ini y la contraseña en el archivo .pgpass del "
                   "usuario del sistema.")
            .arg(c.usuario);
    }
    if (contiene("does not exist") && contiene("database")) {
        return QStringLiteral(
                   "La base '%1' no existe en el servidor. Revise base= en la sección "
                   "[BaseDatos] de Calix.ini.")
            .arg(c.base);
    }
    if (contiene("role") && contiene("does not exist")) {
        if (!c.contrasena.isEmpty() || c.usuario.isEmpty()) {
            return QStringLiteral("El usuario '%1' no existe en el servidor.").arg(c.usuario);
        }
        return QStringLiteral(
                   "El usuario '%1' no existe en el servidor. Revise usuario= en la "
                   "sección [BaseDatos] de Calix.ini.")
            .arg(c.usuario);
    }
    if (contiene("definition of service")) {
        return QStringLiteral(
                   "No se encuentra el servicio '%1'. Revise servicio= en la sección "
                   "[BaseDatos] de Calix.ini y el archivo de servicios.")
            .arg(c.servicio);
    }
    return QStringLiteral(
               "No se pudo conectar con el servidor '%1', puerto %2. Revise servidor= "
               "y puerto= en la sección [BaseDatos] de Calix.ini, y que el servidor "
               "esté en marcha.")
        .arg(c.servidor.isEmpty() ? QStringLiteral("localhost") : c.servidor)
        .arg(c.puerto);
}

}  // namespace

int CBaseDatos::AbrirServidor(const ConexionServidor& conexion, int* numeroError,
                              QString* textoError) {
    static std::once_flag filtro;
    std::call_once(filtro, [] { avisoAnterior = qInstallMessageHandler(filtrarAvisos); });
    Cerrar();
    motor_ = &Motor::Servidor();
    ruta_ = conexion.Descripcion();
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), nombre_);
    auto fallar = [&](int numero, const QString& texto) {
        Cerrar();
        motor_ = &Motor::Servidor();
        if (numeroError) {
            *numeroError = numero;
        }
        if (textoError) {
            *textoError = texto;
        }
        return numero;
    };
    if (!db_.isValid()) {
        return fallar(ErroresMotor::SinConexion,
                      QStringLiteral("Falta el controlador de PostgreSQL de Qt (paquete "
                                     "libqt6sql6-psql)."));
    }
    // Un valor que libpq leería de otra forma (otra clave, otra base) no se usa.
    if (const QString problema = conexion.Revisar(); !problema.isEmpty()) {
        return fallar(ErroresMotor::SinConexion, problema);
    }
    db_.setHostName(conexion.servidor);
    db_.setPort(conexion.puerto);
    db_.setDatabaseName(conexion.base);
    db_.setUserName(conexion.usuario);
    if (!conexion.contrasena.isEmpty()) {
        db_.setPassword(conexion.contrasena);
    }
    // Sin contraseña, que sale de .pgpass o del servicio. El controlador de Qt pone entre
    // comillas servidor, base y usuario, pero no las opciones: cada una va entre comillas, y ya
    // revisada (no tiene ni comillas ni el ';' que el controlador cambia por un blanco).
    auto opcion = [](const char* clave, const QString& valor) {
        return QStringLiteral("%1='%2'").arg(QLatin1String(clave), valor);
    };
    QStringList opciones{QStringLiteral("connect_timeout=5"),
                         opcion("application_name", QStringLiteral("Calix ") + conexion.sesion)};
    if (!conexion.modoSsl.isEmpty()) {
        opciones << opcion("sslmode", conexion.modoSsl);
    }
    if (!conexion.servicio.isEmpty()) {
        opciones << opcion("service", conexion.servicio);
    }
    db_.setConnectOptions(opciones.join(QLatin1Char(';')));
    if (!db_.open()) {
        const QSqlError e = db_.lastError();
        const QString texto = e.databaseText() + QLatin1Char(' ') + e.driverText();
        // El usuario o la contraseña: quien pidió el ingreso vuelve a pedirlos.
        const bool cuenta = texto.contains(QLatin1String("authentication failed")) ||
                            texto.contains(QLatin1String("no password supplied")) ||
                            (texto.contains(QLatin1String("role")) &&
                             texto.contains(QLatin1String("does not exist")));
        return fallar(cuenta ? ErroresMotor::CuentaNoValida : ErroresMotor::SinConexion,
                      motivoConexion(texto, conexion));
    }
    try {
        prepararSesionServidor();
    } catch (const ErrorBase& e) {
        return fallar(e.numero(), e.descripcion());
    }
    return 0;
}

// Los textos como en el archivo: UTF-8 y la fecha ISO; la espera de un candado ajeno, la misma
// que la del archivo.
void CBaseDatos::prepararSesionServidor() {
    nativoPg_ = NativoPg();
    QSqlQuery q(db_);
    for (const QString& sql :
         {QStringLiteral("SET client_encoding = 'UTF8'"), QStringLiteral("SET DateStyle = 'ISO'"),
          QStringLiteral("SET client_min_messages = warning"),
          QStringLiteral("SET lock_timeout = %1").arg(esperaOcupado_)}) {
        if (!q.exec(sql)) {
            throw traducir(q.lastError());
        }
    }
}

// Una conexión que el servidor cortó (reinicio, red) se rehace antes de la próxima operación,
// nunca dentro de una transacción: lo que ésta tenía ya se perdió y quien llama lo sabe.
void CBaseDatos::reconectar() {
    if (!EsServidor() || !db_.isValid() || profundidad_ > 0) {
        return;
    }
    // Un corte mientras la conexión no hacía nada ya llegó (el aviso del servidor y el cierre):
    // leerlo ahora evita que la próxima operación falle por él.
    // (La primera lectura trae el aviso; la segunda, el cierre.)
    for (int i = 0; i < 2 && db_.isOpen() && nativoPg_; ++i) {
        PQconsumeInput(nativoPg_);
    }
    // El controlador de Qt cierra la conexión que el servidor cortó: se vuelve a abrir.
    if (!db_.isOpen()) {
        olvidarPreparadas(false);
        if (!db_.open()) {
            throw Error(SinConexion, ruta_);
        }
        prepararSesionServidor();
        return;
    }
    pg_conn* c = NativoPg();
    if (PQstatus(c) == CONNECTION_OK) {
        return;
    }
    olvidarPreparadas(false);
    PQreset(c);
    if (PQstatus(c) != CONNECTION_OK) {
        throw Error(SinConexion, ruta_);
    }
    prepararSesionServidor();
}
