/*
 * Drives the lot list window with clicks and keystrokes and checks the outcome in three places:
 * the widgets, the session's current lot and the rows in the database. Each test starts its own
 * Entorno, seeds its starting rows and only then builds the window, because the window's
 * constructor prepares and shows the list from what the session holds at that moment. Loading and
 * generation are replaced by lambdas set on the window, while messages and boxes are recorded by
 * the environment and compared afterwards. Buttons are addressed by their cmdMant index, so the
 * numbers in the case tables must keep matching the window's own numbering.
 */
#include <QAbstractButton>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtTest>

#include "VentanaLista.h"
#include "batches/frmListaDDJJ.h"
#include "services/Roles.h"
#include "support/Entorno.h"

// La lista de lotes manejada como la usaría una persona: clics, teclas y respuestas.
class tst_frmListaDDJJ : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Qt Test pairs a slot with the one of the same name ending in _data and runs it once per row.
    // Renaming one without the other leaves QFETCH with no data to read. The environment and the
    // window are locals of each body, so rows share no state.
    void estados_data();
    void estados();
    void agregarAceptar();
    void agregarCancelarVuelveAlAnterior();
    void agregarRechazado_data();
    void agregarRechazado();
    void numeroSoloDigitos();
    void loteCeroSeMuestra();
    void ordenConservaSeleccion();
    void eliminar_data();
    void eliminar();
    void eliminarFallidoNoBorraNada();
    void totalesConSeparador();
    void xmlRechazos_data();
    void xmlRechazos();
    void arbolImagenes_data();
    void arbolImagenes();
    void arbolGeneraciones();
    void dobleClic_data();
    void dobleClic();
    void dobleClicNoSeRepite();
    void tabRecorreArbolYBotones();
    void letrasAlt_data();
    void letrasAlt();
    void introSinRaton();
    void escEnElAlta();
    void releer_data();
    void releer();
    void botonesSegunRol_data();
    void botonesSegunRol();
};

using Ventana = VentanaLista;

// The expected state is written as a number: 5 without lots, 6 with lots, 8 while adding.
// Renumbering the window's states means changing these rows and the "estado N" texts in
// letrasAlt_data.
void tst_frmListaDDJJ::estados_data() {
    QTest::addColumn<int>("lotes");
    QTest::addColumn<bool>("agregando");
    QTest::addColumn<int>("estado");
    QTest::addColumn<QList<int>>("botones");  // visibles y habilitados; los demás ocultos
    QTest::addColumn<bool>("grilla");
    QTest::addColumn<bool>("arbol");
    QTest::addColumn<bool>("marco");
    QTest::newRow("sin lotes") << 0 << false << 5 << QList<int>{0, 6} << false << false << false;
    QTest::newRow("con lotes") << 2 << false << 6 << QList<int>{0, 1, 2, 6} << true << true
                               << false;
    // While adding, Xml (1) and Eliminar (2) disappear and Acep (4) and Canc (5) take their place,
    // but Agregar (0) and Salir (6) stay visible and enabled. The row for the first lot expects
    // the same set, so the add mode does not depend on what was listed before.
    QTest::newRow("agregando") << 2 << true << 8 << QList<int>{0, 4, 5, 6} << false << false
                               << true;
    QTest::newRow("agregando el primero")
        << 0 << true << 8 << QList<int>{0, 4, 5, 6} << false << false << true;
}

// Builds the list with lots numbered 1 to "lotes", enters the add mode if the row asks for it, and
// compares the whole visible state in one pass.
void tst_frmListaDDJJ::estados() {
    QFETCH(int, lotes);
    QFETCH(bool, agregando);
    QFETCH(int, estado);
    QFETCH(QList<int>, botones);
    QFETCH(bool, grilla);
    QFETCH(bool, arbol);
    QFETCH(bool, marco);
    Entorno e;
    QVERIFY(e.arrancar());
    for (int n = 1; n <= lotes; ++n) {
        e.agregarLote(n);
    }
    Ventana v(e);
    QAbstractItemModel* columnas = v.lista.grdDatos()->model();
    QCOMPARE(columnas->columnCount(), 3);
    QCOMPARE(columnas->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Número"));
    QCOMPARE(columnas->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Informada"));
    QCOMPARE(columnas->headerData(2, Qt::Horizontal).toString(),
             QStringLiteral("Ultima Fecha Informada"));
    QCOMPARE(v.lista.windowTitle(),
             QStringLiteral("Datos del Varesta de Domicilios C.U.I.T. 20123456789"));
    if (agregando) {
        v.pulsar(0);
    }
    QCOMPARE(v.lista.estado(), estado);
    // Only these six indices are held to the table's rule that the rest are hidden. Other buttons,
    // such as 7 or 10, are outside it, so a row that leaves them out says nothing about them.
    for (int i : {0, 1, 2, 4, 5, 6}) {
        QAbstractButton* b = v.lista.cmdMant(i);
        QVERIFY2(b->isVisible() == botones.contains(i), qPrintable(b->text()));
        if (botones.contains(i)) {
            QVERIFY2(b->isEnabled(), qPrintable(b->text()));
        }
    }
    QCOMPARE(v.lista.grdDatos()->isEnabled(), grilla);
    QCOMPARE(v.lista.tvwDatos()->isVisible(), arbol);
    // The number field's parent is the frame the "marco" column speaks of; it is enabled only
    // while adding, which is what makes the field editable then and read-only in effect with lots
    // listed.
    QCOMPARE(v.lista.txtNro()->parentWidget()->isEnabled(), marco);
    QCOMPARE(v.lista.txtNro()->isVisible(), estado != 5);
    // Outside state 6 there is no current lot, so the fields are blank and the session number is
    // 0. In state 6 the first lot is selected without a click: the number shows 1 and the first
    // total shows 0, because these lots have no parcels.
    if (estado != 6) {
        QCOMPARE(v.lista.txtNro()->text(), QString());
        QCOMPARE(v.lista.txtInfo(0)->text(), QString());
        QCOMPARE(e.sesion().numeroActual, 0);
    } else {
        QCOMPARE(v.lista.txtNro()->text(), QStringLiteral("1"));
        QCOMPARE(v.lista.txtInfo(0)->text(), QStringLiteral("0"));
    }
}

// Adds 7 between 5 and 9 and follows it through: the new lot takes its place in the order, becomes
// the current one in the session and is selected in the grid.
void tst_frmListaDDJJ::agregarAceptar() {
    Entorno e;
    QVERIFY(e.arrancar());
    e.agregarLote(5);
    e.agregarLote(9);
    Ventana v(e);
    v.elegirFila(1);
    QCOMPARE(e.sesion().numeroActual, 9);
    v.pulsar(0);
    QTest::keyClicks(v.lista.txtNro(), QStringLiteral("7"));
    QTest::keyClick(v.lista.txtNro(), Qt::Key_Return);
    // Enter in the number field only moves the focus to Acep; the lot is added by the click that
    // follows. The window's own focusWidget() is asked because, unlike the application's, it does
    // not need the window to be active.
    QCOMPARE(v.lista.focusWidget(), v.lista.cmdMant(4));
    v.pulsar(4);
    QCOMPARE(v.lista.estado(), frmListaDDJJ::ConLotes);
    QCOMPARE(v.numeros(), (QList<qint32>{5, 7, 9}));
    QCOMPARE(e.sesion().numeroActual, 7);
    // The condition text has to change together with the current number. It is compared literally,
    // so even a change of spacing breaks this check.
    QCOMPARE(e.sesion().condicionActual, QStringLiteral("cuit=20123456789 and numero=7"));
    // With 5, 7 and 9 in ascending order the new lot is at row 1, the same row lot 9 had before;
    // that is why the number is checked as well as the row.
    QCOMPARE(v.filaGrilla(), 1);
    QCOMPARE(v.lista.txtNro()->text(), QStringLiteral("7"));
    QVERIFY(v.nodo(QStringLiteral("pend")));
    QVERIFY(e.mensajes.mostrados.isEmpty());
}

// Cancelling must bring back the lot that was selected before the add began, here 9 and not the
// first of the list, with its number, totals and tree.
void tst_frmListaDDJJ::agregarCancelarVuelveAlAnterior() {
    Entorno e;
    QVERIFY(e.arrancar());
    e.agregarLote(5);
    e.agregarLote(9);
    // The fourth argument says whether the parcel is loaded. One loaded and one not give a first
    // total of 2 and a pending total (index 2) of 1, values an empty lot could not show.
    e.agregarParcela(9, 1, 1, true);
    e.agregarParcela(9, 1, 2, false);
    Ventana v(e);
    v.elegirFila(1);
    QCOMPARE(v.lista.txtInfo(0)->text(), QStringLiteral("2"));
    v.pulsar(0);
    // Entering the add mode empties the tree as well as hiding it, so no node of lot 9 is left
    // while there is no current lot.
    QVERIFY(v.lista.tvwDatos()->topLevelItemCount() == 0);
    QTest::keyClicks(v.lista.txtNro(), QStringLiteral("12"));
    v.pulsar(5);
    QCOMPARE(v.lista.estado(), frmListaDDJJ::ConLotes);
    QCOMPARE(v.numeros(), (QList<qint32>{5, 9}));
    QCOMPARE(e.sesion().numeroActual, 9);
    QCOMPARE(v.lista.txtNro()->text(), QStringLiteral("9"));
    QCOMPARE(v.filaGrilla(), 1);
    QCOMPARE(v.lista.txtInfo(0)->text(), QStringLiteral("2"));
    QCOMPARE(v.lista.txtInfo(2)->text(), QStringLiteral("1"));
    QCOMPARE(v.imagen(QStringLiteral("pend")), QStringLiteral("vacio"));
}

// Each row gives what is typed, the kind of message and its exact text. 40000 has five digits, so
// the field accepts it and the refusal comes only on Acep; the empty row types nothing at all.
void tst_frmListaDDJJ::agregarRechazado_data() {
    QTest::addColumn<QString>("teclas");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("mensaje");
    QTest::newRow("repetido") << "3"
                              << "advertencia"
                              << "El Varesta ya existe.";
    QTest::newRow("sobre 32767") << "40000"
                                 << "error"
                                 << "Desbordamiento del campo numérico 'numero'.";
    QTest::newRow("vacío") << ""
                           << "advertencia"
                           << "Debe ingresar un valor en el campo \"Número de Varesta\".";
}

// After a refusal the add mode goes on with the typed text intact, so the user can correct it, and
// nothing has been written.
void tst_frmListaDDJJ::agregarRechazado() {
    QFETCH(QString, teclas);
    QFETCH(QString, tipo);
    QFETCH(QString, mensaje);
    Entorno e;
    QVERIFY(e.arrancar());
    e.agregarLote(3);
    Ventana v(e);
    v.pulsar(0);
    QTest::keyClicks(v.lista.txtNro(), teclas);
    v.pulsar(4);
    // The texts are filtered by kind and compared with a one-element list, so a second message of
    // that kind, or the right text under another kind, also fails.
    QCOMPARE(e.mensajes.textos(tipo), QStringList{mensaje});
    QCOMPARE(v.lista.estado(), frmListaDDJJ::Agregando);
    QCOMPARE(v.lista.txtNro()->text(), teclas);
    QVERIFY(v.lista.cmdMant(4)->isVisible());
    // Lot 3 was seeded, so a count of 1 means that the refused number left no row behind.
    QCOMPARE(e.sesion().conexionLocal.Escalar(QStringLiteral("SELECT count(*) FROM Varesta")),
             QVariant(1));
}

// Letters, signs, spaces and the dot are dropped one by one, and digits stop at five: from "1a2-3'
// 4.56789" the field keeps 12345 and ignores 6 to 9.
void tst_frmListaDDJJ::numeroSoloDigitos() {
    Entorno e;
    QVERIFY(e.arrancar());
    Ventana v(e);
    v.pulsar(0);
    QTest::keyClicks(v.lista.txtNro(), QStringLiteral("1a2-3' 4.56789"));
    QCOMPARE(v.lista.txtNro()->text(), QStringLiteral("12345"));
}

// Zero is a valid lot number, yet numeroActual is also 0 when no lot is selected. The state, the
// condition text and the presence of the "pend" node are what tell the two situations apart.
void tst_frmListaDDJJ::loteCeroSeMuestra() {
    Entorno e;
    QVERIFY(e.arrancar());
    Ventana v(e);
    v.pulsar(0);
    QTest::keyClicks(v.lista.txtNro(), QStringLiteral("0"));
    v.pulsar(4);
    QCOMPARE(v.lista.estado(), frmListaDDJJ::ConLotes);
    QCOMPARE(v.lista.txtNro()->text(), QStringLiteral("0"));
    QCOMPARE(e.sesion().condicionActual, QStringLiteral("cuit=20123456789 and numero=0"));
    QVERIFY(v.nodo(QStringLiteral("pend")));
}

// Sorting must keep the selected lot, not the selected row. The lots are added as 3, 1, 2 and the
// list opens in ascending order, so row 1 holds lot 2.
void tst_frmListaDDJJ::ordenConservaSeleccion() {
    Entorno e;
    QVERIFY(e.arrancar());
    for (int n : {3, 1, 2}) {
        e.agregarLote(n);
    }
    Ventana v(e);
    v.elegirFila(1);  // lote 2
    QHeaderView* encabezado = v.lista.grdDatos()->horizontalHeader();
    // A header receives its clicks on the viewport, so the event goes there. The point is five
    // pixels inside the left edge of the section, in viewport coordinates.
    auto clic = [&](int columna) {
        QTest::mouseClick(encabezado->viewport(), Qt::LeftButton, {},
                          QPoint(encabezado->sectionViewportPosition(columna) + 5, 5));
    };
    clic(0);  // la misma columna del orden inicial: descendente
    QCOMPARE(v.numeros(), (QList<qint32>{3, 2, 1}));
    QCOMPARE(e.sesion().numeroActual, 2);
    QCOMPARE(v.filaGrilla(), 1);
    // Lot 2 sits in the middle and stays at row 1 in both directions, which would hide a selection
    // kept by row. Lot 3 shows the difference: it goes from row 0 to row 2 when the order turns
    // ascending.
    v.elegirFila(0);  // lote 3
    clic(0);
    QCOMPARE(v.numeros(), (QList<qint32>{1, 2, 3}));
    QCOMPARE(e.sesion().numeroActual, 3);
    QCOMPARE(v.filaGrilla(), 2);
    // The lots were seeded alike except for their number, so sorting by the date column is
    // expected to leave 1, 2, 3 in order and lot 3 at row 2.
    clic(2);
    QCOMPARE(v.numeros(), (QList<qint32>{1, 2, 3}));
    QCOMPARE(v.filaGrilla(), 2);
    // Moving the selection after a sort must not leave the old row selected too.
    QCOMPARE(v.lista.grdDatos()->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(v.lista.estado(), frmListaDDJJ::ConLotes);
}

// The last row deletes the only lot there is, which takes the window to the state without lots;
// the other two leave at least one lot listed.
void tst_frmListaDDJJ::eliminar_data() {
    QTest::addColumn<bool>("respuesta");
    QTest::addColumn<int>("lotes");
    QTest::newRow("no") << false << 2;
    QTest::newRow("sí") << true << 2;
    QTest::newRow("sí, el último") << true << 1;
}

// Lots are numbered from 1 to "lotes" and the last one is picked, so "lotes" serves both as the
// count and as the number of the lot being deleted. Each lot has two parcels.
void tst_frmListaDDJJ::eliminar() {
    QFETCH(bool, respuesta);
    QFETCH(int, lotes);
    Entorno e;
    QVERIFY(e.arrancar());
    for (int n = 1; n <= lotes; ++n) {
        e.agregarLote(n);
        e.agregarParcela(n, 1, 1, true);
        e.agregarParcela(n, 1, 2);
    }
    Ventana v(e);
    v.elegirFila(lotes - 1);
    // The answer has to be queued before the click, since the confirmation is asked and answered
    // while the click is being handled.
    e.mensajes.respuestas.enqueue(respuesta);
    v.pulsar(2);
    QCOMPARE(e.mensajes.textos(QStringLiteral("confirmar")),
             QStringList{QStringLiteral("Está seguro de eliminar el Varesta actual?")});
    QCOMPARE(e.mensajes.titulosConfirmar, QStringList{QStringLiteral("ATENCION !!!")});
    // A table name cannot be bound as a parameter in SQL, so it is put into the text, while the
    // lot number is bound to the question mark.
    auto contar = [&](const char* tabla) {
        return e.sesion()
            .conexionLocal
            .Escalar(
                QStringLiteral("SELECT count(*) FROM %1 WHERE numero=?").arg(QLatin1String(tabla)),
                {lotes})
            .toInt();
    };
    // The lot and its parcels go together: with "yes" both counts are 0, with "no" the lot and its
    // two parcels are still there.
    QCOMPARE(contar("Varesta"), respuesta ? 0 : 1);
    QCOMPARE(contar("Parcelas"), respuesta ? 0 : 2);
    QCOMPARE(v.numeros().size(), respuesta ? lotes - 1 : lotes);
    QCOMPARE(v.lista.estado(),
             v.numeros().isEmpty() ? frmListaDDJJ::SinLotes : frmListaDDJJ::ConLotes);
    if (!respuesta) {
        QCOMPARE(e.sesion().numeroActual, lotes);
    }
}

// Checks that a deletion that fails halfway leaves everything as it was: database, list, selection
// and totals.
void tst_frmListaDDJJ::eliminarFallidoNoBorraNada() {
    Entorno e;
    QVERIFY(e.arrancar());
    e.agregarLote(1);
    e.agregarLote(2);
    e.agregarParcela(2, 1, 1, true);
    e.agregarParcela(2, 1, 2);
    // El motor rechaza el borrado de la segunda parcela, cuando la primera ya se borró.
    e.sesion().conexionLocal.Ejecutar(
        QStringLiteral("CREATE TRIGGER impide BEFORE DELETE ON Parcelas WHEN old.par_Pda=2 "
                       "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));
    Ventana v(e);
    v.elegirFila(1);
    e.mensajes.respuestas.enqueue(true);
    v.pulsar(2);
    // The trigger's ABORT undoes only the statement that fails, so the checks that follow also
    // cover whatever other statements of the deletion had done: both parcels and both lots must
    // remain.
    QCOMPARE(e.mensajes.textos(QStringLiteral("error")).size(), 1);
    QCOMPARE(e.sesion().conexionLocal.Escalar(QStringLiteral("SELECT count(*) FROM Parcelas")),
             QVariant(2));
    QCOMPARE(v.numeros(), (QList<qint32>{1, 2}));
    QCOMPARE(v.lista.estado(), frmListaDDJJ::ConLotes);
    QCOMPARE(e.sesion().numeroActual, 2);
    QCOMPARE(v.lista.txtInfo(0)->text(), QStringLiteral("2"));
}

// Checks the seven totals and the dot that separates thousands, using enough parcels for two
// different totals to pass 999.
void tst_frmListaDDJJ::totalesConSeparador() {
    Entorno e;
    QVERIFY(e.arrancar());
    e.agregarLote(1);
    // One recursive query creates parcels 1 to 1234. The first 1000 are loaded, leaving 234
    // pending, and 1 + i % 3 spreads them over three par_Pdo values, which matches the 3 in the
    // expected totals. None is marked as sent.
    e.sesion().conexionLocal.Ejecutar(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<1234) "
        "INSERT INTO Parcelas (cuit, numero, par_Planilla, par_Pdo, par_Pda, par_ParN, "
        "par_Cargado, par_NoUbicada, par_Enviado) SELECT 20123456789, 1, 1, 1 + i % 3, i, 0, "
        "i <= 1000, 0, 0 FROM n"));
    Ventana v(e);
    QStringList textos;
    for (int i = 0; i < 7; ++i) {
        textos << v.lista.txtInfo(i)->text();
    }
    QCOMPARE(textos, (QStringList{"1.234", "1.000", "234", "0", "3", "0", "1.000"}));
}

// Xml is refused in two cases: when no loaded parcel remains to be sent, and when a sheet is only
// partly loaded. In the last row sheet 12 is complete and sheet 14 already sent, so generation
// goes ahead.
void tst_frmListaDDJJ::xmlRechazos_data() {
    QTest::addColumn<QString>("parcelas");  // planilla:estado, c=cargada, p=pendiente, e=enviada
    QTest::addColumn<QString>("mensaje");
    QTest::newRow("todo enviado") << "12:e 12:e"
                                  << "No Existen Datos A Informar";
    QTest::newRow("planilla incompleta")
        << "12:c 12:p"
        << "Debe Completar la Información de Varesta de la Planilla 12";
    QTest::newRow("listo") << "12:c 12:c 14:e"
                           << "";
}

void tst_frmListaDDJJ::xmlRechazos() {
    QFETCH(QString, parcelas);
    QFETCH(QString, mensaje);
    Entorno e;
    QVERIFY(e.arrancar());
    e.agregarLote(1);
    e.agregarLote(2);
    int partida = 0;
    for (const QString& p : parcelas.split(QLatin1Char(' '))) {
        // "12:p" splits into sheet 12 and state "p". A "p" parcel is not loaded, a "c" one is
        // loaded, and an "e" one is loaded and sent; the running counter gives each parcel its own
        // number.
        const QString estado = p.section(QLatin1Char(':'), 1);
        e.agregarParcela(2, p.section(QLatin1Char(':'), 0, 0).toInt(), ++partida,
                         estado != QLatin1String("p"), false, estado == QLatin1String("e"));
    }
    Ventana v(e);
    // Lot 2 is chosen while lot 1 stays empty, so checking or generating for the first lot by
    // mistake would give a different message or number.
    v.elegirFila(1);
    int generados = 0;
    qint32 loteGenerado = 0;
    // Stands in for the generation. The lot number is noted inside the call because afterwards the
    // list is reread and the selection goes back to row 0, so the session would no longer point to
    // lot 2.
    v.lista.generarResultados = [&] {
        ++generados;
        loteGenerado = e.sesion().numeroActual;
    };
    v.pulsar(1);
    if (mensaje.isEmpty()) {
        QVERIFY(e.cajas.mostradas.isEmpty());
        QCOMPARE(generados, 1);
        QCOMPARE(loteGenerado, 2);
        QCOMPARE(v.filaGrilla(), 0);  // la lista se relee desde el principio
    } else {
        // These refusals are recorded in e.cajas, with title and icon, whereas the messages about
        // adding and deleting are found in e.mensajes.
        QCOMPARE(e.cajas.textos(), QStringList{mensaje});
        QCOMPARE(e.cajas.mostradas[0].titulo, QStringLiteral("Atención !!!"));
        QCOMPARE(e.cajas.mostradas[0].icono, CajaSistema::Icono::Error);
        QCOMPARE(generados, 0);
        QCOMPARE(v.filaGrilla(), 1);
    }
    QCOMPARE(v.lista.estado(), frmListaDDJJ::ConLotes);
}

// The full icon needs at least one parcel and none pending: 0 and 0 gives "vacio", 2 and 0 gives
// "lleno", 1 and 1 gives "vacio".
void tst_frmListaDDJJ::arbolImagenes_data() {
    QTest::addColumn<int>("cargadas");
    QTest::addColumn<int>("pendientes");
    QTest::addColumn<QString>("imagen");
    QTest::newRow("vacío") << 0 << 0 << "vacio";
    QTest::newRow("todo cargado") << 2 << 0 << "lleno";
    QTest::newRow("cargado en parte") << 1 << 1 << "vacio";
}

// Checks the fixed part of the tree. Nothing has been sent here, and the "recu" and "pend" nodes
// are expected to share the same icon.
void tst_frmListaDDJJ::arbolImagenes() {
    QFETCH(int, cargadas);
    QFETCH(int, pendientes);
    QFETCH(QString, imagen);
    Entorno e;
    QVERIFY(e.arrancar());
    e.agregarLote(1);
    int partida = 0;
    for (int i = 0; i < cargadas + pendientes; ++i) {
        // The first "cargadas" parcels are loaded and the rest are not: with 1 and 1, parcel 1 is
        // loaded and parcel 2 is pending.
        e.agregarParcela(1, 1, ++partida, i < cargadas);
    }
    Ventana v(e);
    QTreeWidget* arbol = v.lista.tvwDatos();
    QCOMPARE(arbol->topLevelItemCount(), 1);
    QTreeWidgetItem* main = arbol->topLevelItem(0);
    QCOMPARE(main->text(0), QStringLiteral("Varesta seleccionado"));
    QCOMPARE(v.nodo(QStringLiteral("recu"))->text(0),
             QStringLiteral("Detalle de Planillas de Varesta"));
    QCOMPARE(v.nodo(QStringLiteral("pend"))->text(0),
             QStringLiteral("Parcelas Pendientes de Carga"));
    QVERIFY(main->isExpanded() && v.nodo(QStringLiteral("recu"))->isExpanded());
    QCOMPARE(v.imagen(QStringLiteral("main")), QStringLiteral("abierta"));
    QCOMPARE(v.imagen(QStringLiteral("recu")), imagen);
    QCOMPARE(v.imagen(QStringLiteral("pend")), imagen);
    // The root's icon follows its expansion, so collapsing it from code must turn the open folder
    // into the closed one without a reload.
    main->setExpanded(false);
    QCOMPARE(v.imagen(QStringLiteral("main")), QStringLiteral("cerrada"));
}

// Each distinct sending time gets its own node under "recu", after the pending one, and one second
// of difference is enough to separate them.
void tst_frmListaDDJJ::arbolGeneraciones() {
    Entorno e;
    QVERIFY(e.arrancar());
    e.agregarLote(1);
    e.agregarParcela(1, 1, 1, true, false, true);
    e.agregarParcela(1, 1, 2, true, false, true);
    e.agregarParcela(1, 1, 3);
    // La segunda generación, un segundo después de la primera.
    e.sesion().conexionLocal.Ejecutar(
        QStringLiteral("UPDATE Parcelas SET par_FecEnvio='2008-03-14 10:22:34' WHERE par_Pda=1"));
    Ventana v(e);
    QTreeWidgetItem* recu = v.nodo(QStringLiteral("recu"));
    QStringList hijos;
    for (int i = 0; i < recu->childCount(); ++i) {
        // Key, text and icon are joined so that a single comparison covers content, number and
        // order of the nodes. Parcel 1 has the later time, 10:22:34, and is expected last, so the
        // order is by time and not by parcel. The key carries the date as 20080314 and the label
        // as 14/03/2008.
        hijos << recu->child(i)->data(0, frmListaDDJJ::kRolClave).toString() + QLatin1Char('|') +
                     recu->child(i)->text(0) + QLatin1Char('|') +
                     recu->child(i)->data(0, frmListaDDJJ::kRolImagen).toString();
    }
    QCOMPARE(hijos, (QStringList{"pend|Parcelas Pendientes de Carga|vacio",
                                 "Cl20080314 10:22:33|Informado 14/03/2008 10:22:33|lleno",
                                 "Cl20080314 10:22:34|Informado 14/03/2008 10:22:34|lleno"}));
    QCOMPARE(v.lista.txtInfo(3)->text(), QStringLiteral("2"));
}

// Says which nodes open the loading screen and with what title and date. "pend" opens for an empty
// lot and while some parcel is unsent, even if all are loaded; only when everything is sent does a
// box appear instead. The root and the detail node do nothing.
void tst_frmListaDDJJ::dobleClic_data() {
    QTest::addColumn<QString>("parcelas");  // c=cargada, p=pendiente, e=enviada
    QTest::addColumn<QString>("clave");
    QTest::addColumn<QString>("llamada");  // título|fecha, vacía si no abre la carga
    QTest::addColumn<QString>("caja");
    QTest::newRow("lote vacío") << ""
                                << "pend"
                                << "Detalle de Planillas de Varesta |"
                                << "";
    QTest::newRow("pendientes") << "c p"
                                << "pend"
                                << "Detalle de Planillas de Varesta |"
                                << "";
    QTest::newRow("todo cargado sin enviar") << "c e"
                                             << "pend"
                                             << "Detalle de Planillas de Varesta |"
                                             << "";
    QTest::newRow("todo cargado y enviado") << "e e"
                                            << "pend"
                                            << ""
                                            << "No Quedan Parcelas Pendientes de Carga";
    QTest::newRow("generación") << "e c"
                                << "Cl20080314 10:22:33"
                                << "Varesta Informado 14/03/2008 10:22:33|14/03/2008 10:22:33"
                                << "";
    QTest::newRow("raíz") << "c"
                          << "main"
                          << ""
                          << "";
    QTest::newRow("detalle") << "c"
                             << "recu"
                             << ""
                             << "";
}

// Opens the node with Enter, which is expected to have the same effect as a double click; the
// mouse itself is exercised in dobleClicNoSeRepite.
void tst_frmListaDDJJ::dobleClic() {
    QFETCH(QString, parcelas);
    QFETCH(QString, clave);
    QFETCH(QString, llamada);
    QFETCH(QString, caja);
    Entorno e;
    QVERIFY(e.arrancar());
    e.agregarLote(1);
    e.agregarLote(2);
    int partida = 0;
    // Splitting an empty text gives one empty piece. Without SkipEmptyParts the "lote vacío" row
    // would get a parcel, and a loaded one, since "" is different from "p".
    for (const QString& p : parcelas.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        e.agregarParcela(2, 1, ++partida, p != QLatin1String("p"), false, p == QLatin1String("e"));
    }
    Ventana v(e);
    v.elegirFila(1);
    QStringList llamadas;
    v.lista.abrirControl = [&](const QString& titulo, const QString& fecha) {
        llamadas << titulo + QLatin1Char('|') + fecha;
        // La carga marca una parcela: al volver, el árbol y los totales se releen.
        e.sesion().conexionLocal.Ejecutar(
            QStringLiteral("UPDATE Parcelas SET par_Cargado=1 WHERE numero=2"));
    };
    // This pointer is used only up to the key press. Opening the load makes the tree be read
    // again, so later checks look the node up by its key.
    QTreeWidgetItem* nodo = v.nodo(clave);
    QVERIFY(nodo);
    v.lista.tvwDatos()->setCurrentItem(nodo);
    QTest::keyClick(v.lista.tvwDatos(), Qt::Key_Return);
    QCOMPARE(llamadas, llamada.isEmpty() ? QStringList{} : QStringList{llamada});
    QCOMPARE(e.cajas.textos(), caja.isEmpty() ? QStringList{} : QStringList{caja});
    if (!caja.isEmpty()) {
        QCOMPARE(e.cajas.mostradas[0].titulo, QStringLiteral("Atención !!!"));
        QCOMPARE(e.cajas.mostradas[0].icono, CajaSistema::Icono::Exclamacion);
    }
    QCOMPARE(e.sesion().numeroActual, 2);
    QCOMPARE(v.filaGrilla(), 1);
    // The lambda marked every parcel of lot 2 as loaded, so a refreshed window shows the full icon
    // and 0 pending. The empty lot is left out because it has no parcels to mark and its icon
    // stays as it was.
    if (!llamada.isEmpty() && !parcelas.isEmpty()) {
        QCOMPARE(v.imagen(QStringLiteral("pend")), QStringLiteral("lleno"));
        QCOMPARE(v.lista.txtInfo(2)->text(), QStringLiteral("0"));
    }
}

void tst_frmListaDDJJ::dobleClicNoSeRepite() {
    Entorno e;
    QVERIFY(e.arrancar());
    e.agregarLote(1);
    Ventana v(e);
    int llamadas = 0;
    // Calling AbrirNodo from within the load reproduces a second opening before the first has
    // returned. If that inner call were not ignored, it would run this lambda again and go on
    // nesting.
    v.lista.abrirControl = [&](const QString&, const QString&) {
        ++llamadas;
        v.lista.AbrirNodo();  // un segundo doble clic mientras la carga está abierta
    };
    QTreeWidgetItem* pend = v.nodo(QStringLiteral("pend"));
    // visualItemRect gives viewport coordinates, which is why both the click and the double click
    // are sent to the viewport and not to the tree.
    const QPoint punto = v.lista.tvwDatos()->visualItemRect(pend).center();
    QTest::mouseClick(v.lista.tvwDatos()->viewport(), Qt::LeftButton, {}, punto);
    QTest::mouseDClick(v.lista.tvwDatos()->viewport(), Qt::LeftButton, {}, punto);
    QCOMPARE(llamadas, 1);
    // Terminada la carga, otro doble clic vuelve a abrirla.
    v.lista.tvwDatos()->setCurrentItem(v.nodo(QStringLiteral("pend")));
    // The block on repeated openings has to end with the load; if it stayed on, the count would
    // remain at 1.
    v.lista.AbrirNodo();
    QCOMPARE(llamadas, 2);
}

// Goes once round the whole focus chain in each direction, starting and ending at the grid.
void tst_frmListaDDJJ::tabRecorreArbolYBotones() {
    Entorno e;
    QVERIFY(e.arrancar());
    e.agregarLote(1);
    e.agregarLote(2);
    Ventana v(e);
    activar(v.lista);
    v.lista.grdDatos()->setFocus();
    // Acep (4) and Canc (5) are missing because they are hidden while lots are listed. The grid
    // comes last, so as many key presses as there are entries complete the circle.
    const QList<QWidget*> esperados{v.lista.tvwDatos(),  v.lista.cmdMant(0),  v.lista.cmdMant(1),
                                    v.lista.cmdMant(2),  v.lista.cmdMant(6),  v.lista.cmdMant(7),
                                    v.lista.cmdMant(10), v.lista.cmdMant(11), v.lista.cmdMant(12),
                                    v.lista.cmdMant(13), v.lista.cmdMant(14), v.lista.grdDatos()};
    for (Qt::KeyboardModifier sentido : {Qt::NoModifier, Qt::ShiftModifier}) {
        QList<QWidget*> recorrido;
        for (int i = 0; i < esperados.size(); ++i) {
            // Qt delivers Shift+Tab as Key_Backtab, so going backwards needs another key and not
            // just the modifier.
            QTest::keyClick(foco(v.lista),
                            sentido == Qt::NoModifier ? Qt::Key_Tab : Qt::Key_Backtab, sentido);
            recorrido << QApplication::focusWidget();
        }
        QList<QWidget*> orden = esperados;
        if (sentido == Qt::ShiftModifier) {
            // Hacia atrás: los mismos, al revés, y de vuelta en la grilla.
            std::reverse(orden.begin(), orden.end() - 1);
        }
        QCOMPARE(recorrido, orden);
    }
    // La grilla sigue en el mismo lote: Tab no anduvo por sus celdas.
    QCOMPARE(e.sesion().numeroActual, 1);
}

// The "resultado" column has four forms that letrasAlt tells apart: "estado N", "cerrada", "lote
// 7", or else the exact text of a message or box. The ampersand in the button text marks the
// letter that works with Alt.
void tst_frmListaDDJJ::letrasAlt_data() {
    QTest::addColumn<int>("boton");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("tecla");
    QTest::addColumn<QString>("resultado");  // lo que se ve después
    QTest::newRow("Agregar") << 0 << "&Agregar" << int(Qt::Key_A) << "estado 8";
    QTest::newRow("Xml") << 1 << "&Xml" << int(Qt::Key_X) << "No Existen Datos A Informar";
    QTest::newRow("Eliminar") << 2 << "&Eliminar" << int(Qt::Key_E)
                              << "Está seguro de eliminar el Varesta actual?";
    QTest::newRow("Salir") << 6 << "&Salir" << int(Qt::Key_S) << "cerrada";
    QTest::newRow("Acep") << 4 << "Ace&p" << int(Qt::Key_P) << "lote 7";
    QTest::newRow("Canc") << 5 << "&Canc" << int(Qt::Key_C) << "estado 6";
    QTest::newRow("Verificar")
        << 10 << "&Verificar" << int(Qt::Key_V)
        << "El Varesta no tiene parcelas cargadas sin enviar para verificar.";
}

void tst_frmListaDDJJ::letrasAlt() {
    QFETCH(int, boton);
    QFETCH(QString, texto);
    QFETCH(int, tecla);
    QFETCH(QString, resultado);
    Entorno e;
    QVERIFY(e.arrancar());
    e.agregarLote(1);
    Ventana v(e);
    activar(v.lista);
    QCOMPARE(v.lista.cmdMant(boton)->text(), texto);
    // Acep and Canc exist on screen only during an add, so one is started and 7 typed first. Acep
    // then leaves lots 1 and 7, and Canc returns to state 6.
    if (boton == 4 || boton == 5) {
        v.pulsar(0);
        QTest::keyClicks(v.lista.txtNro(), QStringLiteral("7"));
    }
    // El atajo pulsa el botón como un clic animado: llega un instante después.
    QTest::keyClick(foco(v.lista), static_cast<Qt::Key>(tecla), Qt::AltModifier);
    // The prefix "estado " is seven characters long, so mid(7) leaves the number: "estado 8" gives
    // 8. All the branches use the QTRY forms, which wait for the delayed click.
    if (resultado.startsWith(QLatin1String("estado "))) {
        QTRY_COMPARE(int(v.lista.estado()), resultado.mid(7).toInt());
    } else if (resultado == QLatin1String("cerrada")) {
        QTRY_VERIFY(!v.lista.isVisible());
    } else if (resultado == QLatin1String("lote 7")) {
        QTRY_COMPARE(v.numeros(), (QList<qint32>{1, 7}));
    } else {
        // Both recorders are added together, so a row need not say where its text appears, and the
        // one-element list rules out any extra message.
        QTRY_COMPARE(e.mensajes.textos() + e.cajas.textos(), QStringList{resultado});
    }
}

void tst_frmListaDDJJ::introSinRaton() {
    // Desde la grilla: Tab al árbol, que ya tiene elegidas las pendientes, e Intro abre la carga.
    // Intro sobre un botón lo pulsa.
    Entorno e;
    QVERIFY(e.arrancar());
    e.agregarLote(1);
    // The sent parcel creates a generation node and the unloaded one keeps the lot pending, so the
    // tree has two different nodes to open.
    e.agregarParcela(1, 1, 1, true, false, true);
    e.agregarParcela(1, 1, 2, false);
    Ventana v(e);
    activar(v.lista);
    QStringList llamadas;
    v.lista.abrirControl = [&](const QString& titulo, const QString& fecha) {
        llamadas << titulo + QLatin1Char('|') + fecha;
    };
    v.lista.grdDatos()->setFocus();
    QTest::keyClick(v.lista.grdDatos(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), v.lista.tvwDatos());
    QTest::keyClick(v.lista.tvwDatos(), Qt::Key_Return);
    QCOMPARE(llamadas, QStringList{"Detalle de Planillas de Varesta |"});
    // El árbol releído conserva el nodo elegido; abajo, la generación, también con Intro.
    QCOMPARE(v.lista.tvwDatos()->currentItem(), v.nodo(QStringLiteral("pend")));
    // Down goes from the pending node to the generation just below it. Key_Enter is the numeric
    // keypad's key, distinct from Key_Return, so both have to open a node.
    QTest::keyClick(v.lista.tvwDatos(), Qt::Key_Down);
    QTest::keyClick(v.lista.tvwDatos(), Qt::Key_Enter);
    QCOMPARE(llamadas.size(), 2);
    QCOMPARE(llamadas[1],
             QStringLiteral("Varesta Informado 14/03/2008 10:22:33|14/03/2008 10:22:33"));
    // Intro sobre "Agregar" lo pulsa.
    v.lista.cmdMant(0)->setFocus();
    QTest::keyClick(v.lista.cmdMant(0), Qt::Key_Return);
    QCOMPARE(v.lista.estado(), frmListaDDJJ::Agregando);
}

// Esc has two meanings to keep apart: outside an add it does nothing visible, and during one it
// cancels as Canc does.
void tst_frmListaDDJJ::escEnElAlta() {
    Entorno e;
    QVERIFY(e.arrancar());
    e.agregarLote(5);
    e.agregarLote(9);
    Ventana v(e);
    activar(v.lista);
    v.elegirFila(1);
    // Fuera del alta Esc no cierra la lista.
    QTest::keyClick(v.lista.grdDatos(), Qt::Key_Escape);
    QVERIFY(v.lista.isVisible());
    QCOMPARE(v.lista.estado(), frmListaDDJJ::ConLotes);
    v.pulsar(0);
    QTest::keyClicks(v.lista.txtNro(), QStringLiteral("12"));
    // The typed 12 is discarded without a message and lot 9, selected before the add, is current
    // again.
    QTest::keyClick(v.lista.txtNro(), Qt::Key_Escape);
    QVERIFY(v.lista.isVisible());
    QCOMPARE(v.lista.estado(), frmListaDDJJ::ConLotes);
    QCOMPARE(v.numeros(), (QList<qint32>{5, 9}));
    QCOMPARE(e.sesion().numeroActual, 9);
    QCOMPARE(v.lista.txtNro()->text(), QStringLiteral("9"));
    QVERIFY(e.mensajes.mostrados.isEmpty());
}

// F5 rereads whoever made the change, while activation does so only if another connection made it.
// During an add neither rereads, so "releida" is false in both of those rows.
void tst_frmListaDDJJ::releer_data() {
    QTest::addColumn<QString>("como");       // "F5" o "activación"
    QTest::addColumn<bool>("otroPrograma");  // el lote nuevo lo agrega otra conexión
    QTest::addColumn<bool>("enAlta");        // la lista está en medio de un alta
    QTest::addColumn<bool>("releida");
    QTest::newRow("F5") << "F5" << true << false << true;
    QTest::newRow("F5 con lo propio") << "F5" << false << false << true;
    QTest::newRow("activación") << "activación" << true << false << true;
    // Sin cambios de otro programa la activación no relee (ni recalcula los totales).
    QTest::newRow("activación sin cambios ajenos") << "activación" << false << false << false;
    QTest::newRow("F5 en el alta") << "F5" << true << true << false;
    QTest::newRow("activación en el alta") << "activación" << true << true << false;
}

void tst_frmListaDDJJ::releer() {
    QFETCH(QString, como);
    QFETCH(bool, otroPrograma);
    QFETCH(bool, enAlta);
    QFETCH(bool, releida);
    Entorno e;
    QVERIFY(e.arrancar());
    e.agregarLote(5);
    e.agregarLote(12);
    e.agregarParcela(5, 1, 1);
    Ventana v(e);
    v.elegirFila(1);
    QCOMPARE(e.sesion().numeroActual, 12);
    if (enAlta) {
        v.pulsar(0);
        QTest::keyClicks(v.lista.txtNro(), QStringLiteral("7"));
    }
    // Both rows are written straight to the database, so the window learns of them only by
    // rereading. Lot 9 changes the list, and the new parcel belongs to lot 12, the selected one,
    // so its first total goes from 0 to 1.
    const QString alta =
        QStringLiteral("INSERT INTO Varesta (cuit, numero, genero) VALUES (20123456789, 9, 0)");
    const QString parcela = QStringLiteral(
        "INSERT INTO Parcelas (cuit, numero, par_Planilla, par_Pdo, par_Pda, par_ParN) "
        "VALUES (20123456789, 12, 1, 55, 2, 0)");
    if (otroPrograma) {
        // Otra conexión al mismo archivo, como calix-cli varesta agregar 9.
        CBaseDatos otra;
        // Abrir is expected to return 0 on success. It receives the session's own path and access
        // text, so the second connection works on the same database file.
        QCOMPARE(otra.Abrir(e.sesion().RutaLocal(), e.sesion().textoAcceso, false, false), 0);
        otra.Ejecutar(alta);
        otra.Ejecutar(parcela);
        otra.Cerrar();
    } else {
        e.sesion().conexionLocal.Ejecutar(alta);
        e.sesion().conexionLocal.Ejecutar(parcela);
    }
    if (como == QLatin1String("F5")) {
        QTest::keyClick(foco(v.lista), Qt::Key_F5);
    } else {
        // The activation event is sent directly to the window, so the case does not depend on the
        // desktop really changing the active window.
        QEvent activacion(QEvent::WindowActivate);
        QApplication::sendEvent(&v.lista, &activacion);
    }
    QCOMPARE(v.numeros(), releida ? (QList<qint32>{5, 9, 12}) : (QList<qint32>{5, 12}));
    // An add in progress keeps its state and the typed 7. The test ends here because the checks
    // below assume a selected lot, which an add does not have.
    if (enAlta) {
        QCOMPARE(v.lista.estado(), frmListaDDJJ::Agregando);
        QCOMPARE(v.lista.txtNro()->text(), QStringLiteral("7"));
        return;
    }
    // El lote elegido sigue elegido, con sus totales al día.
    QCOMPARE(e.sesion().numeroActual, 12);
    // Lot 9 comes in before lot 12 and moves it from row 1 to row 2. Reading the number from the
    // grid's current row shows that the selection followed the lot.
    QCOMPARE(v.lista.grdDatos()->model()->index(v.filaGrilla(), 0).data().toString(),
             QStringLiteral("12"));
    QCOMPARE(v.lista.txtInfo(0)->text(), releida ? QStringLiteral("1") : QStringLiteral("0"));
    // "Agregar 9" ya no sorprende: la lista lo muestra.
    QVERIFY(e.mensajes.mostrados.isEmpty());
}

void tst_frmListaDDJJ::botonesSegunRol_data() {
    QTest::addColumn<int>("rol");
    QTest::addColumn<QList<int>>("apagados");  // los que sólo puede un supervisor
    // Indices of the buttons that an operator finds disabled; the other two roles find none
    // disabled.
    const QList<int> deSupervisor{0, 1, 2, 10, 12};
    QTest::newRow("operador") << int(roles::Rol::Operador) << deSupervisor;
    QTest::newRow("supervisor") << int(roles::Rol::Supervisor) << QList<int>{};
    QTest::newRow("dueño o archivo") << int(roles::Rol::Dueno) << QList<int>{};
}

// Lo que el rol de la sesión no puede queda apagado con la nota de quién puede, también Xml, que
// el árbol vuelve a etiquetar; lo demás sigue como siempre.
void tst_frmListaDDJJ::botonesSegunRol() {
    QFETCH(int, rol);
    QFETCH(QList<int>, apagados);
    Entorno e;
    QVERIFY(e.arrancar());
    e.agregarLote(1);
    // The role is set before the window is built, so the buttons are already prepared with it when
    // they are checked.
    e.sesion().rol = static_cast<roles::Rol>(rol);
    Ventana v(e);
    QCOMPARE(v.lista.estado(), frmListaDDJJ::ConLotes);
    // Acep (4) and Canc (5) are left out because they are hidden with lots listed. Each button is
    // checked both ways: disabled with the note naming calix_supervisor, or enabled without it.
    for (int i : {0, 1, 2, 6, 7, 10, 11, 12, 13}) {
        QAbstractButton* b = v.lista.cmdMant(i);
        QVERIFY(b);
        QCOMPARE(b->isEnabled(), !apagados.contains(i));
        QCOMPARE(b->toolTip().contains(QLatin1String("calix_supervisor")), apagados.contains(i));
    }
}

// Provides main with a QApplication and runs the slots. The class with Q_OBJECT is declared in
// this source and not in a header, so its generated moc code must be included after it or the
// program will not link.
QTEST_MAIN(tst_frmListaDDJJ)
#include "tst_frmListaDDJJ.moc"
