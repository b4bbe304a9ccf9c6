/*
 * Tries the office's accounts against a real PostgreSQL server. Roles named after the process are
 * created once for the whole run, and most tests then build a fresh Oficina whose database those
 * roles work on. Actions reach the server in three ways: raw SQL through libpq, the command line
 * run from a folder per login, and a Sesion started inside the test. A refusal is checked twice,
 * by the error reported and by comparing what the owner reads before and after. Tests that need
 * server roles skip themselves on the file engine, and the last one runs only there.
 */
#include <libpq-fe.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

#include "../fiabilidad/Cli.h"
#include "data/general.h"
#include "parcel/CapturaParcela.h"
#include "services/CBaseDatos.h"
#include "services/Roles.h"
#include "startup/Arranque.h"
#include "startup/Ingreso.h"
#include "startup/frmIngreso.h"
#include "supervision/SegundaCarga.h"
#include "support/Entorno.h"

// Las cuentas de la oficina con usuarios reales del servidor de pruebas: lo que el servidor niega
// a un operador, lo que deja a un supervisor, el historial que nadie reescribe, quién queda
// anotado y el ingreso con contraseña.

namespace {

// Appends the process number, so "op" in process 4321 becomes "op_4321" and two runs on one server
// don't collide. applicationPid is static, which lets the constants below call this before any
// application object exists. The bases are lower case because the SQL uses the names unquoted and
// PostgreSQL folds those to lower case.
QString nombre(const char* base) {
    return QStringLiteral("%1_%2").arg(QLatin1String(base)).arg(QCoreApplication::applicationPid());
}

// An empty valor has several meanings: no rows, a null in the first column, or a failure. Look at
// estado first to tell them apart.
struct Resultado {
    QString estado;  // SQLSTATE; vacío si anduvo
    QString valor;   // primera columna de la primera fila
};

// Una sentencia como otro usuario, por libpq (como psql).
Resultado como(const QString& usuario, const QString& base, const QString& sql,
               const QString& clave = {}) {
    // The values go into the connection string without quotes, so none of them may contain spaces
    // or quotes.
    QString info = QStringLiteral("host=%1 dbname=%2 user=%3")
                       .arg(qEnvironmentVariable("CALIX_PRUEBAS_PG"), base, usuario);
    if (!clave.isEmpty()) {
        info += QStringLiteral(" password=") + clave;
    }
    PGconn* c = PQconnectdb(info.toUtf8().constData());
    Resultado r;
    // With no connection there is no SQLSTATE, so estado carries the message instead. A test
    // comparing it with a code then fails and shows the reason. PQfinish is due even for a
    // connection that failed.
    if (PQstatus(c) != CONNECTION_OK) {
        r.estado = QStringLiteral("sin conexión: ") + QString::fromUtf8(PQerrorMessage(c));
        PQfinish(c);
        return r;
    }
    PGresult* res = PQexec(c, sql.toUtf8().constData());
    const ExecStatusType s = PQresultStatus(res);
    // A statement without rows ends in PGRES_COMMAND_OK and a SELECT in PGRES_TUPLES_OK; every
    // other status is handled as an error.
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
        r.estado = QString::fromLatin1(PQresultErrorField(res, PG_DIAG_SQLSTATE));
    } else if (PQntuples(res) > 0) {
        r.valor = QString::fromUtf8(PQgetvalue(res, 0, 0));
    }
    // valor and estado already hold copies of the text, so the result that owned it can go.
    PQclear(res);
    PQfinish(c);
    return r;
}

// Runs as the owner in the postgres database, since roles belong to the whole server and not to
// one office. A failure only warns: the run goes on, and whatever needed the role fails later.
void administrar(const QString& sql) {
    const Resultado r = como(QStringLiteral("calix"), QStringLiteral("postgres"), sql);
    if (!r.estado.isEmpty()) {
        qWarning("%s: %s", qPrintable(sql), qPrintable(r.estado));
    }
}

// Los usuarios de la prueba (los roles son del servidor entero: llevan el número del proceso).
const QString kOperador = nombre("op");
const QString kSupervisor = nombre("sup");
// Starts without any Calix role. soloSupervisor() has it assigned one, and estado() counts its
// memberships to notice.
const QString kNuevo = nombre("nuevo");
const QString kClave = nombre("clave");
// Has a valid password but is never assigned a Calix role, so it gets past authentication and must
// be refused afterwards.
const QString kSinRol = nombre("sinrol");

// La base de una oficina con el lote 1 importado y cargado por el dueño, y el lote 2 vacío; cada
// usuario trabaja desde su propia carpeta (su Calix.ini dice quién es).
struct Oficina {
    Entorno e;
    // Sessions made by sesion() keep pointers to these two members, so the Oficina has to outlive
    // them.
    MensajesPrueba mensajes;
    CajaPrueba cajas;

    // Aborts with qFatal when a step fails, because QVERIFY only leaves the function it is written
    // in and the test would carry on with a half-built office. The order is fixed: lots exist
    // before the import, and parcels are imported before they are saved.
    Oficina() {
        if (!e.arrancar()) {
            qFatal("No arrancó el entorno de prueba: %s",
                   qPrintable(e.mensajes.textos().join(u'|')));
        }
        // Runs again for the same two logins with each new Oficina, although initTestCase()
        // created the roles only once.
        for (const auto& [login, rol] :
             {std::pair{kOperador, "operador"}, std::pair{kSupervisor, "supervisor"}}) {
            dueno({"usuarios", "asignar", login, QString::fromLatin1(rol)});
        }
        dueno({"varesta", "agregar", "1"});
        dueno({"varesta", "agregar", "2"});
        dueno({"importar", "1", cli::archivoParcelas(e, QStringLiteral("lote1.txt"), 4)});
        Sesion& s = e.sesion();
        s.numeroActual = 1;
        s.condicionActual = ArmarCondicion(s);
        // Saved through the owner's session, so lot 1 counts as calix's work. The forged event in
        // historialIntocable_data() and the sample in soloSupervisor() both rely on that.
        for (qint64 id : ids(1)) {
            captura::GuardarParcela(s, id, captura::LeerParcela(s, id), DomicilioDePrueba());
        }
    }
    // Runs a command with the owner's arguments and aborts on any nonzero exit, so what follows
    // can take its effect for granted.
    void dueno(const QStringList& orden) {
        const cli::Corrida c = cli::correr(cli::argumentos(e, orden));
        if (c.estado != 0) {
            qFatal("%s: %s", qPrintable(orden.join(u' ')), qPrintable(c.errores));
        }
    }
    // Reads through the owner's session and returns the whole list, so callers can change parcels
    // while looping over it. The order is by par_Pda, which makes first() the lowest one.
    QList<qint64> ids(qint32 lote) {
        QList<qint64> r;
        auto f = e.sesion().conexionLocal.AbrirConsulta(
            QStringLiteral("SELECT rowid FROM Parcelas WHERE numero=? ORDER BY par_Pda"),
            CBaseDatos::Instantanea, {lote});
        for (f->MoverPrimero(); !f->Fin(); f->MoverSiguiente()) {
            r << f->Valor(0).toLongLong();
        }
        return r;
    }
    // La carpeta del puesto de login: la misma base, otro usuario= en Calix.ini.
    QString puesto(const QString& login, const QString& usuario) {
        // login names the folder and usuario goes into the ini, separately: puesto("vacio", "")
        // leaves "usuario=" blank, which is how the login tests make the start ask who is there.
        const QString carpeta = e.anfitrion() + QLatin1Char('/') + login;
        QDir().mkpath(carpeta);
        // QFile::copy doesn't overwrite, so a second call for the same login keeps the Sistema.mdb
        // already there, while the ini below is truncated and written afresh.
        QFile::copy(e.carpeta() + QStringLiteral("/Sistema.mdb"),
                    carpeta + QStringLiteral("/Sistema.mdb"));
        QFile ini(carpeta + QStringLiteral("/Calix.ini"));
        ini.open(QIODevice::WriteOnly);
        ini.write(QStringLiteral("[BaseDatos]\nacceso=vopk\nmotor=postgresql\nservidor=%1\n"
                                 "base=%2\nusuario=%3\n")
                      .arg(e.servidor().servidor, e.servidor().base, usuario)
                      .toUtf8());
        return carpeta;
    }
    cli::Corrida desde(const QString& login, const QStringList& orden) {
        return cli::correr(QStringList{QStringLiteral("--carpeta"), puesto(login, login),
                                       QString::fromLatin1(Entorno::kCuit)} +
                           orden);
    }
    // Calix arrancado en el puesto de login, como la aplicación.
    std::unique_ptr<Sesion> sesion(const QString& login) {
        auto s = std::make_unique<Sesion>(puesto(login, login));
        s->mensajes = &mensajes;
        s->cajas = &cajas;
        OpcionesArranque opciones;
        opciones.verificarRegional = false;
        Avisos avisos;
        if (!EjecutarArranque(*s, QString::fromLatin1(Entorno::kCuit), opciones, avisos)) {
            qFatal("No arrancó %s", qPrintable(login));
        }
        // Each session starts on lot 1. A test that wants another lot must set both fields again,
        // the number before the condition built from the session.
        s->numeroActual = 1;
        s->condicionActual = ArmarCondicion(*s);
        return s;
    }
    // Lo que una acción negada no debe cambiar.
    QString estado() {
        // Joins six counts with slashes, read as the owner so that no restriction on the tested
        // login hides rows. Adding a lot raises the first, for instance, and giving kNuevo a role
        // raises the last. Counts can't show a value rewritten in place, so historialIntocable()
        // compares the contents too.
        return como(QStringLiteral("calix"), e.servidor().base,
                    QStringLiteral("SELECT (SELECT count(*) FROM Varesta) || '/' || (SELECT "
                                   "count(*) FROM Parcelas) || '/' || (SELECT count(*) FROM "
                                   "Parcelas WHERE par_Enviado<>0) || '/' || (SELECT count(*) "
                                   "FROM HistorialEventos) || '/' || (SELECT count(*) FROM "
                                   "MuestraVerificacion) || '/' || (SELECT count(*) FROM "
                                   "pg_auth_members WHERE member = to_regrole('%1'))")
                        .arg(kNuevo))
            .valor;
    }
};

}  // namespace

// Qt Test runs the slots in declaration order, feeds each test from the slot of the same name
// ending in _data, and calls initTestCase() and cleanupTestCase() once around them all.
class tst_cuentas : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void soloSupervisor_data();
    void soloSupervisor();
    void historialIntocable_data();
    void historialIntocable();
    void cadaEventoNombraAlUsuario();
    void nadieVerificaLoPropio();
    void ingreso_data();
    void ingreso();
    void ventanaDeIngreso();
    void usuariosEnElArchivo();
};

void tst_cuentas::initTestCase() {
    if (!Entorno::EnServidor()) {
        return;
    }
    // CREATE ROLE has no IF NOT EXISTS, so the block swallows the error. Two processes creating
    // the group at once may get either condition, depending on where they collide. The group is
    // shared between runs, and cleanupTestCase() leaves it in place.
    administrar(
        QStringLiteral("DO $$ BEGIN CREATE ROLE calix_pruebas_clave NOLOGIN; EXCEPTION "
                       "WHEN duplicate_object OR unique_violation THEN NULL; END $$"));
    // These three get no password, and neither the calls to como() nor the ini files supply one,
    // so the server has to admit them without it.
    for (const QString& login : {kOperador, kSupervisor, kNuevo}) {
        administrar(QStringLiteral("CREATE ROLE %1 LOGIN").arg(login));
    }
    // IN ROLE needs the group to exist already, hence its creation first.
    administrar(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'secreta1' IN ROLE "
                               "calix_pruebas_clave")
                    .arg(kClave));
    administrar(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'secreta2' IN ROLE "
                               "calix_pruebas_clave")
                    .arg(kSinRol));
}

void tst_cuentas::cleanupTestCase() {
    if (!Entorno::EnServidor()) {
        return;
    }
    // Dropping a role also removes its memberships. A role that still owns something in a database
    // can't be dropped, and administrar() would only warn about it.
    for (const QString& login : {kOperador, kSupervisor, kNuevo, kClave, kSinRol}) {
        administrar(QStringLiteral("DROP ROLE IF EXISTS %1").arg(login));
    }
}

void tst_cuentas::soloSupervisor_data() {
    QTest::addColumn<QStringList>("orden");  // "verificar": una muestra desde el núcleo
    QTest::newRow("varesta eliminar") << QStringList{"varesta", "eliminar", "1"};
    QTest::newRow("varesta agregar") << QStringList{"varesta", "agregar", "3"};
    // ARCHIVO and CARPETA are placeholders: the paths depend on the Oficina, which doesn't exist
    // yet when the rows are built. The test replaces them.
    QTest::newRow("importar") << QStringList{"importar", "2", "ARCHIVO"};
    QTest::newRow("generar") << QStringList{"generar", "1", "CARPETA"};
    QTest::newRow("asignar un rol") << QStringList{"usuarios", "asignar", kNuevo, "operador"};
    QTest::newRow("verificar") << QStringList{"verificar"};
}

// Lo que el servidor niega a un operador: el mensaje nombra el rol que hace falta y nada cambia;
// el mismo pedido de un supervisor anda.
void tst_cuentas::soloSupervisor() {
    if (!Entorno::EnServidor()) {
        QSKIP("Los roles son del servidor");
    }
    QFETCH(QStringList, orden);
    Oficina o;
    // Changes the local copy that QFETCH made, so both logins below run exactly the same order
    // with the same paths.
    for (QString& a : orden) {
        if (a == QLatin1String("ARCHIVO")) {
            a = cli::archivoParcelas(o.e, QStringLiteral("lote2.txt"), 3, 5);
        } else if (a == QLatin1String("CARPETA")) {
            a = o.e.anfitrion() + QStringLiteral("/salida");
            QDir().mkpath(a);
        }
    }
    const QString antes = o.estado();
    // Gives both routes the same shape. CrearMuestra is called directly, and its ErrorBase is
    // turned into exit status 1 with the description as the error text, so the checks below
    // needn't know which route ran.
    const auto correr = [&](const QString& login) {
        if (orden.first() != QLatin1String("verificar")) {
            return o.desde(login, orden);
        }
        cli::Corrida c;
        try {
            supervision::CrearMuestra(*o.sesion(login), 1, 100, 7);
            c.estado = 0;
        } catch (const ErrorBase& e) {
            c.estado = 1;
            c.errores = e.descripcion();
        }
        return c;
    };
    // The operator goes first because the supervisor's run does change the data, and both are
    // compared with the same earlier snapshot.
    const cli::Corrida negada = correr(kOperador);
    QCOMPARE(negada.estado, 1);
    QVERIFY2(negada.errores.contains(QStringLiteral("rol calix_supervisor")) &&
                 negada.errores.contains(QStringLiteral("No se cambió nada")),
             qPrintable(negada.errores));
    QCOMPARE(o.estado(), antes);
    const cli::Corrida permitida = correr(kSupervisor);
    QVERIFY2(permitida.estado == 0, qPrintable(permitida.errores));
    // Shows that estado() does react to this action, without which the equality after the refusal
    // would prove nothing.
    QVERIFY(o.estado() != antes);
}

void tst_cuentas::historialIntocable_data() {
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("sql");
    for (const QString& login : {kOperador, kSupervisor}) {
        // The label keeps row names the same from run to run, while the logins themselves change
        // with the process number.
        const QByteArray quien = login == kOperador ? "operador" : "supervisor";
        // Assigns the column to itself, so no constraint on the value can be what stops it; only
        // the permission is tested.
        QTest::addRow("%s cambia un evento", quien.constData())
            << login << "UPDATE HistorialEventos SET tipo=tipo";
        QTest::addRow("%s borra eventos", quien.constData())
            << login << "DELETE FROM HistorialEventos";
        QTest::addRow("%s vacía la tabla", quien.constData())
            << login << "TRUNCATE HistorialEventos";
        // Would alter contents and leave every count equal, which is why the test also compares
        // the values.
        QTest::addRow("%s cambia un valor", quien.constData())
            << login << "UPDATE HistorialCambios SET antes=despues";
        QTest::addRow("%s borra valores", quien.constData())
            << login << "DELETE FROM HistorialCambios";
        // Un evento a nombre de otro: el dueño, que cargó el lote.
        QTest::addRow("%s firma como otro", quien.constData())
            << login
            << "INSERT INTO HistorialEventos (entidad, lote, operador, instante, tipo) SELECT 1, "
               "1, id, 0, 1 FROM HistorialOperadores WHERE nombre = 'calix'";
    }
}

// Con psql, ni un operador ni un supervisor reescriben el historial ni firman por otro.
void tst_cuentas::historialIntocable() {
    if (!Entorno::EnServidor()) {
        QSKIP("Los roles son del servidor");
    }
    QFETCH(QString, login);
    QFETCH(QString, sql);
    Oficina o;
    const QString antes = o.estado();
    // The coalesce calls matter: in SQL, joining a null gives null, and string_agg skips nulls, so
    // such a row would drop out of the comparison. With them, event 3, column 5, null before and x
    // after reads "3:5::x". ORDER BY makes the two readings comparable.
    const QString cambios = QStringLiteral(
        "SELECT string_agg(evento || ':' || columna || ':' || "
        "coalesce(antes, '') || ':' || coalesce(despues, ''), "
        "',' ORDER BY evento, columna) FROM HistorialCambios");
    const QString cambiosAntes = como(QStringLiteral("calix"), o.e.servidor().base, cambios).valor;
    // 42501 is insufficient_privilege. PostgreSQL gives it both for a missing table privilege and
    // for a row that a row-level policy refuses.
    QCOMPARE(como(login, o.e.servidor().base, sql).estado, QStringLiteral("42501"));
    QCOMPARE(o.estado(), antes);
    QCOMPARE(como(QStringLiteral("calix"), o.e.servidor().base, cambios).valor, cambiosAntes);
}

// Una corrida de dos personas: el historial y las estadísticas nombran a cada una por su usuario
// del servidor, con el usuario del equipo al lado y el equipo.
void tst_cuentas::cadaEventoNombraAlUsuario() {
    if (!Entorno::EnServidor()) {
        QSKIP("Los usuarios son del servidor");
    }
    Oficina o;
    const cli::Corrida importacion =
        o.desde(kSupervisor,
                {"importar", "2", cli::archivoParcelas(o.e, QStringLiteral("lote2.txt"), 3, 5)});
    QVERIFY2(importacion.estado == 0, qPrintable(importacion.errores));
    {
        // The inner block ends the operator's session before the supervisor's commands read what
        // it left.
        auto s = o.sesion(kOperador);
        QCOMPARE(s->operador, kOperador);
        QCOMPARE(s->rol, roles::Rol::Operador);
        s->numeroActual = 2;
        s->condicionActual = ArmarCondicion(*s);
        for (qint64 id : o.ids(2)) {
            captura::GuardarParcela(*s, id, captura::LeerParcela(*s, id), DomicilioDePrueba());
        }
        // Acts on a parcel saved just above, so the history also holds a different kind of action
        // by the same operator.
        captura::MarcarNoUbicada(*s, o.ids(2).first());
    }
    const cli::Corrida h = o.desde(kSupervisor, {"historial", "2"});
    QVERIFY2(h.estado == 0, qPrintable(h.errores));
    // trimmed() removes the final line break, which would otherwise leave an empty last line to be
    // checked as an event. The header is then taken off.
    QStringList lineas = h.salida.trimmed().split(u'\n');
    QVERIFY(lineas.takeFirst().endsWith(QStringLiteral(",login,equipo")));
    // Keeps the loop below from passing on a listing with hardly any events.
    QVERIFY(lineas.size() > 3);
    const QString local = Sesion().login;
    for (const QString& l : lineas) {
        // The fields are read with value(), which gives an empty string past the end, so a short
        // line fails its comparison instead of stopping the program.
        const QStringList c = l.split(u',');
        const QString esperado =
            c.value(3) == QStringLiteral("Importación") ? kSupervisor : kOperador;
        QCOMPARE(c.value(2), esperado);
        // El usuario del equipo queda al lado (aquí distinto del del servidor), con el equipo.
        QCOMPARE(c.value(13), local);
        QCOMPARE(c.value(14), Sesion().equipo);
    }
    // Las estadísticas del operador, también con su usuario del servidor.
    const cli::Corrida est = o.desde(kSupervisor, {"estadisticas", "2"});
    QVERIFY2(est.estado == 0, qPrintable(est.errores));
    // The semicolon closes the field: "op_12;" isn't found in a line for op_123.
    QVERIFY2(est.salida.contains(kOperador + QStringLiteral(";")), qPrintable(est.salida));
    // Un operador ve sólo las suyas.
    const QString filasAjenas =
        como(kOperador, o.e.servidor().base,
             QStringLiteral("SELECT count(*) FROM TrabajoOperador WHERE operador <> '%1'")
                 .arg(kOperador))
            .valor;
    // A refused query leaves valor empty, not "0", so an error can't pass for an empty result.
    QCOMPARE(filasAjenas, QStringLiteral("0"));
}

// Nadie verifica lo que cargó, en los dos motores; cuando sólo quedan las suyas, se dice.
void tst_cuentas::nadieVerificaLoPropio() {
    Entorno e;
    QVERIFY(e.arrancar());
    e.agregarLote(1);
    for (int partida = 1; partida <= 3; ++partida) {
        e.agregarParcela(1, 1, partida);
    }
    Sesion& s = e.sesion();
    s.numeroActual = 1;
    s.condicionActual = ArmarCondicion(s);
    // Called on the spot. With partidas 1, 2 and 3, ids[0] to ids[2] follow that order.
    const auto ids = [&] {
        QList<qint64> r;
        auto f = s.conexionLocal.AbrirConsulta(
            QStringLiteral("SELECT rowid FROM Parcelas ORDER BY par_Pda"), CBaseDatos::Instantanea);
        for (f->MoverPrimero(); !f->Fin(); f->MoverSiguiente()) {
            r << f->Valor(0).toLongLong();
        }
        return r;
    }();
    // Partidas 1 and 2 are saved by ana and 3 by beto; changing s.operador is enough to switch
    // person here.
    const char* const quienes[] = {"ana", "ana", "beto"};
    for (int i = 0; i < 3; ++i) {
        s.operador = QString::fromLatin1(quienes[i]);
        captura::GuardarParcela(s, ids[i], captura::LeerParcela(s, ids[i]), DomicilioDePrueba());
    }
    s.operador = QStringLiteral("ana");
    // Of the three parcels two are ana's own, which leaves only beto's, ids[2].
    QCOMPARE(supervision::CrearMuestra(s, 1, 100, 1).parcelas, 1);
    QCOMPARE(supervision::ParcelasPorVerificar(s, 1), QList<qint64>{ids[2]});
    // The parcels still outside a sample are now partidas 1 and 2, both ana's, so a second draw
    // has nothing to offer her and must say so.
    try {
        supervision::CrearMuestra(s, 1, 100, 1);
        QFAIL("sorteó las parcelas de quien las cargó");
    } catch (const ErrorBase& error) {
        QCOMPARE(error.descripcion(), supervision::kSoloPropias);
    }
    // beto sortea las de ana; la suya, ya en la muestra de ana, no le toca.
    s.operador = QStringLiteral("beto");
    QCOMPARE(supervision::CrearMuestra(s, 1, 100, 1).parcelas, 2);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(supervision::ParcelasPorVerificar(s, 1), (QList<qint64>{ids[0], ids[1]}));
    QCOMPARE(supervision::PropiasPorVerificar(s, 1), 1);
}

void tst_cuentas::ingreso_data() {
    QTest::addColumn<QStringList>("respuestas");  // usuario:contraseña
    QTest::addColumn<bool>("entra");
    QTest::addColumn<QString>("motivo");  // el del segundo pedido, o el aviso final
    const QString bueno = kClave + QStringLiteral(":secreta1");
    QTest::newRow("contraseña mala, después la buena")
        << QStringList{kClave + QStringLiteral(":mala"), bueno} << true << "rechazó";
    QTest::newRow("usuario que no existe")
        << QStringList{nombre("nadie") + QStringLiteral(":x"), bueno} << true << "no existe";
    QTest::newRow("usuario sin rol") << QStringList{kSinRol + QStringLiteral(":secreta2"), bueno}
                                     << true << "no tiene un rol de Calix";
    QTest::newRow("usuario vacío")
        << QStringList{QStringLiteral(":x"), bueno} << true << "Escriba su usuario";
    // The fourth answer is right on purpose: if a fourth attempt were allowed, the login would
    // succeed and the row would fail.
    QTest::newRow("tres intentos fallidos")
        << QStringList{kClave + QStringLiteral(":a"), kClave + QStringLiteral(":b"),
                       kClave + QStringLiteral(":c"), bueno}
        << false << "Tres intentos";
    QTest::newRow("cancela") << QStringList{} << false << QString();
}

// La ventana de ingreso (su doble): cada rechazo se dice y se pide otra vez; tras tres, Calix se
// cierra. La contraseña no queda en Calix.ini.
void tst_cuentas::ingreso() {
    if (!Entorno::EnServidor()) {
        QSKIP("El ingreso es al servidor");
    }
    QFETCH(QStringList, respuestas);
    QFETCH(bool, entra);
    QFETCH(QString, motivo);
    Oficina o;
    o.dueno({"usuarios", "asignar", kClave, "operador"});
    // A workstation whose ini names no user, so the answers queued below decide who enters.
    Sesion s(o.puesto(QStringLiteral("vacio"), QString()));
    IngresoPrueba pedido;
    for (const QString& r : respuestas) {
        // Only the first colon separates, so ":x" gives an empty user with password x, and a
        // password could itself contain colons.
        pedido.respuestas.enqueue({r.section(u':', 0, 0), r.section(u':', 1)});
    }
    s.ingreso = &pedido;
    Avisos avisos;
    QCOMPARE(IngresarServidor(s, avisos), entra);
    // The first request comes with no reason. Each later one carries the rejection before it, so
    // index 1 holds the reason for the first failure.
    QCOMPARE(pedido.motivos.value(0), QString());
    if (entra) {
        QVERIFY2(pedido.motivos.value(1).contains(motivo), qPrintable(pedido.motivos.join('|')));
        QCOMPARE(s.servidor.usuario, kClave);
        QVERIFY(avisos.isEmpty());
    } else if (!motivo.isEmpty()) {
        QCOMPARE(pedido.motivos.size(), kIntentosIngreso);
        QCOMPARE(avisos.size(), 1);
        QVERIFY2(avisos[0].texto.contains(motivo), qPrintable(avisos[0].texto));
    }
    QFile ini(s.Ruta(QStringLiteral("Calix.ini")));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    // Both test passwords contain "secreta", so one search covers them.
    QVERIFY(!ini.readAll().contains("secreta"));
}

// La ventana de verdad: lo escrito llega al arranque, que entra con ese usuario y su rol.
void tst_cuentas::ventanaDeIngreso() {
    if (!Entorno::EnServidor()) {
        QSKIP("El ingreso es al servidor");
    }
    Oficina o;
    // ingreso() gave this same login the operator role earlier in the run; the check at the end
    // expects supervisor.
    o.dueno({"usuarios", "asignar", kClave, "supervisor"});
    Sesion s(o.puesto(QStringLiteral("vacio"), QString()));
    s.mensajes = &o.mensajes;
    s.cajas = &o.cajas;
    IngresoVentana ventana(QStringLiteral("de pruebas"));
    QStringList vistos;
    int vez = 0;
    ventana.mostrar = [&](frmIngreso& v) {
        // isVisibleTo asks whether the label would show if the form did, so it works even while
        // the form itself isn't on screen, when isVisible would be false.
        vistos << (v.lblMotivo()->isVisibleTo(&v) ? v.lblMotivo()->text() : QString());
        QVERIFY(v.txtContrasena()->echoMode() == QLineEdit::Password);
        // Types the user only when the box is empty. On the second round the form may still hold
        // it, and typing again would double the name.
        QTest::keyClicks(v.txtUsuario(), v.txtUsuario()->text().isEmpty() ? kClave : QString());
        // The count goes up before the comparison: round 1 types the wrong password and round 2
        // the right one, hence the two entries expected in vistos.
        QTest::keyClicks(v.txtContrasena(), ++vez == 1 ? "mala" : "secreta1");
        v.cmdAceptar()->click();
    };
    s.ingreso = &ventana;
    OpcionesArranque opciones;
    opciones.verificarRegional = false;
    Avisos avisos;
    QVERIFY(EjecutarArranque(s, QString::fromLatin1(Entorno::kCuit), opciones, avisos));
    QCOMPARE(vistos.size(), 2);
    QCOMPARE(vistos[0], QString());
    QVERIFY2(vistos[1].contains(QStringLiteral("rechazó")), qPrintable(vistos[1]));
    QCOMPARE(s.operador, kClave);
    QCOMPARE(s.rol, roles::Rol::Supervisor);
    s.conexionLocal.Cerrar();
    s.conexionSistema.Cerrar();
    s.conexionHost.Cerrar();
}

// Con el archivo no hay usuarios del servidor: se dice y todo se puede.
void tst_cuentas::usuariosEnElArchivo() {
    if (Entorno::EnServidor()) {
        QSKIP("Sólo en el archivo");
    }
    Entorno e;
    QVERIFY(e.arrancar());
    // Without server accounts the session has the owner's role, so nothing is held back.
    QCOMPARE(e.sesion().rol, roles::Rol::Dueno);
    const cli::Corrida c = cli::correr(cli::argumentos(e, {"usuarios"}));
    QCOMPARE(c.estado, 1);
    QVERIFY2(c.errores.contains(QStringLiteral("no hay usuarios del servidor")),
             qPrintable(c.errores));
}

// The login form is a widget, so this test needs the main function that creates a full application
// object.
QTEST_MAIN(tst_cuentas)
#include "tst_cuentas.moc"
