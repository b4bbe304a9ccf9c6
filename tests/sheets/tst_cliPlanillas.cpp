/*
 * Runs the planillas and historial commands through cli::correr and checks the exit status, the
 * standard output and the error text. Every test starts from lot 1 with planillas 4, 7 and 8,
 * built by init. One test follows a whole sequence of steps, where each run depends on what the
 * previous ones saved; the other is a table of orders that must fail.
 */
#include <QtTest>

#include "fiabilidad/Cli.h"

using cli::argumentos;

// calix-cli planillas: el CSV, los pasos y los errores de uso.
class tst_cliPlanillas : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void init();
    void pasosYCsv();
    void errores_data();
    void errores();

  private:
    std::unique_ptr<Entorno> e_;
};

void tst_cliPlanillas::init() {
    e_ = std::make_unique<Entorno>();
    QVERIFY(e_->arrancar());
    e_->agregarLote(1);
    e_->agregarParcela(1, 4, 1, true);
    // The fifth argument marks the parcel as not located and the last one is its partido, so
    // planilla 4 is complete with one loaded and one not located, in partidos 55 and 14.
    e_->agregarParcela(1, 4, 2, true, true, false, 14);
    e_->agregarParcela(1, 7, 1);
    e_->agregarParcela(1, 8, 1);
    // From here on the tests reach the data through the commands and not through this connection.
    e_->sesion().conexionLocal.Cerrar();
}

void tst_cliPlanillas::pasosYCsv() {
    cli::Corrida r =
        cli::correr(argumentos(*e_, {"planillas", "1", "asignar", "7", "8", "--a", "ana"}));
    QVERIFY2(r.estado == 0, qPrintable(r.errores));
    // The confirmation is looked for in errores although the status is 0; salida is where the CSV
    // is read.
    QVERIFY2(r.errores.contains(QStringLiteral("Planillas asignadas: 2.")), qPrintable(r.errores));
    // Planilla 4 can be returned without having been assigned because it is complete. The comma in
    // the note forces the CSV to quote it.
    r = cli::correr(
        argumentos(*e_, {"planillas", "1", "devolver", "4", "--nota", "la 2, sí está"}));
    QVERIFY2(r.estado == 0, qPrintable(r.errores));
    r = cli::correr(argumentos(*e_, {"planillas", "1"}));
    QVERIFY2(r.estado == 0, qPrintable(r.errores));
    // Dropping empty pieces removes the one after the final line break, leaving the heading plus
    // planillas 4, 7 and 8.
    const QStringList lineas = r.salida.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lineas.size(), 4);
    QCOMPARE(lineas[0], QStringLiteral("planilla,partidos,parcelas,cargadas,no_ubicadas,estado,"
                                       "persona,ultimo_cambio,nota"));
    QVERIFY2(lineas[1].startsWith(QStringLiteral("4,14 55,2,1,1,devuelta,,")),
             qPrintable(lineas[1]));
    QVERIFY(lineas[1].endsWith(QStringLiteral(",\"la 2, sí está\"")));
    QVERIFY(lineas[2].startsWith(QStringLiteral("7,55,1,0,0,asignada,ana,")));
    // Cada paso en el historial del lote, con la planilla que nombra.
    r = cli::correr(argumentos(*e_, {"historial", "1", "--tipo", "planilla"}));
    QVERIFY2(r.estado == 0, qPrintable(r.errores));
    // Seven commas in a row leave six empty fields between the planilla number and the 0.
    QVERIFY2(r.salida.contains(QStringLiteral("Planilla,7") + QString(7, u',') +
                               QStringLiteral("0,de «sin asignar» a «asignada»; a ana")),
             qPrintable(r.salida));
    // Un paso rechazado sale con 1 y el motivo.
    r = cli::correr(argumentos(*e_, {"planillas", "1", "aprobar", "4", "7"}));
    QCOMPARE(r.estado, 1);
    QVERIFY2(r.errores.contains(QStringLiteral("La planilla 4 está devuelta")),
             qPrintable(r.errores));
}

void tst_cliPlanillas::errores_data() {
    QTest::addColumn<QStringList>("orden");
    QTest::addColumn<int>("estado");
    QTest::addColumn<QString>("mensaje");
    // Status 2 is for an order that is badly written; 1 is for a well-written one that cannot be
    // carried out, such as the lot that does not exist.
    QTest::newRow("paso desconocido") << QStringList({"planillas", "1", "borrar", "4"}) << 2
                                      << "Paso desconocido de planillas: borrar";
    QTest::newRow("sin planillas")
        << QStringList({"planillas", "1", "aprobar"}) << 2 << "Nombre al menos una planilla.";
    QTest::newRow("asignar sin persona")
        << QStringList({"planillas", "1", "asignar", "4"}) << 2 << "Falta --a PERSONA";
    QTest::newRow("devolver sin nota") << QStringList({"planillas", "1", "devolver", "4", "--nota"})
                                       << 2 << "Falta el valor de --nota.";
    // The whole word must be a number: "4x" is not read as 4.
    QTest::newRow("planilla mal escrita")
        << QStringList({"planillas", "1", "aprobar", "4x"}) << 2 << "Número de planilla no válido";
    QTest::newRow("lote que no existe") << QStringList({"planillas", "9"}) << 1 << "9";
}

void tst_cliPlanillas::errores() {
    QFETCH(QStringList, orden);
    QFETCH(int, estado);
    QFETCH(QString, mensaje);
    // Each row runs on a fresh lot, so an order that did change something could not affect the
    // next row.
    const cli::Corrida r = cli::correr(argumentos(*e_, orden));
    QCOMPARE(r.estado, estado);
    QVERIFY2(r.errores.contains(mensaje), qPrintable(r.errores));
}

QTEST_GUILESS_MAIN(tst_cliPlanillas)
#include "tst_cliPlanillas.moc"
