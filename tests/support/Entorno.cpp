/*
 * Builds a disposable installation for each test and removes it afterwards. The constructor
 * prepares the folder, the system database, the ini file and the host database, and only then
 * creates the session and connects it to the test doubles. arrancar runs the real startup on that
 * session; the helpers that insert lots and parcels write through its local connection, so they
 * come after it. In server mode each environment also owns a PostgreSQL database, which the
 * destructor drops once the session's connections are closed.
 */
#include "support/Entorno.h"

#include <libpq-fe.h>

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <cstdio>
#include <cstdlib>

#include "data/general.h"
#include "services/CBaseDatos.h"
#include "startup/Arranque.h"

namespace {

// Sin el servidor de las pruebas, la variante del servidor se da por salteada (código 77).
const bool servidorDisponible = [] {
    // Runs during static initialisation, before main, so no test gets to start. _Exit skips
    // destructors and does not flush buffers; the message still gets out because stderr is
    // unbuffered.
    if (Entorno::EnServidor() && qEnvironmentVariableIsEmpty("CALIX_PRUEBAS_PG")) {
        std::fprintf(stderr, "Sin servidor de pruebas (CALIX_PRUEBAS_PG): se saltea.\n");
        std::_Exit(77);
    }
    return true;
}();

QAtomicInt basesCreadas;

// Runs one administrative statement on its own connection to the "postgres" database, since a
// database cannot be dropped from a connection to itself. A failed connection aborts the whole
// process, while a failed statement only leaves a warning and the caller is not told.
void administrar(const QString& sql) {
    const QByteArray conexion = QStringLiteral("host=%1 dbname=postgres user=calix")
                                    .arg(qEnvironmentVariable("CALIX_PRUEBAS_PG"))
                                    .toUtf8();
    PGconn* c = PQconnectdb(conexion.constData());
    if (PQstatus(c) != CONNECTION_OK) {
        qFatal("Sin conexión con el servidor de pruebas: %s", PQerrorMessage(c));
    }
    PGresult* r = PQexec(c, sql.toUtf8().constData());
    if (PQresultStatus(r) != PGRES_COMMAND_OK) {
        // The error text belongs to the result, so it is read before PQclear.
        qWarning("%s: %s", qPrintable(sql), PQresultErrorMessage(r));
    }
    PQclear(r);
    PQfinish(c);
}

}  // namespace

bool Entorno::EnServidor() {
    return qEnvironmentVariable("CALIX_MOTOR_PRUEBAS") == QLatin1String("postgresql");
}

ConexionServidor Entorno::CrearBaseServidor() {
    ConexionServidor c;
    c.servidor = qEnvironmentVariable("CALIX_PRUEBAS_PG");
    c.usuario = QStringLiteral("calix");
    // The process id separates test programs running at once and the counter separates
    // environments within one: process 4321 gets calix_4321_0, then calix_4321_1.
    c.base = QStringLiteral("calix_%1_%2")
                 .arg(QCoreApplication::applicationPid())
                 .arg(basesCreadas.fetchAndAddRelaxed(1));
    // template0 accepts no connections, so a session open on the template cannot make the copy
    // fail.
    administrar(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0").arg(c.base));
    return c;
}

void Entorno::BorrarBaseServidor(const QString& nombre) {
    // FORCE ends connections still open on the database, such as one a test got from
    // AbrirOtraConexion; without it the DROP would fail.
    administrar(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(nombre));
}

Entorno::~Entorno() {
    // The connections are closed before the database is dropped and before raiz_ deletes the
    // folder that holds the files.
    if (sesion_) {
        sesion_->conexionLocal.Cerrar();
        sesion_->conexionSistema.Cerrar();
        sesion_->conexionHost.Cerrar();
    }
    if (!servidor_.base.isEmpty()) {
        BorrarBaseServidor(servidor_.base);
    }
}

Entorno::Entorno() {
    Q_UNUSED(servidorDisponible);
    // Como después del arranque: la carga anota en el historial y en el trabajo.
    RegistrarAnotadores();
    QDir(raiz_.path()).mkdir(QStringLiteral("calix"));
    QFile::copy(QStringLiteral(CALIX_SISTEMA_MDB), carpeta() + QStringLiteral("/Sistema.mdb"));
    // QFile::copy also copies the permissions, so a read-only original would give a database that
    // cannot be written.
    QFile::setPermissions(
        carpeta() + QStringLiteral("/Sistema.mdb"),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    QFile ini(carpeta() + QStringLiteral("/Calix.ini"));
    if (ini.open(QIODevice::WriteOnly)) {
        ini.write("[BaseDatos]\nacceso=vopk\n");
        if (EnServidor()) {
            servidor_ = CrearBaseServidor();
            // These lines continue the [BaseDatos] section opened above. Filling servidor_ is also
            // what makes the destructor drop the database.
            ini.write(QStringLiteral("motor=postgresql\nservidor=%1\nbase=%2\nusuario=%3\n")
                          .arg(servidor_.servidor, servidor_.base, servidor_.usuario)
                          .toUtf8());
        }
    }
    ini.close();
    crearAnfitrion();
    sesion_ = std::make_unique<Sesion>(carpeta());
    // The session keeps plain pointers to members of this object. sesion_ is declared last, so it
    // is destroyed before the doubles it points to.
    sesion_->mensajes = &mensajes;
    sesion_->cajas = &cajas;
    sesion_->dialogos = &dialogos;
    sesion_->reloj = &reloj;
    sesion_->regional = QLocale(QStringLiteral("pt_BR"));
}

QString Entorno::carpeta() const {
    return raiz_.path() + QStringLiteral("/calix");
}

QString Entorno::anfitrion() const {
    return raiz_.path();
}

void Entorno::crearAnfitrion() {
    const QString ruta = anfitrion() + QStringLiteral("/zorv.mdb");
    // Removing the previous file lets a test call this again and get back to exactly two rows.
    QFile::remove(ruta);
    CBaseDatos host;
    host.Crear(ruta);
    host.Ejecutar(
        QStringLiteral("CREATE TABLE contribs (cuit TEXT, descrip TEXT, nContrib INTEGER)"));
    host.Ejecutar(QStringLiteral("INSERT INTO contribs VALUES (?, ?, ?)"),
                  {QString::fromLatin1(kCuit), QStringLiteral("Relevamientos del Sur S.A."), 101});
    // This row stores its cuit with hyphens and the first one without, so both spellings are
    // present.
    host.Ejecutar(
        QStringLiteral("INSERT INTO contribs VALUES (?, ?, ?)"),
        {QString::fromLatin1(kCuitGuiones), QStringLiteral("Cooperativa Ostera Ltda."), 202});
    host.Cerrar();
}

bool Entorno::arrancar(const QString& lineaComando) {
    OpcionesArranque opciones;
    opciones.verificarRegional = false;
    // Como la ventana de inicio: lo que el arranque dice se muestra con los dobles.
    Avisos avisos;
    const bool arranco = EjecutarArranque(*sesion_, lineaComando, opciones, avisos);
    // Shown before returning whether or not startup succeeded, so a test can also check the
    // messages of a failed start.
    MostrarAvisos(avisos, sesion_->mensajes, sesion_->cajas);
    return arranco;
}

void Entorno::arrancarEnLote(qint32 numero) {
    if (!arrancar()) {
        qFatal("No arrancó el entorno de prueba");
    }
    agregarLote(numero);
    // ArmarCondicion receives the session, so the current lot is set before calling it.
    sesion_->numeroActual = numero;
    sesion_->condicionActual = ArmarCondicion(*sesion_);
}

void Entorno::agregarLote(qint32 numero) {
    sesion_->conexionLocal.Ejecutar(
        QStringLiteral("INSERT INTO Varesta (cuit, numero, genero) VALUES (?, ?, 0)"),
        {sesion_->cuitActual.toLongLong(), numero});
}

void Entorno::agregarParcela(qint32 numero, qint32 planilla, qint32 partida, bool cargada,
                             bool noUbicada, bool enviada, qint32 partido) {
    // The column list has par_Pdo before par_Pda, the reverse of this function's arguments, so
    // partido is bound before partida. With (1, 2, 500) and the defaults, the values after the
    // cuit are 1, 2, 55, 500, 0, 0, 0 and a null date; only a sent parcel gets a date.
    sesion_->conexionLocal.Ejecutar(
        QStringLiteral(
            "INSERT INTO Parcelas (cuit, numero, par_Planilla, par_Pdo, par_Pda, par_ParN, "
            "par_Cargado, par_NoUbicada, par_Enviado, par_FecEnvio) VALUES (?,?,?,?,?,0,?,?,?,?)"),
        {sesion_->cuitActual.toLongLong(), numero, planilla, partido, partida, cargada ? 1 : 0,
         noUbicada ? 1 : 0, enviada ? 1 : 0,
         enviada ? QVariant(QStringLiteral("2008-03-14 10:22:33")) : QVariant()});
}

int AbrirOtraConexion(Sesion& sesion, CBaseDatos& base) {
    return sesion.motorLocal->EsquemaCompartido()
               ? base.AbrirServidor(sesion.servidor)
               : base.Abrir(sesion.RutaLocal(), sesion.textoAcceso, false, false);
}

// EXPLAIN QUERY PLAN and its "detail" column belong to SQLite, so a test using this should begin
// with SOLO_ARCHIVO. The parameters are those of the query itself, because the prefix adds no
// placeholders.
QStringList PlanDeConsulta(CBaseDatos& base, const QString& sql, const QVariantList& parametros) {
    auto plan = base.AbrirConsulta(QStringLiteral("EXPLAIN QUERY PLAN ") + sql,
                                   CBaseDatos::Instantanea, parametros);
    QStringList pasos;
    for (plan->MoverPrimero(); !plan->Fin(); plan->MoverSiguiente()) {
        pasos << plan->Valor(QStringLiteral("detail")).toString();
    }
    return pasos;
}

captura::Domicilio DomicilioDePrueba(const QString& calle, const QString& numero) {
    captura::Domicilio d;
    d.calle = calle;
    d.numero = numero;
    d.edificado = true;
    d.actividad = true;
    d.codigoPostal = 4620;
    d.codigoLocalidad = 83;
    d.localidad = QStringLiteral("PLAYA TORARIÁN");
    return d;
}
