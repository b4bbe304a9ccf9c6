/*
 * Checks the small text helpers and the lot deletion of data/general.h. The helper tests compare
 * results directly, while the deletion tests start an Entorno with arrancar before adding rows,
 * call BorrarPorCuitNumero and count what is left through the session's conexionLocal. They cover
 * a lot with parcels, one without, and a deletion that fails halfway.
 */
#include <QtTest>

#include "data/general.h"
#include "support/Entorno.h"

class tst_general : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void soloDigitos_data();
    void soloDigitos();
    void armarCondicion();
    void rutaCorta();
    void borrarLoteCompleto();
    void borrarLoteSinParcelas();
    void borradoFallidoNoDejaRestos();
};

void tst_general::soloDigitos_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("digitos");
    QTest::newRow("con guiones") << "30-71234567-8"
                                 << "30712345678";
    QTest::newRow("sin dígitos") << "abc'; --"
                                 << "";
    QTest::newRow("vacío") << ""
                           << "";
    // The middle character is an Arabic-Indic two, a digit for Unicode, so a filter based on
    // QChar::isDigit would keep it. The expected 13 holds the result to 0 through 9.
    QTest::newRow("dígitos no latinos fuera") << QString::fromUtf8("1٢3") << "13";
}

void tst_general::soloDigitos() {
    QFETCH(QString, texto);
    QFETCH(QString, digitos);
    QCOMPARE(SoloDigitos(texto), digitos);
}

void tst_general::armarCondicion() {
    Sesion s;
    s.cuitActual = QStringLiteral("20123456789");
    s.numeroActual = 42;
    QCOMPARE(ArmarCondicion(s), QStringLiteral("cuit=20123456789 and numero=42"));
}

void tst_general::rutaCorta() {
    QTemporaryDir d;
    // The folder does not exist yet, and the result is then a single character. The test fixes the
    // length but not which character it is.
    QVERIFY(RutaCorta(d.path() + QStringLiteral("/Mis Resultados")).size() == 1);
    QDir(d.path()).mkdir(QStringLiteral("Mis Resultados"));
    QCOMPARE(RutaCorta(d.path() + QStringLiteral("/Mis Resultados")),
             d.path() + QStringLiteral("/Mis Resultados/"));
    QCOMPARE(RutaCorta(d.path() + QStringLiteral("/")), d.path() + QStringLiteral("/"));
}

void tst_general::borrarLoteCompleto() {
    Entorno e;
    QVERIFY(e.arrancar());
    e.agregarLote(1);
    e.agregarLote(2);
    e.agregarParcela(1, 10, 100);
    e.agregarParcela(1, 10, 101);
    // Lot 2 repeats the values 10 and 100 of lot 1, so a deletion that did not filter by numero
    // would take this row too.
    e.agregarParcela(2, 10, 100);
    auto& b = e.sesion().conexionLocal;
    b.Ejecutar(QStringLiteral("INSERT INTO importacion (cuit, numero) VALUES (20123456789, 1)"));
    QVERIFY_THROWS_NO_EXCEPTION(BorrarPorCuitNumero(e.sesion(), e.sesion().cuitActual, 1));
    QCOMPARE(b.Escalar(QStringLiteral("SELECT count(*) FROM Varesta")).toInt(), 1);
    QCOMPARE(b.Escalar(QStringLiteral("SELECT count(*) FROM Parcelas WHERE numero=1")).toInt(), 0);
    QCOMPARE(b.Escalar(QStringLiteral("SELECT count(*) FROM Parcelas WHERE numero=2")).toInt(), 1);
    QCOMPARE(b.Escalar(QStringLiteral("SELECT count(*) FROM importacion")).toInt(), 0);
}

void tst_general::borrarLoteSinParcelas() {
    Entorno e;
    QVERIFY(e.arrancar());
    e.agregarLote(7);
    QVERIFY_THROWS_NO_EXCEPTION(BorrarPorCuitNumero(e.sesion(), e.sesion().cuitActual, 7));
    QCOMPARE(
        e.sesion().conexionLocal.Escalar(QStringLiteral("SELECT count(*) FROM Varesta")).toInt(),
        0);
}

void tst_general::borradoFallidoNoDejaRestos() {
    Entorno e;
    QVERIFY(e.arrancar());
    e.agregarLote(1);
    e.agregarParcela(1, 10, 100);
    auto& b = e.sesion().conexionLocal;
    // Falla al llegar a Parcelas, después de haber borrado ya la fila de Varesta.
    b.Ejecutar(
        QStringLiteral("CREATE TRIGGER falla BEFORE DELETE ON Parcelas BEGIN "
                       "SELECT RAISE(ABORT, 'disco lleno simulado'); END"));
    // El motivo llega a quien llama, que lo muestra; el núcleo no muestra nada.
    QVERIFY_THROWS_EXCEPTION(ErrorBase, BorrarPorCuitNumero(e.sesion(), e.sesion().cuitActual, 1));
    QVERIFY(e.mensajes.mostrados.isEmpty());
    // The row of Varesta is back although its deletion had already run: both deletions must share
    // one transaction, undone as a whole.
    QCOMPARE(b.Escalar(QStringLiteral("SELECT count(*) FROM Varesta")).toInt(), 1);
    QCOMPARE(b.Escalar(QStringLiteral("SELECT count(*) FROM Parcelas")).toInt(), 1);
    // Depth zero means the error path closed its transaction, so later work on this connection
    // does not end up nested inside it.
    QCOMPARE(b.ProfundidadTransaccion(), 0);
}

QTEST_GUILESS_MAIN(tst_general)
#include "tst_general.moc"
