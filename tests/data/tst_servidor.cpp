#include <libpq-fe.h>

#include <QtTest>

#include "capture/CapturaParcela.h"
#include "capture/FilaParcela.h"
#include "capture/ReservaParcela.h"
#include "data/CandadoLote.h"
#include "data/Sesion.h"
#include "data/general.h"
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
        AbrirBases(*otro, false, false);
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

}  // namespace

class tst_servidor : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void reservaDeMod();
    void reservaVencida();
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

// Un puesto que se cortó no retiene la parcela: la reserva vence sola.
void tst_servidor::reservaVencida() {
    DosPuestos p;
    QVERIFY(ReservarParcela(p.ana(), p.ids[0]).tomada);
    p.e.reloj.avanzar(kMinutosReserva * 60 - 5);
    QVERIFY(!ReservarParcela(p.beto(), p.ids[0]).tomada);
    p.e.reloj.avanzar(10);
    QVERIFY(ReservarParcela(p.beto(), p.ids[0]).tomada);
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
    QTest::newRow("base que no existe") << "base=no_existe_calix\n"
                                        << "base=";
    QTest::newRow("puerto sin servidor") << "puerto=1\n"
                                         << "puerto=";
    QTest::newRow("usuario que no existe") << "usuario=nadie_calix\n"
                                           << "usuario=";
    QTest::newRow("motor desconocido") << "motor=oracle\n"
                                       << "motor";
}

// Un arranque que no llega a la base dice qué clave de Calix.ini corregir, y no sigue.
void tst_servidor::arranqueSinServidor() {
    if (!Entorno::EnServidor()) {
        QSKIP("Sólo con el servidor de pruebas");
    }
    QFETCH(QString, ini);
    QFETCH(QString, clave);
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
    QVERIFY(!ComprueboYCreoBase(s));
    QCOMPARE(e.mensajes.mostrados.size(), 1);
    QVERIFY2(e.mensajes.mostrados.first().texto.contains(clave),
             qPrintable(e.mensajes.mostrados.first().texto));
    QVERIFY(!s.conexionLocal.EstaAbierta());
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
