/*
 * Runs calix-cli historial and checks the CSV it writes, its filters, its encodings and its
 * refusals. initTestCase builds one environment whose lot 1 holds an import, a save by ana and, a
 * day later, a mark by beto. The tests that use e_ then query that history, so a change to those
 * steps also changes the rows expected in csv_data. loteBorrado has an environment of its own
 * because it deletes its lot.
 */
#include <QProcess>
#include <QtTest>

#include "data/general.h"
#include "fiabilidad/Cli.h"
#include "parcel/CapturaParcela.h"

using cli::argumentos;

// calix-cli historial: el CSV del lote con los filtros de la ventana, después de importar,
// cargar, marcar, deshacer y borrar el lote.
class tst_cliHistorial : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase();
    void csv_data();
    void csv();
    void latin1();
    void loteBorrado();
    void numeroDeLote_data();
    void numeroDeLote();
    void opcionesMalas_data();
    void opcionesMalas();

  private:
    std::unique_ptr<Entorno> e_;
};

namespace {

// Returns standard output as raw bytes, because cli::Corrida gives it as a QString, where the
// encoding can no longer be seen. It waits up to 120 seconds, and writes the exit code only if
// estado is not null.
QByteArray salidaCruda(const QStringList& args, int* estado = nullptr) {
    QProcess p;
    cli::preparar(p, args);
    p.start();
    p.waitForFinished(120000);
    if (estado) {
        *estado = p.exitCode();
    }
    return p.readAllStandardOutput();
}

// The tests pick fields by their position in this list, counted from 0: tipo is 3 and cantidad is
// 11, so a new column shifts those numbers.
const char* const kEncabezado =
    "evento,instante_utc,operador,tipo,planilla,partido,partida,parcela,columna,antes,despues,"
    "cantidad,detalle,login,equipo";

}  // namespace

// QtTest runs this once before the tests and skips them if it fails. The program creates and
// imports the lot, then this process adds to the same history through its session.
void tst_cliHistorial::initTestCase() {
    e_ = std::make_unique<Entorno>();
    Entorno& e = *e_;
    QVERIFY(e.arrancar());
    QCOMPARE(cli::correr(argumentos(e, {"varesta", "agregar", "1"})).estado, 0);
    const QString archivo = cli::archivoParcelas(e, QStringLiteral("lote1.txt"), 4);
    const cli::Corrida importacion = cli::correr(argumentos(e, {"importar", "1", archivo}));
    QVERIFY2(importacion.estado == 0, qPrintable(importacion.errores));
    // La carga, en este proceso, por dos operadores.
    Sesion& s = e.sesion();
    s.numeroActual = 1;
    s.condicionActual = ArmarCondicion(s);
    auto id = [&](int partida) {
        return s.conexionLocal
            .Escalar(QStringLiteral("SELECT rowid FROM Parcelas WHERE par_Pda=?"), {partida})
            .toLongLong();
    };
    s.operador = QStringLiteral("ana");
    captura::Domicilio d;
    // One street serves two tests: the comma and quotes force CSV quoting, and Ñ and Ú have
    // different bytes in UTF-8 and Latin-1.
    d.calle = QStringLiteral("ÑANDÚ, \"EL\"");
    d.numero = QStringLiteral("12");
    d.edificado = true;
    captura::GuardarParcela(s, id(1), captura::LeerParcela(s, id(1)), d);
    // Puts beto's mark on the next day, so that the day filter can tell it from ana's save.
    e.reloj.avanzar(24 * 3600);
    s.operador = QStringLiteral("beto");
    captura::MarcarNoUbicada(s, id(2));
}

void tst_cliHistorial::csv_data() {
    QTest::addColumn<QStringList>("opciones");
    QTest::addColumn<QStringList>("tipos");  // columna tipo de cada fila, en orden
    // ana's single save gives six rows, one per recorded column, and beto's mark gives two. With
    // the import, the unfiltered case has 2 + 6 + 1 = 9 rows.
    const QStringList carga(6, QStringLiteral("Carga"));
    QTest::newRow("todo, del más nuevo al más viejo")
        << QStringList{}
        << QStringList{"No ubicada", "No ubicada"} + carga + QStringList{"Importación"};
    QTest::newRow("por operador") << QStringList{"--operador", "ana"} << carga;
    QTest::newRow("por tipo") << QStringList{"--tipo", "importacion"} << QStringList{"Importación"};
    QTest::newRow("por día") << QStringList{"--dia", "2008-03-15"}
                             << QStringList{"No ubicada", "No ubicada"};
    QTest::newRow("día sin nada") << QStringList{"--dia", "2001-01-01"} << QStringList{};
}

void tst_cliHistorial::csv() {
    QFETCH(QStringList, opciones);
    QFETCH(QStringList, tipos);
    const cli::Corrida c = cli::correr(argumentos(*e_, QStringList{"historial", "1"} + opciones));
    QVERIFY2(c.estado == 0, qPrintable(c.errores));
    QStringList lineas = c.salida.split(u'\n');
    // The output ends in a newline, so split leaves an empty last piece. Once that and the header
    // are removed, a filter without matches leaves an empty list.
    QCOMPARE(lineas.takeLast(), QString());
    QCOMPARE(lineas.takeFirst(), QString::fromLatin1(kEncabezado));
    QStringList obtenidos;
    for (const QString& l : lineas) {
        // Cutting at plain commas works because tipo comes before despues, the field where this
        // history has a quoted comma.
        obtenidos << l.section(u',', 3, 3);
    }
    QCOMPARE(obtenidos, tipos);
    if (opciones.isEmpty()) {
        // The import belongs to the lot and not to one parcel: the seven fields from planilla to
        // despues are empty, and cantidad is 4.
        QVERIFY2(
            lineas.last().contains(QStringLiteral(",Importación,,,,,,,,4,lote1.txt; 4 líneas,")),
            qPrintable(lineas.last()));
        // El texto con coma y comillas va entre comillas, con las comillas dobladas.
        QVERIFY2(c.salida.contains(QStringLiteral(",ana,Carga,1,55,1,7,par_Calle,,\"ÑANDÚ, "
                                                  "\"\"EL\"\"\",,")),
                 qPrintable(c.salida));
        QVERIFY(c.salida.contains(QStringLiteral("beto,No ubicada,1,55,2,7,par_NoUbicada,0,1,,")));
    }
}

void tst_cliHistorial::latin1() {
    const QByteArray utf8 = salidaCruda(argumentos(*e_, {"historial", "1", "--operador", "ana"}));
    const QByteArray latin1 =
        salidaCruda(argumentos(*e_, {"historial", "1", "--operador", "ana", "--latin1"}));
    // The literal is in two pieces because a hex escape takes in the hex digits after it: joined,
    // \x91 would swallow the A of AND.
    QVERIFY(
        utf8.contains("\xC3\x91"
                      "AND\xC3\x9A"));
    QVERIFY(
        latin1.contains("\xD1"
                        "AND\xDA"));
    QCOMPARE(QString::fromLatin1(latin1), QString::fromUtf8(utf8));
}

// The history outlives its lot: after eliminar, the deletion comes first, with cantidad 2 for the
// two imported parcels, and the older import is still listed. Checking the size first keeps the
// indexes 1 and 2 valid.
void tst_cliHistorial::loteBorrado() {
    Entorno e;
    QVERIFY(e.arrancar());
    QCOMPARE(cli::correr(argumentos(e, {"varesta", "agregar", "3"})).estado, 0);
    const QString archivo = cli::archivoParcelas(e, QStringLiteral("lote3.txt"), 2);
    QCOMPARE(cli::correr(argumentos(e, {"importar", "3", archivo})).estado, 0);
    QCOMPARE(cli::correr(argumentos(e, {"varesta", "eliminar", "3"})).estado, 0);
    const cli::Corrida c = cli::correr(argumentos(e, {"historial", "3"}));
    QCOMPARE(c.estado, 0);
    const QStringList lineas = c.salida.trimmed().split(u'\n');
    QCOMPARE(lineas.size(), 3);
    QCOMPARE(lineas[1].section(u',', 3, 3), QStringLiteral("Borrado del lote"));
    QCOMPARE(lineas[1].section(u',', 11, 11), QStringLiteral("2"));
    QCOMPARE(lineas[2].section(u',', 3, 3), QStringLiteral("Importación"));
}

void tst_cliHistorial::opcionesMalas_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("error");
    QTest::newRow("sin lote") << QStringList{"historial"} << "Uso: calix-cli";
    QTest::newRow("lote mal escrito")
        << QStringList{"historial", "x"} << "El número de Varesta no es válido: x";
    QTest::newRow("tipo desconocido")
        << QStringList{"historial", "1", "--tipo", "otro"} << "El tipo no es válido: otro";
    QTest::newRow("día mal escrito") << QStringList{"historial", "1", "--dia", "15/03/2008"}
                                     << "El día no es válido (AAAA-MM-DD): 15/03/2008";
    QTest::newRow("opción sin valor") << QStringList{"historial", "1", "--operador"}
                                      << "Opción desconocida o sin valor: --operador";
}

void tst_cliHistorial::numeroDeLote_data() {
    QTest::addColumn<QString>("lote");
    QTest::addColumn<QString>("error");  // vacío: se muestra el historial
    // The range is that of a signed 16-bit integer. Both ends and the first value past each are
    // tried, while -1 shows that a leading dash is not taken for an option.
    const QString fuera = QStringLiteral("El número de Varesta debe estar entre -32768 y 32767: ");
    QTest::newRow("-1") << "-1" << QString();
    QTest::newRow("el menor") << "-32768" << QString();
    QTest::newRow("el mayor") << "32767" << QString();
    QTest::newRow("uno más que el mayor") << "32768" << fuera + "32768";
    QTest::newRow("uno menos que el menor") << "-32769" << fuera + "-32769";
    // Twenty digits overflow a 64-bit integer, yet the answer must be the range message and not
    // the one for a badly written number.
    QTest::newRow("no cabe en 64 bits") << "99999999999999999999" << fuera + "99999999999999999999";
}

void tst_cliHistorial::numeroDeLote() {
    QFETCH(QString, lote);
    QFETCH(QString, error);
    const cli::Corrida c = cli::correr(argumentos(*e_, {"historial", lote}));
    if (error.isEmpty()) {
        QVERIFY2(c.estado == 0, qPrintable(c.errores));
        QCOMPARE(c.salida.trimmed(), QString::fromLatin1(kEncabezado));
        return;
    }
    QCOMPARE(c.estado, 2);
    QVERIFY2(c.errores.contains(error), qPrintable(c.errores));
    QVERIFY(c.salida.isEmpty());
}

// A refused command exits with 2, explains itself on the error stream and writes nothing to
// standard output, not even the header.
void tst_cliHistorial::opcionesMalas() {
    QFETCH(QStringList, args);
    QFETCH(QString, error);
    const cli::Corrida c = cli::correr(argumentos(*e_, args));
    QCOMPARE(c.estado, 2);
    QVERIFY2(c.errores.contains(error), qPrintable(c.errores));
    QVERIFY(c.salida.isEmpty());
}

QTEST_GUILESS_MAIN(tst_cliHistorial)
#include "tst_cliHistorial.moc"
