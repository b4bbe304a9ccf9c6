/*
 * Drives the backup window through its own buttons and checks both what the grid shows and what
 * ends up in the database. Each test builds its own Entorno, gets copies from Respaldos or from a
 * package generation, and then opens frmRespaldos on that same session. The answer to a
 * confirmation is queued in e.mensajes before the click, and the question asked is read back from
 * it afterwards. Copies are ordered by time, so the test clock is moved by hand between steps.
 */
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include "backup/frmRespaldos.h"
#include "data/Sesion.h"
#include "output/Generacion.h"
#include "output/Paquete.h"
#include "support/Entorno.h"

using respaldo::Motivo;
using respaldo::Respaldos;

class tst_frmRespaldos : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void listaConTotales();
    void restaurarDesdeLaVentana_data();
    void restaurarDesdeLaVentana();
    void baseDanadaProponeLaBuenaMasNueva();
    void preguntaNombraLosPaquetesPosteriores();
};

void tst_frmRespaldos::listaConTotales() {
    Entorno e;
    QVERIFY(e.arrancar());
    e.agregarLote(1);
    e.agregarParcela(1, 100, 1);
    e.agregarParcela(1, 100, 2);
    Respaldos respaldos(e.sesion());
    QVERIFY(respaldos.Tomar(Motivo::Importacion).hecho);
    // Gives the second copy a later moment than the first, which fixes which of them must come out
    // in row 0.
    e.reloj.avanzar(90);
    e.agregarLote(2);
    // Loads one of the two parcels: Parcelas stays at 2 in both copies, while Cargadas must read 0
    // in the old one and 1 in the new one.
    e.sesion().conexionLocal.Ejecutar(
        QStringLiteral("UPDATE Parcelas SET par_Cargado=1 WHERE par_Pda=1"));
    QVERIFY(respaldos.Tomar(Motivo::Pedido).hecho);

    frmRespaldos ventana(e.sesion(), false);
    QTableWidget* g = ventana.grilla();
    QCOMPARE(g->rowCount(), 2);
    // The checks below address columns by index, so the headers are pinned first.
    QStringList encabezados;
    for (int c = 0; c < g->columnCount(); ++c) {
        encabezados << g->horizontalHeaderItem(c)->text();
    }
    QCOMPARE(encabezados, (QStringList{"Fecha", "Motivo", "Lotes", "Parcelas", "Cargadas",
                                       "Enviadas", "Tamaño"}));
    // La más nueva arriba, elegida.
    QCOMPARE(g->item(0, 0)->text(),
             e.reloj.momento.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    QCOMPARE(g->item(0, 1)->text(), QStringLiteral("Pedida por el usuario"));
    QCOMPARE(g->item(0, 2)->text(), QStringLiteral("2"));
    QCOMPARE(g->item(1, 1)->text(), QStringLiteral("Antes de importar"));
    QCOMPARE(g->item(1, 2)->text(), QStringLiteral("1"));
    QCOMPARE(g->item(1, 3)->text(), QStringLiteral("2"));
    // Con las mismas parcelas, lo cargado distingue una copia de la otra.
    QCOMPARE(g->item(0, 4)->text(), QStringLiteral("1"));
    QCOMPARE(g->item(1, 4)->text(), QStringLiteral("0"));
    QCOMPARE(g->item(0, 5)->text(), QStringLiteral("0"));
    QCOMPARE(g->currentRow(), 0);
    QVERIFY(ventana.cmdRestaurar()->isEnabled());

    // "Respaldar ahora" agrega una y la lista se relee.
    e.reloj.avanzar(60);
    QTest::mouseClick(ventana.cmdRespaldar(), Qt::LeftButton);
    QCOMPARE(g->rowCount(), 3);
    QVERIFY(e.mensajes.textos(QStringLiteral("informacion"))
                .first()
                .startsWith(QStringLiteral("Copia hecha: ")));
}

// Qt Test pairs this slot with the test by name and runs the test once per row.
void tst_frmRespaldos::restaurarDesdeLaVentana_data() {
    QTest::addColumn<bool>("acepta");
    QTest::newRow("acepta") << true;
    QTest::newRow("no acepta") << false;
}

void tst_frmRespaldos::restaurarDesdeLaVentana() {
    QFETCH(bool, acepta);
    Entorno e;
    QVERIFY(e.arrancar());
    e.agregarLote(1);
    Respaldos respaldos(e.sesion());
    QVERIFY(respaldos.Tomar(Motivo::Borrado).hecho);
    e.reloj.avanzar(30);
    // The copy holds one lot and the live base now two, so counting Varesta tells which of them is
    // in place after the click.
    e.agregarLote(2);

    frmRespaldos ventana(e.sesion(), false);
    // Must be queued before the click, because mouseClick returns only after the button's handler
    // has run, question included.
    e.mensajes.respuestas.enqueue(acepta);
    QTest::mouseClick(ventana.cmdRestaurar(), Qt::LeftButton);
    QCOMPARE(e.mensajes.textos(QStringLiteral("confirmar")).size(), 1);
    // The question has to propose "No", so that a careless Enter does not replace the base.
    QCOMPARE(e.mensajes.opcionesConfirmar.first(), false);
    QCOMPARE(ventana.Restaurada(), acepta);
    QCOMPARE(
        e.sesion().conexionLocal.Escalar(QStringLiteral("SELECT count(*) FROM Varesta")).toInt(),
        acepta ? 1 : 2);
    // La base de antes quedó como una copia más en la lista.
    QCOMPARE(ventana.grilla()->rowCount(), acepta ? 2 : 1);
    if (acepta) {
        QCOMPARE(ventana.grilla()->item(0, 1)->text(), QStringLiteral("Antes de restaurar"));
    }
}

void tst_frmRespaldos::baseDanadaProponeLaBuenaMasNueva() {
    Entorno e;
    QVERIFY(e.arrancar());
    e.agregarLote(1);
    Respaldos respaldos(e.sesion());
    QVERIFY(respaldos.Tomar(Motivo::Importacion).hecho);
    e.reloj.avanzar(60);
    e.agregarLote(2);
    QVERIFY(respaldos.Tomar(Motivo::Generacion).hecho);
    e.reloj.avanzar(60);
    const respaldo::Resultado mala = respaldos.Tomar(Motivo::Cierre);
    QVERIFY(mala.hecho);
    {
        // Skips the first 4096 bytes, so the SQLite header stays intact and the damage lies in the
        // content. The inner block closes the file, which flushes the write before the window
        // looks at it.
        QFile f(mala.ruta);
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.seek(4096);
        f.write(QByteArray(4096, '\x5A'));
    }
    e.sesion().conexionLocal.Cerrar();
    e.sesion().conexionSistema.Cerrar();

    frmRespaldos ventana(e.sesion(), true);
    QVERIFY(!ventana.cmdRespaldar()->isVisible());
    QTableWidget* g = ventana.grilla();
    QCOMPARE(g->rowCount(), 3);
    // The newest copy is the damaged one, yet the newest good one goes above it and is selected.
    QCOMPARE(g->item(0, 1)->text(), QStringLiteral("Antes de generar (revisada)"));
    QCOMPARE(g->item(1, 1)->text(), QStringLiteral("Al cerrar (dañada)"));
    QCOMPARE(g->currentRow(), 0);

    e.mensajes.respuestas.enqueue(true);
    QTest::mouseClick(ventana.cmdRestaurar(), Qt::LeftButton);
    QVERIFY(ventana.Restaurada());
    QCOMPARE(ventana.result(), int(QDialog::Accepted));
    // Both connections were closed above, so the session is started again before querying. Two
    // lots prove that the Generacion copy was restored, since the Importacion one holds only one.
    QVERIFY(e.arrancar());
    QCOMPARE(
        e.sesion().conexionLocal.Escalar(QStringLiteral("SELECT count(*) FROM Varesta")).toInt(),
        2);
}

void tst_frmRespaldos::preguntaNombraLosPaquetesPosteriores() {
    // La copia "Antes de generar", después del paquete: la pregunta lo nombra y dice que sus
    // parcelas siguen enviadas.
    Entorno e;
    QVERIFY(paquete::loteCargado(e, 10));
    QTemporaryDir destino;
    // No copy is taken by hand here: the one listed below is made by the generation itself, before
    // it marks the parcels as sent.
    const salida::Generado g = salida::GenerarResultados(e.sesion(), destino.path());
    QVERIFY(g.hecho);
    e.reloj.avanzar(60);

    frmRespaldos ventana(e.sesion(), false);
    QCOMPARE(ventana.grilla()->item(0, 1)->text(), QStringLiteral("Antes de generar"));
    e.mensajes.respuestas.enqueue(true);
    QTest::mouseClick(ventana.cmdRestaurar(), Qt::LeftButton);
    const QStringList preguntas = e.mensajes.textos(QStringLiteral("confirmar"));
    QCOMPARE(preguntas.size(), 1);
    QVERIFY2(
        preguntas.first().contains(QFileInfo(g.paquete).fileName() + QStringLiteral(" (lote 1)")),
        qPrintable(preguntas.first()));
    QVERIFY(preguntas.first().contains(QStringLiteral("siguen marcadas como enviadas")));
    QVERIFY(ventana.Restaurada());
    // The copy has no sent parcels, so these 10 were marked again by the restore.
    QCOMPARE(e.sesion()
                 .conexionLocal
                 .Escalar(QStringLiteral("SELECT count(*) FROM Parcelas WHERE "
                                         "par_Enviado=1"))
                 .toInt(),
             10);
}

// Widgets need a QApplication, which QTEST_MAIN creates here. The .moc include is needed because
// the Q_OBJECT class is declared in a .cpp.
QTEST_MAIN(tst_frmRespaldos)
#include "tst_frmRespaldos.moc"
