#include <QtTest>

#include "data/GeneraBase.h"
#include "data/general.h"
#include "parcel/CapturaParcela.h"
#include "parcel/UltimoDomicilio.h"
#include "services/ErrorBase.h"
#include "support/Entorno.h"

using namespace captura;

// El último domicilio que cada operador guardó en cada lote, en la base: Ctrl+D lo repite
// aunque la ventana de carga se haya cerrado, y en el servidor sigue al operador.
class tst_ultimoDomicilio : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void porOperadorYLote_data();
    void porOperadorYLote();
    void guardadoFallidoNoLoAnota();
    void baseAnteriorRecibeLaTabla();
};

namespace {

struct Caso {
    Entorno e;
    Caso() {
        if (!e.arrancar()) {
            qFatal("No arrancó el entorno de prueba");
        }
        e.agregarLote(1);
        e.agregarLote(2);
    }
    Sesion& s() { return e.sesion(); }
    // Guarda como el operador una parcela nueva del lote con la calle dada.
    void guardar(const QString& operador, qint32 lote, const QString& calle) {
        e.agregarParcela(lote, 1, ++partida);
        s().operador = operador;
        s().numeroActual = lote;
        s().condicionActual = ArmarCondicion(s());
        const qint64 id =
            s().conexionLocal
                .Escalar(QStringLiteral("SELECT rowid FROM Parcelas WHERE par_Pda=?"), {partida})
                .toLongLong();
        GuardarParcela(s(), id, LeerParcela(s(), id), DomicilioDePrueba(calle));
    }
    // La calle que repetiría Ctrl+D; "-" si no hay.
    QString ultima(const QString& operador, qint32 lote) {
        s().operador = operador;
        s().numeroActual = lote;
        const std::optional<Domicilio> d = UltimoDomicilio(s());
        return d ? d->calle : QStringLiteral("-");
    }
    qint32 partida = 0;
};

}  // namespace

void tst_ultimoDomicilio::porOperadorYLote_data() {
    QTest::addColumn<QString>("operador");
    QTest::addColumn<qint32>("lote");
    QTest::addColumn<QString>("calle");
    QTest::newRow("el último de dos") << "ana" << 1 << "SARMIENTO";
    QTest::newRow("otro operador, mismo lote") << "beto" << 1 << "ALEM";
    QTest::newRow("mismo operador, otro lote") << "ana" << 2 << "MORENO";
    QTest::newRow("quien no guardó nada") << "carla" << 1 << "-";
    QTest::newRow("en un lote donde no guardó") << "beto" << 2 << "-";
}

void tst_ultimoDomicilio::porOperadorYLote() {
    QFETCH(QString, operador);
    QFETCH(qint32, lote);
    QFETCH(QString, calle);
    Caso c;
    c.guardar(QStringLiteral("ana"), 1, QStringLiteral("MITRE"));
    c.guardar(QStringLiteral("beto"), 1, QStringLiteral("ALEM"));
    c.guardar(QStringLiteral("ana"), 1, QStringLiteral("SARMIENTO"));
    c.guardar(QStringLiteral("ana"), 2, QStringLiteral("MORENO"));
    QCOMPARE(c.ultima(operador, lote), calle);
    if (calle != QLatin1String("-")) {
        // Con el código postal y la localidad del domicilio guardado.
        const std::optional<Domicilio> d = UltimoDomicilio(c.s());
        QCOMPARE(d->codigoPostal, DomicilioDePrueba().codigoPostal);
        QCOMPARE(d->codigoLocalidad, DomicilioDePrueba().codigoLocalidad);
    }
}

void tst_ultimoDomicilio::guardadoFallidoNoLoAnota() {
    // Un guardado que no se pudo hacer (la fila cambió) no cambia el último domicilio.
    Caso c;
    c.guardar(QStringLiteral("ana"), 1, QStringLiteral("MITRE"));
    c.e.agregarParcela(1, 1, 99);
    const qint64 id =
        c.s()
            .conexionLocal.Escalar(QStringLiteral("SELECT rowid FROM Parcelas WHERE par_Pda=99"))
            .toLongLong();
    const QVariantMap leida = LeerParcela(c.s(), id);
    c.s().conexionLocal.Ejecutar(
        QStringLiteral("UPDATE Parcelas SET par_Calle='OTRO PUESTO' WHERE rowid=?"), {id});
    QVERIFY_THROWS_EXCEPTION(
        ErrorBase, GuardarParcela(c.s(), id, leida, DomicilioDePrueba(QStringLiteral("ALEM"))));
    QCOMPARE(c.ultima(QStringLiteral("ana"), 1), QStringLiteral("MITRE"));
}

void tst_ultimoDomicilio::baseAnteriorRecibeLaTabla() {
    // Una base de la versión anterior, sin la tabla, la recibe al abrirse (el archivo con la
    // migración, el servidor con la puesta al día del esquema) y el guardado la usa.
    Caso c;
    CBaseDatos& b = c.s().conexionLocal;
    b.Ejecutar(QStringLiteral("DROP TABLE UltimoDomicilio"));
    if (Entorno::EnServidor()) {
        b.Ejecutar(QStringLiteral("UPDATE VersionEsquema SET version=1"));
        PrepararEsquemaServidor(b);
    } else {
        b.Ejecutar(QStringLiteral("PRAGMA user_version=1"));
        MigrarColumnas(c.s());
        QCOMPARE(b.Escalar(QStringLiteral("PRAGMA user_version")).toInt(), kVersionEsquema);
    }
    c.guardar(QStringLiteral("ana"), 1, QStringLiteral("MITRE"));
    QCOMPARE(c.ultima(QStringLiteral("ana"), 1), QStringLiteral("MITRE"));
}

QTEST_MAIN(tst_ultimoDomicilio)
#include "tst_ultimoDomicilio.moc"
