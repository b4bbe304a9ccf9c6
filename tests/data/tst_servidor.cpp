#include <arpa/inet.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QtTest>
#include <atomic>
#include <thread>

#include "data/CandadoLote.h"
#include "data/Sesion.h"
#include "data/general.h"
#include "import/Fixtura.h"
#include "output/Generacion.h"
#include "output/Paquete.h"
#include "parcel/CapturaParcela.h"
#include "parcel/FilaParcela.h"
#include "parcel/ReservaParcela.h"
#include "services/ConsultaInterna.h"
#include "services/Transaccion.h"
#include "support/Entorno.h"

using namespace captura;

namespace {

// Dos puestos sobre la misma base local: el del Entorno y otro, con su propia sesión.
struct DosPuestos {
    Entorno e;
    MensajesPrueba mensajes;
    CajaPrueba cajas;
    DialogosPrueba dialogos;
    std::unique_ptr<Sesion> otro;
    QList<qint64> ids;

    DosPuestos() {
        if (!e.arrancar()) {
            qFatal("No arrancó el entorno de prueba");
        }
        e.agregarLote(1);
        e.agregarLote(2);
        for (int i = 0; i < 3; ++i) {
            e.agregarParcela(1, 1, 100 + i);
            ids << e.sesion()
                       .conexionLocal.Escalar(QStringLiteral("SELECT max(rowid) FROM Parcelas"))
                       .toLongLong();
        }
        e.agregarParcela(2, 1, 200);
        preparar(e.sesion(), QStringLiteral("ana"), 1);
        otro = std::make_unique<Sesion>(e.carpeta());
        otro->mensajes = &mensajes;
        otro->cajas = &cajas;
        otro->dialogos = &dialogos;
        otro->reloj = &e.reloj;
        AbrirBases(*otro, false);
        otro->cuitActual = e.sesion().cuitActual;
        otro->equipo = QStringLiteral("puesto-2");
        preparar(*otro, QStringLiteral("beto"), 1);
    }
    ~DosPuestos() {
        otro->conexionLocal.Cerrar();
        otro->conexionSistema.Cerrar();
    }
    static void preparar(Sesion& s, const QString& operador, qint32 lote) {
        s.operador = operador;
        s.numeroActual = lote;
        s.condicionActual = ArmarCondicion(s);
    }
    Sesion& ana() { return e.sesion(); }
    Sesion& beto() { return *otro; }
    QString calle(qint64 id) {
        return e.sesion()
            .conexionLocal
            .Escalar(QStringLiteral("SELECT par_Calle FROM Parcelas WHERE rowid=?"), {id})
            .toString();
    }
};

// Otro hilo, con su propia conexión, corta la de la sesión (pg_terminate_backend) cuando ésta
// queda esperando un candado: el corte cae a mitad de la operación, con su transacción abierta.
class CorteEnEspera {
  public:
    CorteEnEspera(const ConexionServidor& c, int pid)
        : hilo_([this, pid,
                 info = QStringLiteral("host='%1' dbname='%2' user='%3'")
                            .arg(c.servidor, c.base, c.usuario)
                            .toUtf8()] { correr(info, pid); }) {}
    ~CorteEnEspera() { esperar(); }
    // true si llegó a cortarla.
    bool esperar() {
        if (hilo_.joinable()) {
            hilo_.join();
        }
        return corto_;
    }

  private:
    void correr(const QByteArray& info, int pid) {
        PGconn* c = PQconnectdb(info.constData());
        const QByteArray texto = QByteArray::number(pid);
        const char* valores[] = {texto.constData()};
        for (int i = 0; i < 3000 && PQstatus(c) == CONNECTION_OK; ++i) {
            PGresult* r = PQexecParams(c,
                                       "SELECT wait_event_type = 'Lock' FROM pg_stat_activity "
                                       "WHERE pid = $1::int",
                                       1, nullptr, valores, nullptr, nullptr, 0);
            const bool esperando = PQntuples(r) == 1 && PQgetvalue(r, 0, 0)[0] == 't';
            PQclear(r);
            if (esperando) {
                PQclear(PQexecParams(c, "SELECT pg_terminate_backend($1::int)", 1, nullptr, valores,
                                     nullptr, nullptr, 0));
                corto_ = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        PQfinish(c);
    }

    std::atomic<bool> corto_{false};
    std::thread hilo_;
};

// Espera a que el servidor dé por terminada la sesión de ese proceso servidor.
bool sesionTerminada(CBaseDatos& base, int pid) {
    for (int i = 0; i < 500; ++i) {
        if (base.Escalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = ?"),
                         {pid})
                .toInt() == 0) {
            return true;
        }
        QTest::qWait(10);
    }
    return false;
}

// Un servidor de mentira en 127.0.0.1 que contesta el pedido de cifrado de libpq con un byte
// ('S': sí, 'N': no) y espera a que el cliente se vaya: lo justo para ver qué dice Calix de
// sslmode sin un servidor con certificados.
class ServidorCifrado {
  public:
    explicit ServidorCifrado(char respuesta) {
        escucha_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in dir{};
        dir.sin_family = AF_INET;
        dir.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t largo = sizeof dir;
        ::bind(escucha_, reinterpret_cast<sockaddr*>(&dir), largo);
        ::listen(escucha_, 1);
        ::getsockname(escucha_, reinterpret_cast<sockaddr*>(&dir), &largo);
        puerto = ntohs(dir.sin_port);
        hilo_ = std::thread([this, respuesta] {
            const int c = ::accept(escucha_, nullptr, nullptr);
            char pedido[8];
            if (c >= 0 && ::recv(c, pedido, sizeof pedido, MSG_WAITALL) == sizeof pedido) {
                ::send(c, &respuesta, 1, 0);
                char resto[256];
                while (::recv(c, resto, sizeof resto, 0) > 0) {
                }
            }
            if (c >= 0) {
                ::close(c);
            }
        });
    }
    ~ServidorCifrado() {
        ::shutdown(escucha_, SHUT_RDWR);
        hilo_.join();
        ::close(escucha_);
    }
    int puerto = 0;

  private:
    int escucha_ = -1;
    std::thread hilo_;
};

// Los avisos que el proceso manda a la consola (qWarning), para ver que no salga nada en inglés.
QStringList avisos;
QtMessageHandler avisoAnterior = nullptr;
void anotarAviso(QtMsgType tipo, const QMessageLogContext& contexto, const QString& texto) {
    avisos << texto;
    avisoAnterior(tipo, contexto, texto);
}

}  // namespace

class tst_servidor : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase();
    void reservaDeMod();
    void reservaVencida();
    void reservaDeSesionTerminada();
    void reservaConRelojAdelantado();
    void corteAMitad_data();
    void corteAMitad();
    void mensajesDelServidor_data();
    void mensajesDelServidor();
    void cifradoQueNoSeLogra_data();
    void cifradoQueNoSeLogra();
    void importarSinTablasTemporales();
    void guardarConReservaAjena();
    void arranqueSinServidor_data();
    void arranqueSinServidor();
    void loteEnGeneracion();
    void conexionPerdida();
    void consultaRepetidaMientrasSeLee();
    void esquemaCambiado();
    void dialecto_data();
    void dialecto();
};

// Mod toma la parcela: el otro puesto sabe enseguida quién la tiene; al cancelar se suelta.
void tst_servidor::reservaDeMod() {
    DosPuestos p;
    QVERIFY(ReservarParcela(p.ana(), p.ids[0]).tomada);
    // La misma sesión la renueva sin chocar consigo misma.
    QVERIFY(ReservarParcela(p.ana(), p.ids[0]).tomada);
    const Reserva r = ReservarParcela(p.beto(), p.ids[0]);
    QVERIFY(!r.tomada);
    QCOMPARE(r.operador, QStringLiteral("ana"));
    QVERIFY(TextoReservada(r).contains(QStringLiteral("ana")));
    // Otra parcela del mismo lote sigue libre.
    QVERIFY(ReservarParcela(p.beto(), p.ids[1]).tomada);
    LiberarParcela(p.ana(), p.ids[0]);
    QVERIFY(ReservarParcela(p.beto(), p.ids[0]).tomada);
    QVERIFY(!ReservarParcela(p.ana(), p.ids[0]).tomada);
}

void tst_servidor::initTestCase() {
    // Antes de abrir la primera conexión: el filtro de la base se instala encima de éste.
    avisoAnterior = qInstallMessageHandler(anotarAviso);
}

// Un puesto que se cortó no retiene la parcela: la reserva vence sola. En el servidor el tiempo
// es el del reloj del servidor: se adelanta la reserva en lugar del reloj de la sesión.
void tst_servidor::reservaVencida() {
    DosPuestos p;
    auto pasan = [&](int segundos) {
        if (Entorno::EnServidor()) {
            p.ana().conexionLocal.Ejecutar(QStringLiteral("UPDATE ReservaParcela SET vence = "
                                                          "vence - ?"),
                                           {qint64(segundos) * 1000});
        } else {
            p.e.reloj.avanzar(segundos);
        }
    };
    QVERIFY(ReservarParcela(p.ana(), p.ids[0]).tomada);
    pasan(kMinutosReserva * 60 - 5);
    QVERIFY(!ReservarParcela(p.beto(), p.ids[0]).tomada);
    pasan(10);
    QVERIFY(ReservarParcela(p.beto(), p.ids[0]).tomada);
}

// La reserva de una ejecución que terminó de golpe (kill -9, un corte) queda libre enseguida;
// la ejecución que vuelve ya no la tiene.
void tst_servidor::reservaDeSesionTerminada() {
    if (!Entorno::EnServidor()) {
        QSKIP("En el archivo no se sabe qué ejecución sigue viva");
    }
    DosPuestos p;
    QVERIFY(ReservarParcela(p.ana(), p.ids[0]).tomada);
    const int pid = PQbackendPID(p.ana().conexionLocal.NativoPg());
    p.beto().conexionLocal.Escalar(QStringLiteral("SELECT pg_terminate_backend(?)"), {pid});
    QVERIFY(sesionTerminada(p.beto().conexionLocal, pid));
    const Reserva r = ReservarParcela(p.beto(), p.ids[0]);
    QVERIFY2(r.tomada, qPrintable(TextoReservada(r)));
    // La ejecución de ana vuelve a conectarse: ahora la tiene beto, que sigue vivo.
    const Reserva deAna = ReservarParcela(p.ana(), p.ids[0]);
    QVERIFY(!deAna.tomada);
    QCOMPARE(deAna.operador, QStringLiteral("beto"));
}

// Un puesto con el reloj adelantado 20 minutos no toma la reserva vigente de otro: vale el reloj
// del servidor, también para el vencimiento que se muestra.
void tst_servidor::reservaConRelojAdelantado() {
    if (!Entorno::EnServidor()) {
        QSKIP("En el archivo el reloj es el del puesto");
    }
    DosPuestos p;
    QVERIFY(ReservarParcela(p.beto(), p.ids[0]).tomada);
    p.e.reloj.momento = QDateTime::currentDateTime().addSecs(20 * 60);
    const Reserva r = ReservarParcela(p.ana(), p.ids[0]);
    QVERIFY(!r.tomada);
    QCOMPARE(r.operador, QStringLiteral("beto"));
    const qint64 faltan = QDateTime::currentDateTimeUtc().secsTo(r.vence);
    QVERIFY2(faltan > (kMinutosReserva - 1) * 60 && faltan <= kMinutosReserva * 60,
             qPrintable(QString::number(faltan)));
    // Con el reloj atrasado tampoco vence antes.
    p.e.reloj.momento = QDateTime::currentDateTime().addSecs(-20 * 60);
    QVERIFY(ReservarParcela(p.beto(), p.ids[0]).tomada);
    QVERIFY(!ReservarParcela(p.ana(), p.ids[0]).tomada);
}

// Guardar sin tener la reserva (la tiene otro) no pisa su trabajo; guardar la suelta.
void tst_servidor::guardarConReservaAjena() {
    DosPuestos p;
    const QVariantMap leida = LeerParcela(p.beto(), p.ids[0]);
    QVERIFY(ReservarParcela(p.ana(), p.ids[0]).tomada);
    try {
        GuardarParcela(p.beto(), p.ids[0], leida, DomicilioDePrueba(QStringLiteral("MITRE")));
        QFAIL("Guardó sobre la reserva de otro");
    } catch (const ErrorBase& e) {
        QCOMPARE(e.numero(), ErroresMotor::CambioAjeno);
        QVERIFY2(e.descripcion().contains(QStringLiteral("ana")), qPrintable(e.descripcion()));
    }
    QCOMPARE(p.calle(p.ids[0]), QString());
    GuardarParcela(p.ana(), p.ids[0], LeerParcela(p.ana(), p.ids[0]),
                   DomicilioDePrueba(QStringLiteral("SARMIENTO")));
    QCOMPARE(p.calle(p.ids[0]), QStringLiteral("SARMIENTO"));
    // Guardada, la reserva ya no está: el otro puesto puede tomarla.
    QVERIFY(ReservarParcela(p.beto(), p.ids[0]).tomada);
}

void tst_servidor::arranqueSinServidor_data() {
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("clave");  // la clave de Calix.ini que nombra el mensaje
    QTest::addColumn<QString>("dice");   // y el valor tal como está escrito
    QTest::newRow("base que no existe") << "base=no_existe_calix\n"
                                        << "base="
                                        << "no_existe_calix";
    QTest::newRow("puerto sin servidor") << "puerto=1\n"
                                         << "puerto="
                                         << "";
    QTest::newRow("usuario que no existe") << "usuario=nadie_calix\n"
                                           << "usuario="
                                           << "nadie_calix";
    QTest::newRow("motor desconocido") << "motor=oracle\n"
                                       << "motor"
                                       << "oracle";
    QTest::newRow("motor con coma") << "motor=postgresql,sqlite\n"
                                    << "motor"
                                    << "postgresql,sqlite";
    // Un valor que libpq leería de otra forma (otra clave pegada, una lista, un modo mal
    // escrito) no se usa: el arranque lo rechaza sin conectar a otro lado.
    QTest::newRow("sslmode con otra clave") << "sslmode=prefer dbname=postgres\n"
                                            << "sslmode="
                                            << "prefer dbname=postgres";
    QTest::newRow("sslmode mal escrito") << "sslmode=requiere\n"
                                         << "sslmode="
                                         << "requiere";
    QTest::newRow("sslmode en mayúsculas") << "sslmode=Disable\n"
                                           << "sslmode="
                                           << "Disable";
    QTest::newRow("servicio con otra clave") << "servicio=\"calix dbname=postgres\"\n"
                                             << "servicio="
                                             << "calix dbname=postgres";
    QTest::newRow("servicio con comilla") << "servicio=calix'x\n"
                                          << "servicio="
                                          << "calix'x";
    QTest::newRow("base con coma") << "base=calix,otra\n"
                                   << "base="
                                   << "calix,otra";
    QTest::newRow("servidor con coma") << "servidor=127.0.0.1,10.0.0.9\n"
                                       << "servidor="
                                       << "127.0.0.1,10.0.0.9";
    QTest::newRow("servidores entre comillas") << "servidor=\"127.0.0.1,10.0.0.9\"\n"
                                               << "servidor="
                                               << "127.0.0.1,10.0.0.9";
    QTest::newRow("servidor con blanco") << "servidor=\"127.0.0.1 10.0.0.9\"\n"
                                         << "servidor="
                                         << "127.0.0.1 10.0.0.9";
    QTest::newRow("usuario con coma") << "usuario=calix,otro\n"
                                      << "usuario="
                                      << "calix,otro";
    QTest::newRow("puerto no numérico") << "puerto=cinco\n"
                                        << "puerto="
                                        << "cinco";
    QTest::newRow("puerto fuera de rango") << "puerto=70000\n"
                                           << "puerto="
                                           << "70000";
    // Un valor raro pero usable va tal cual, como un solo nombre: esta base no existe.
    QTest::newRow("base con comilla y blanco") << "base=\"no existe' dbname='postgres\"\n"
                                               << "base="
                                               << "no existe' dbname='postgres";
}

// Un arranque que no llega a la base dice qué clave de Calix.ini corregir, y no sigue.
void tst_servidor::arranqueSinServidor() {
    if (!Entorno::EnServidor()) {
        QSKIP("Sólo con el servidor de pruebas");
    }
    QFETCH(QString, ini);
    QFETCH(QString, clave);
    QFETCH(QString, dice);
    Entorno e;
    QFile f(e.carpeta() + QStringLiteral("/Calix.ini"));
    QVERIFY(f.open(QIODevice::Append));
    f.write(ini.toUtf8());
    f.close();
    Sesion s(e.carpeta());
    s.mensajes = &e.mensajes;
    s.cajas = &e.cajas;
    s.dialogos = &e.dialogos;
    s.reloj = &e.reloj;
    QString motivo;
    try {
        ComprueboYCreoBase(s);
        QFAIL("Preparó la base con un Calix.ini equivocado");
    } catch (const ErrorBase& error) {
        motivo = error.descripcion();
    }
    QVERIFY2(motivo.contains(clave) && motivo.contains(dice), qPrintable(motivo));
    QVERIFY(e.mensajes.mostrados.isEmpty());
    QVERIFY(!s.conexionLocal.EstaAbierta());
}

void tst_servidor::corteAMitad_data() {
    QTest::addColumn<QString>("operacion");
    QTest::newRow("guardado") << "guardado";
    QTest::newRow("importación") << "importación";
    QTest::newRow("generación") << "generación";
}

// El servidor corta la conexión mientras una operación espera a mitad de camino (otro puesto
// tiene Parcelas tomada): la operación falla sin dejar nada escrito, y el guardado siguiente,
// en el mismo proceso, vuelve a conectar y guarda.
void tst_servidor::corteAMitad() {
    if (!Entorno::EnServidor()) {
        QSKIP("Sólo con el servidor de pruebas");
    }
    QFETCH(QString, operacion);
    Entorno e;
    QVERIFY(paquete::loteCargado(e, 30));
    Sesion& s = e.sesion();
    CBaseDatos& base = s.conexionLocal;
    base.FijarEsperaOcupado(30000);
    e.agregarLote(2);
    CBaseDatos otro;
    QCOMPARE(AbrirOtraConexion(s, otro), 0);
    const qint64 id = otro.Escalar(QStringLiteral("SELECT min(rowid) FROM Parcelas")).toLongLong();
    const QString calle = otro.Escalar(QStringLiteral("SELECT par_Calle FROM Parcelas WHERE "
                                                      "rowid=?"),
                                       {id})
                              .toString();
    // Las sentencias del guardado quedan preparadas en la conexión que se va a cortar.
    GuardarParcela(s, id, LeerParcela(s, id), DomicilioDePrueba(calle));
    QTemporaryDir destino;
    {
        Transaccion tomada(otro);
        otro.Ejecutar(QStringLiteral("LOCK TABLE Parcelas IN SHARE MODE"));
        CorteEnEspera corte(e.servidor(), PQbackendPID(base.NativoPg()));
        if (operacion == QLatin1String("guardado")) {
            try {
                GuardarParcela(s, id, LeerParcela(s, id),
                               DomicilioDePrueba(QStringLiteral("MITRE")));
                QFAIL("El guardado sin conexión no falló");
            } catch (const ErrorBase& error) {
                QCOMPARE(error.numero(), ErroresMotor::SinConexion);
            }
        } else if (operacion == QLatin1String("importación")) {
            s.numeroActual = 2;
            s.condicionActual = ArmarCondicion(s);
            ControlPrueba control(s);
            control.intervaloEventos = 0;
            QVERIFY(!control.Importar(
                fixtura::escribir(e, QStringLiteral("p.txt"), fixtura::lineas(40))));
            s.numeroActual = 1;
            s.condicionActual = ArmarCondicion(s);
        } else {
            QVERIFY(!salida::GenerarResultados(s, destino.path()).hecho);
        }
        QVERIFY(corte.esperar());
    }
    QCOMPARE(base.ProfundidadTransaccion(), 0);
    // Nada a medias.
    QCOMPARE(otro.Escalar(QStringLiteral("SELECT par_Calle FROM Parcelas WHERE rowid=?"), {id})
                 .toString(),
             calle);
    QCOMPARE(otro.Escalar(QStringLiteral("SELECT count(*) FROM Parcelas WHERE numero=2")).toInt(),
             0);
    QCOMPARE(
        otro.Escalar(QStringLiteral("SELECT count(*) FROM Parcelas WHERE par_Enviado=1")).toInt(),
        0);
    // La próxima acción vuelve a conectar, con sus sentencias preparadas otra vez.
    GuardarParcela(s, id, LeerParcela(s, id), DomicilioDePrueba(QStringLiteral("SARMIENTO")));
    QCOMPARE(otro.Escalar(QStringLiteral("SELECT par_Calle FROM Parcelas WHERE rowid=?"), {id})
                 .toString(),
             QStringLiteral("SARMIENTO"));
    // Sin los avisos en inglés del controlador de Qt.
    for (const QString& aviso : std::as_const(avisos)) {
        QVERIFY2(!aviso.contains(QLatin1String("Unable to free statement")), qPrintable(aviso));
    }
}

void tst_servidor::mensajesDelServidor_data() {
    QTest::addColumn<QString>("estado");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QStringList>("dice");
    QTest::newRow("disco lleno")
        << "53100"
        << "could not extend file \"base/16384/2619\": No space left on device"
        << QStringList{QStringLiteral("disco del servidor"), QStringLiteral("calix@srv:5432/x")};
    QTest::newRow("sin tablas temporales")
        << "42501"
        << "permission denied to create temporary tables in database \"x\""
        << QStringList{QStringLiteral("TEMPORARY"), QStringLiteral("calix@srv:5432/x")};
    QTest::newRow("sin permiso sobre una tabla")
        << "42501"
        << "permission denied for table parcelas"
        << QStringList{QStringLiteral("no tiene permiso"), QStringLiteral("parcelas")};
    QTest::newRow("corte") << "57P01"
                           << "terminating connection due to administrator command"
                           << QStringList{QStringLiteral("Se perdió la conexión")};
}

// Lo que dice el servidor llega en castellano y nombra lo que hay que hacer y dónde.
void tst_servidor::mensajesDelServidor() {
    QFETCH(QString, estado);
    QFETCH(QString, texto);
    QFETCH(QStringList, dice);
    const QString d =
        ErroresMotor::DePostgres(estado, texto, QStringLiteral("calix@srv:5432/x")).descripcion();
    for (const QString& parte : dice) {
        QVERIFY2(d.contains(parte), qPrintable(d));
    }
}

void tst_servidor::cifradoQueNoSeLogra_data() {
    QTest::addColumn<QString>("modo");
    QTest::addColumn<char>("respuesta");
    QTest::addColumn<QString>("dice");
    QTest::newRow("verify-ca sin certificado raíz") << "verify-ca" << 'S' << "certificado raíz";
    QTest::newRow("verify-full sin certificado raíz") << "verify-full" << 'S' << "certificado raíz";
    QTest::newRow("require sin cifrado en el servidor") << "require" << 'N' << "cifradas";
}

// Un cifrado que no se logra lo dice nombrando sslmode, no servidor= y puerto=.
void tst_servidor::cifradoQueNoSeLogra() {
    QFETCH(QString, modo);
    QFETCH(char, respuesta);
    QFETCH(QString, dice);
    QTemporaryDir vacia;
    qputenv("PGSSLROOTCERT", vacia.filePath(QStringLiteral("root.crt")).toUtf8());
    ServidorCifrado servidor(respuesta);
    ConexionServidor c;
    c.servidor = QStringLiteral("127.0.0.1");
    c.puerto = servidor.puerto;
    c.base = QStringLiteral("calix");
    c.usuario = QStringLiteral("calix");
    c.modoSsl = modo;
    CBaseDatos base;
    QString texto;
    QCOMPARE(base.AbrirServidor(c, nullptr, &texto), ErroresMotor::SinConexion);
    qunsetenv("PGSSLROOTCERT");
    QVERIFY2(texto.contains(QStringLiteral("sslmode=")) && texto.contains(dice) &&
                 !texto.contains(QStringLiteral("puerto=")),
             qPrintable(texto));
}

// Un usuario sin el permiso TEMPORARY no puede importar: lo dice en castellano, nombrando el
// permiso, y no deja nada.
void tst_servidor::importarSinTablasTemporales() {
    if (!Entorno::EnServidor()) {
        QSKIP("Sólo con el servidor de pruebas");
    }
    fixtura::Caso caso;
    Sesion& s = caso.e.sesion();
    const QString rol = QStringLiteral("calix_sin_temp_%1").arg(QCoreApplication::applicationPid());
    CBaseDatos& base = s.conexionLocal;
    for (const QString& sql :
         {QStringLiteral("CREATE ROLE %1 LOGIN"),
          QStringLiteral("GRANT USAGE ON SCHEMA public TO %1"),
          QStringLiteral(
              "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %1"),
          QStringLiteral("GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO %1"),
          QStringLiteral("REVOKE TEMPORARY ON DATABASE %2 FROM PUBLIC")}) {
        base.Ejecutar(QString(sql)
                          .replace(QLatin1String("%1"), rol)
                          .replace(QLatin1String("%2"), caso.e.servidor().base));
    }
    ConexionServidor sinTemp = s.servidor;
    sinTemp.usuario = rol;
    QCOMPARE(base.AbrirServidor(sinTemp), 0);
    const bool importo = caso.importar(fixtura::lineas(5));
    const QString dicho = caso.c.Resultados();
    QCOMPARE(base.AbrirServidor(s.servidor), 0);
    base.Ejecutar(QStringLiteral("DROP OWNED BY %1").arg(rol));
    base.Ejecutar(QStringLiteral("DROP ROLE %1").arg(rol));
    QVERIFY(!importo);
    QVERIFY2(dicho.contains(QStringLiteral("TEMPORARY")) &&
                 !dicho.contains(QStringLiteral("permission denied")),
             qPrintable(dicho));
    QCOMPARE(caso.parcelas(), 0);
}

// Mientras un puesto genera (o importa) el lote 1, un guardado en él espera un momento y dice
// por qué, sin escribir nada; el lote 2 se sigue cargando.
void tst_servidor::loteEnGeneracion() {
    if (!Entorno::EnServidor()) {
        QSKIP("En el archivo el candado de escritura es de toda la base");
    }
    DosPuestos p;
    CBaseDatos& ana = p.ana().conexionLocal;
    Transaccion generando(ana);
    TomarLote(ana, p.ana().cuitActual.toLongLong(), 1, UsoLote::Exclusivo);
    try {
        GuardarParcela(p.beto(), p.ids[0], LeerParcela(p.beto(), p.ids[0]),
                       DomicilioDePrueba(QStringLiteral("MITRE")));
        QFAIL("Guardó en un lote que se estaba generando");
    } catch (const ErrorBase& e) {
        QCOMPARE(e.numero(), ErroresMotor::ArchivoEnUso);
        QVERIFY2(e.descripcion().contains(QStringLiteral("generando")),
                 qPrintable(e.descripcion()));
    }
    DosPuestos::preparar(p.beto(), QStringLiteral("beto"), 2);
    const qint64 delLote2 =
        p.beto()
            .conexionLocal.Escalar(QStringLiteral("SELECT rowid FROM Parcelas WHERE numero=2"))
            .toLongLong();
    GuardarParcela(p.beto(), delLote2, LeerParcela(p.beto(), delLote2),
                   DomicilioDePrueba(QStringLiteral("BELGRANO")));
    generando.Deshacer();
    QCOMPARE(p.calle(p.ids[0]), QString());
    QCOMPARE(p.calle(delLote2), QStringLiteral("BELGRANO"));
}

// El servidor corta la conexión a mitad de un guardado: error claro, nada a medias, y el mismo
// guardado se puede repetir.
void tst_servidor::conexionPerdida() {
    if (!Entorno::EnServidor()) {
        QSKIP("Sólo con el servidor de pruebas");
    }
    DosPuestos p;
    CBaseDatos& ana = p.ana().conexionLocal;
    // Un guardado antes del corte deja preparadas en la conexión las sentencias del guardado:
    // después del corte no sirven, y la conexión nueva las vuelve a preparar.
    GuardarParcela(p.ana(), p.ids[1], LeerParcela(p.ana(), p.ids[1]),
                   DomicilioDePrueba(QStringLiteral("SARMIENTO")));
    const int pid = PQbackendPID(ana.NativoPg());
    const QVariantMap leida = LeerParcela(p.ana(), p.ids[0]);
    QVERIFY(ReservarParcela(p.ana(), p.ids[0]).tomada);
    // El corte llega con la transacción del guardado abierta.
    p.beto().conexionLocal.Escalar(QStringLiteral("SELECT pg_terminate_backend(?)"), {pid});
    try {
        GuardarParcela(p.ana(), p.ids[0], leida, DomicilioDePrueba(QStringLiteral("MITRE")));
        QFAIL("El guardado sin conexión no falló");
    } catch (const ErrorBase& e) {
        QCOMPARE(e.numero(), ErroresMotor::SinConexion);
    }
    QCOMPARE(p.calle(p.ids[0]), QString());
    QCOMPARE(ana.ProfundidadTransaccion(), 0);
    // Volver a aceptar reconecta y guarda.
    GuardarParcela(p.ana(), p.ids[0], leida, DomicilioDePrueba(QStringLiteral("MITRE")));
    QCOMPARE(p.calle(p.ids[0]), QStringLiteral("MITRE"));
}

// Una consulta que vuelve a pedirse mientras su resultado anterior todavía se lee: cada una da
// sus filas (en el servidor la preparada guardada no se presta dos veces).
void tst_servidor::consultaRepetidaMientrasSeLee() {
    DosPuestos p;
    QSqlDatabase& db = p.ana().conexionLocal.db();
    const QString sql =
        QStringLiteral("SELECT par_Pda FROM Parcelas WHERE numero=? ORDER BY par_Pda");
    auto primera = consulta::Ejecutar(db, sql, {1});
    QVERIFY(primera.next());
    QCOMPARE(primera.value(0).toInt(), 100);
    {
        auto segunda = consulta::Ejecutar(db, sql, {2});
        QVERIFY(segunda.next());
        QCOMPARE(segunda.value(0).toInt(), 200);
        QVERIFY(!segunda.next());
    }
    QVERIFY(primera.next());
    QCOMPARE(primera.value(0).toInt(), 101);
    QVERIFY(primera.next());
    QCOMPARE(primera.value(0).toInt(), 102);
    QVERIFY(!primera.next());
    // Y libpq puede usar la conexión enseguida.
    Sentencia s(p.ana().conexionLocal,
                QStringLiteral("SELECT count(*) FROM Parcelas WHERE numero=?"));
    s.entero(1, 1);
    QVERIFY(s.paso());
    QCOMPARE(s.columna(0).toInt(), 3);
}

// Las sentencias que leen con * ven las columnas nuevas después de cambiar el esquema.
void tst_servidor::esquemaCambiado() {
    DosPuestos p;
    CBaseDatos& base = p.ana().conexionLocal;
    base.Ejecutar(QStringLiteral("CREATE TABLE Prueba (a integer)"));
    base.Ejecutar(QStringLiteral("INSERT INTO Prueba (a) VALUES (?)"), {1});
    const QString sql = QStringLiteral("SELECT * FROM Prueba WHERE a=?");
    auto columnas = [&] {
        Sentencia s(base, sql);
        s.entero(1, 1);
        return std::pair{base.AbrirConsulta(sql, CBaseDatos::Instantanea, {1})->Campos().size(),
                         s.columnas()};
    };
    QCOMPARE(columnas(), (std::pair<qsizetype, int>{1, 1}));
    base.Ejecutar(QStringLiteral("ALTER TABLE Prueba ADD COLUMN b integer"));
    base.OlvidarPreparadas();
    QCOMPARE(columnas(), (std::pair<qsizetype, int>{2, 2}));
}

void tst_servidor::dialecto_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariant>("esperado");
    QTest::newRow("ifnull") << "SELECT ifnull(NULL, 'x')" << QVariant(QStringLiteral("x"));
    QTest::newRow("verdadero como número")
        << "SELECT count(*) FROM Varesta WHERE genero=FALSE" << QVariant(2);
    QTest::newRow("condición entera") << "SELECT count(*) FROM Varesta WHERE TRUE" << QVariant(2);
    QTest::newRow("texto intacto")
        << "SELECT 'TRUE, ifnull(lower(X))'" << QVariant(QStringLiteral("TRUE, ifnull(lower(X))"));
    QTest::newRow("minúsculas sólo A-Z")
        << "SELECT lower('ÁRBOL Ñ')" << QVariant(QStringLiteral("Árbol Ñ"));
    QTest::newRow("iif con un Sí/No")
        << "SELECT iif(genero, 'Si', 'No') FROM Varesta LIMIT 1" << QVariant(QStringLiteral("No"));
}

// Las sentencias escritas para el archivo dan lo mismo en los dos motores.
void tst_servidor::dialecto() {
    QFETCH(QString, sql);
    QFETCH(QVariant, esperado);
    DosPuestos p;
    QCOMPARE(p.ana().conexionLocal.Escalar(sql).toString(), esperado.toString());
}

QTEST_GUILESS_MAIN(tst_servidor)
#include "tst_servidor.moc"
