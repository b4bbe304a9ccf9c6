/*
 * Drives the history window, and the keys and button that lead to it, with simulated clicks and
 * key presses. Lote supplies a started environment with three parcels and writes history through
 * the capture functions; Carga opens the entry form on that session and finds its key handler.
 * Where a test would open another window, it replaces a callback (mostrar, abrirHistorial), and
 * questions to the user are answered from the queue in e.cajas. Lote is declared first in each
 * test, so the forms that use its session are destroyed before it.
 */
#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QTableView>
#include <QtTest>

#include "batches/frmListaDDJJ.h"
#include "capture/frmControl.h"
#include "data/general.h"
#include "history/frmHistorial.h"
#include "parcel/CapturaParcela.h"
#include "services/Transaccion.h"
#include "support/Entorno.h"

// La ventana del historial y sus teclas en la carga, manejadas como las usaría una persona.
class tst_frmHistorial : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void loteConFiltros();
    void paginas();
    void f8MuestraLaParcelaActual();
    void ctrlZDeshaceConConfirmacion();
    void ctrlZEnviadaSeRehusa();
    void botonDeLaLista();
};

namespace {

// Lote 1 con parcelas de las partidas 10, 20, 30 (planilla 1) y la sesión en él.
struct Lote {
    Entorno e;
    // The environment has to be started before lots and parcels are added. The session is then set
    // to lot 1 by hand, the number first and then the condition built from that session.
    Lote() {
        QVERIFY(e.arrancar());
        e.agregarLote(1);
        for (int partida : {10, 20, 30}) {
            e.agregarParcela(1, 1, partida);
        }
        s().numeroActual = 1;
        s().condicionActual = ArmarCondicion(s());
    }
    Sesion& s() { return e.sesion(); }
    qint64 id(int partida) {
        return s()
            .conexionLocal
            .Escalar(QStringLiteral("SELECT rowid FROM Parcelas WHERE par_Pda=?"), {partida})
            .toLongLong();
    }
    // Reads the parcel again just before saving, so the previous values are current. Number and
    // baldio are fixed, so a second save of the same parcel changes just the street.
    void guardar(int partida, const QString& calle) {
        captura::Domicilio d;
        d.calle = calle;
        d.numero = QStringLiteral("5");
        d.baldio = true;
        captura::GuardarParcela(s(), id(partida), captura::LeerParcela(s(), id(partida)), d);
    }
    QString calle(int partida) {
        return captura::LeerParcela(s(), id(partida)).value(QStringLiteral("par_Calle")).toString();
    }
};

QString celda(QTableView* t, int fila, int columna) {
    return t->model()->index(fila, columna).data().toString();
}

}  // namespace

void tst_frmHistorial::loteConFiltros() {
    Lote l;
    l.s().operador = QStringLiteral("ana");
    l.guardar(10, QStringLiteral("ALSINA"));
    l.e.reloj.avanzar(24 * 3600);
    l.s().operador = QStringLiteral("beto");
    captura::MarcarNoUbicada(l.s(), l.id(20));

    frmHistorial v(l.s(), std::nullopt);
    // Attached before preparar, so the tester also checks the signals the model sends while
    // loading.
    QAbstractItemModelTester tester(&v.modelo());
    QVERIFY(v.preparar());
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    QCOMPARE(v.windowTitle(), QStringLiteral("Historial del Varesta 1"));
    // Lo más nuevo arriba: la marca de beto, con los números de la parcela.
    QCOMPARE(celda(v.grdHistorial(), 0, 1), QStringLiteral("beto"));
    QCOMPARE(celda(v.grdHistorial(), 0, 2), QStringLiteral("No ubicada"));
    QCOMPARE(celda(v.grdHistorial(), 0, 5), QStringLiteral("20"));
    const int todas = v.modelo().rowCount();
    QVERIFY(todas > 2);

    QCOMPARE(v.cboOperador()->count(), 3);  // (todos), ana, beto
    v.cboOperador()->setCurrentIndex(v.cboOperador()->findText(QStringLiteral("ana")));
    // An empty list would pass this loop; the search for the street below is what requires a row
    // from ana.
    for (int i = 0; i < v.modelo().rowCount(); ++i) {
        QCOMPARE(celda(v.grdHistorial(), i, 1), QStringLiteral("ana"));
    }
    // La calle, con el nombre del dato y los valores.
    bool calle = false;
    for (int i = 0; i < v.modelo().rowCount(); ++i) {
        if (celda(v.grdHistorial(), i, 7) == QStringLiteral("Calle")) {
            calle = celda(v.grdHistorial(), i, 8).isEmpty() &&
                    celda(v.grdHistorial(), i, 9) == QStringLiteral("ALSINA");
        }
    }
    QVERIFY(calle);
    v.cboOperador()->setCurrentIndex(0);
    QCOMPARE(v.modelo().rowCount(), todas);

    v.dtpDia()->setDate(QDate(2008, 3, 15));
    // Clicks near the left edge, on the box itself, because the middle of a wide check box can lie
    // beyond its text and not respond.
    QTest::mouseClick(v.chkDia(), Qt::LeftButton, {}, QPoint(4, v.chkDia()->height() / 2));
    QVERIFY(v.chkDia()->isChecked());
    QCOMPARE(v.modelo().rowCount(), 2);  // las dos columnas de la marca de beto
    // The day is released before filtering by Carga, since ana's save was made the day before
    // beto's mark.
    v.chkDia()->setChecked(false);
    v.cboTipo()->setCurrentIndex(v.cboTipo()->findText(QStringLiteral("Carga")));
    QCOMPARE(celda(v.grdHistorial(), 0, 1), QStringLiteral("ana"));
    QVERIFY(v.modelo().rowCount() < todas);
    // Alt+letras de los filtros.
    QTest::keyClick(&v, Qt::Key_O, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), v.cboOperador());
    QTest::keyClick(&v, Qt::Key_T, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), v.cboTipo());
}

void tst_frmHistorial::paginas() {
    Lote l;
    {
        // Más guardados que una página: se leen al bajar.
        Transaccion t(l.s().conexionLocal);
        // The first save records several columns and the later ones just the street. The newest
        // page therefore has one row per event, exactly kEventosPorPagina rows, and the other 50
        // events give more than 50 rows because the first save is among them. The last street is
        // number kEventosPorPagina + 49, the one expected at the top.
        for (int i = 0; i < ModeloHistorial::kEventosPorPagina + 50; ++i) {
            l.guardar(10, QStringLiteral("CALLE %1").arg(i));
        }
        t.Confirmar();
    }
    frmHistorial v(l.s(), std::nullopt);
    QVERIFY(v.preparar());
    QCOMPARE(v.modelo().rowCount(), ModeloHistorial::kEventosPorPagina);
    QVERIFY(v.modelo().canFetchMore({}));
    v.modelo().fetchMore({});
    // La primera guardó más columnas que las otras.
    QVERIFY(v.modelo().rowCount() > ModeloHistorial::kEventosPorPagina + 50);
    QVERIFY(!v.modelo().canFetchMore({}));
    QCOMPARE(celda(v.grdHistorial(), 0, 9),
             QStringLiteral("CALLE %1").arg(ModeloHistorial::kEventosPorPagina + 49));
}

namespace {

struct Carga {
    explicit Carga(Lote& lote) : l(lote), f(lote.s()) {
        f.preparar(QStringLiteral("Detalle de Planillas de Varesta "), QString());
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // The handler is a child of the form, which owns it, so the pointer is valid as long as f
        // is.
        teclas = f.findChild<TeclasHistorial*>();
        QVERIFY(teclas);
    }
    // Column 3 of the grid is the partida. If none matches, the current row stays as it was; in
    // both cases the grid ends up with the focus, ready for the keys the tests send.
    void irAPartida(int partida) {
        for (int i = 0; i < f.dbgParcela()->model()->rowCount(); ++i) {
            if (f.dbgParcela()->model()->index(i, 3).data().toInt() == partida) {
                f.irAFila(i);
            }
        }
        f.dbgParcela()->setFocus();
    }
    Lote& l;
    frmControl f;
    TeclasHistorial* teclas = nullptr;
};

}  // namespace

void tst_frmHistorial::f8MuestraLaParcelaActual() {
    Lote l;
    l.guardar(10, QStringLiteral("ALSINA"));
    l.guardar(20, QStringLiteral("MITRE"));
    Carga c(l);
    c.irAPartida(10);
    QString titulo;
    QStringList calles;
    // Receives the window that F8 would show and reads it without opening it. It runs during
    // keyClick, so the captured variables are filled by the next line. A failed QVERIFY here
    // leaves just the lambda, but the title then stays empty and the comparison below fails.
    c.teclas->mostrar = [&](frmHistorial& v) {
        QVERIFY(v.preparar());
        titulo = v.windowTitle();
        for (int i = 0; i < v.modelo().rowCount(); ++i) {
            calles << celda(v.grdHistorial(), i, 9);
        }
    };
    QTest::keyClick(c.f.dbgParcela(), Qt::Key_F8);
    QCOMPARE(titulo, QStringLiteral("Historial de la parcela: planilla 1, partido 55, partida 10, "
                                    "parcela 0"));
    QVERIFY(calles.contains(QStringLiteral("ALSINA")));
    QVERIFY(!calles.contains(QStringLiteral("MITRE")));
}

void tst_frmHistorial::ctrlZDeshaceConConfirmacion() {
    Lote l;
    l.s().operador = QStringLiteral("ana");
    l.guardar(10, QStringLiteral("ALSINA"));
    l.guardar(10, QStringLiteral("MITRE"));
    Carga c(l);
    // The current row is partida 30 on purpose: undo goes to the last save, on partida 10, and not
    // to the selected parcel.
    c.irAPartida(30);
    // "No": nada cambia.
    QTest::keySequence(c.f.dbgParcela(), QKeySequence::Undo);
    // No answer was queued, and the box counts that as a "No".
    QCOMPARE(l.e.cajas.mostradas.size(), 1);
    const QString pregunta = l.e.cajas.mostradas[0].texto;
    QVERIFY2(pregunta.contains(QStringLiteral("partida 10")) &&
                 pregunta.contains(QStringLiteral("\"ALSINA\" (ahora \"MITRE\")")),
             qPrintable(pregunta));
    QCOMPARE(l.calle(10), QStringLiteral("MITRE"));
    // "Sí": vuelve ALSINA y la grilla la muestra.
    l.e.cajas.respuestas.enqueue(true);
    QTest::keySequence(c.f.dbgParcela(), QKeySequence::Undo);
    QCOMPARE(l.calle(10), QStringLiteral("ALSINA"));
    // The grid has moved from partida 30 to the parcel that was restored.
    QCOMPARE(c.f.dbgParcela()->model()->index(c.f.filaActual(), 3).data().toInt(), 10);
    // Editando, Ctrl+Z es del campo, no de la ventana.
    QTest::mouseClick(c.f.cmdMant(1), Qt::LeftButton);
    QCOMPARE(c.f.estado(), frmControl::Editando);
    const qsizetype antes = l.e.cajas.mostradas.size();
    // With a "Sí" waiting, an undo would go ahead if it asked, so the unchanged number of boxes
    // shows that it stopped before the question.
    l.e.cajas.respuestas.enqueue(true);
    c.teclas->DeshacerUltimo();
    QCOMPARE(l.e.cajas.mostradas.size(), antes);
    QCOMPARE(l.calle(10), QStringLiteral("ALSINA"));
}

void tst_frmHistorial::ctrlZEnviadaSeRehusa() {
    Lote l;
    l.guardar(10, QStringLiteral("ALSINA"));
    // Marks the parcel as sent directly in the table, after the save that undo will look for. The
    // user accepts the first box, the second one carries the refusal, and the street stays.
    l.s().conexionLocal.Ejecutar(
        QStringLiteral("UPDATE Parcelas SET par_Enviado=1 WHERE par_Pda=10"));
    Carga c(l);
    l.e.cajas.respuestas.enqueue(true);
    QTest::keySequence(c.f.dbgParcela(), QKeySequence::Undo);
    QCOMPARE(l.e.cajas.mostradas.size(), 2);
    QCOMPARE(l.e.cajas.mostradas[1].texto, historial::kYaEnviada);
    QCOMPARE(l.calle(10), QStringLiteral("ALSINA"));
}

void tst_frmHistorial::botonDeLaLista() {
    Lote l;
    frmListaDDJJ lista(l.s());
    QVERIFY(lista.preparar());
    lista.show();
    QVERIFY(QTest::qWaitForWindowExposed(&lista));
    lista.activateWindow();
    // Alt shortcuts reach the active window, and until then there may be no focus widget to send
    // the key to.
    QVERIFY(QTest::qWaitForWindowActive(&lista));
    int abiertas = 0;
    lista.abrirHistorial = [&] { ++abiertas; };
    QWidget* foco = QApplication::focusWidget();
    QTest::keyClick(foco ? foco : &lista, Qt::Key_H, Qt::AltModifier);
    // El atajo pulsa el botón como un clic animado: llega un instante después.
    QTRY_COMPARE(abiertas, 1);
}

// These tests create widgets, which need a QApplication.
QTEST_MAIN(tst_frmHistorial)
#include "tst_frmHistorial.moc"
