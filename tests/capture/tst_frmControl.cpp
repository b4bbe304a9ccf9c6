/*
 * Drives the parcel entry window through clicks, key presses and queued answers, then checks both
 * what the screen shows and what reached the Parcelas table. In the tests, a Lote built from the
 * given parcels comes before the Ventana, because the window reads its listing on opening; rows
 * changed by SQL beforehand appear as stored data, while those changed afterwards play the part of
 * another program. Control then goes from browsing to editing and back by saving or cancelling,
 * and l.valor reads the table directly to confirm the outcome. Messages and question boxes are
 * recorded, so tests can compare their exact text and number.
 */
#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QtTest>
#include <algorithm>

#include "VentanaCarga.h"
#include "capture/ListadoParcelas.h"
#include "capture/frmControl.h"
#include "data/general.h"
#include "parcel/CapturaParcela.h"
#include "services/ModeloVentana.h"
#include "support/Entorno.h"

// La ventana de carga manejada como la usaría una persona: clics, teclas y respuestas.
class tst_frmControl : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Qt Test runs these private slots in declaration order. A slot ending in _data is not a test
    // itself: it fills the table for the slot of the same name, which then runs once per row.
    // Renaming one without the other leaves the test without its rows, and QFETCH then fails.
    void apertura_data();
    void apertura();
    void sinFilasNoHayRegistro_data();
    void sinFilasNoHayRegistro();
    void parcelasBorradasMientrasEstaAbierta();
    void importarEnLoteVacio();
    void ordenPorEncabezado();
    void busqueda_data();
    void busqueda();
    void siguienteNoCargada();
    void teclado();
    void cadenaDeTab_data();
    void cadenaDeTab();
    void letrasDelEstado_data();
    void letrasDelEstado();
    void teclasDeActividadYMedio();
    void modDesdeLaGrilla_data();
    void modDesdeLaGrilla();
    void ventanaAgrandada();
    void mostrarParcela();
    void controlesAlAceptar_data();
    void controlesAlAceptar();
    void aceptarGuardaYVuelve();
    void aceptarFallidoSigueEditando();
    void cancelarMuestraLoGuardado();
    void noUbicada();
    void listasSeAcotan();
    void tipeoDelCodigoPostal();
    void otroPartidoRellenaListas();
    void archivoTomadoAlRecorrer();
    void calleSoloLatin1();
    void localidadConservaElCodigo_data();
    void localidadConservaElCodigo();
    void numeroCeroSeVuelveAAceptar();
    void codigoPostalAjeno();
    // Carga de corrido.
    void abreEnLaPrimeraSinCargar_data();
    void abreEnLaPrimeraSinCargar();
    void aceptarYSeguir_data();
    void aceptarYSeguir();
    void cargaContinuaPorOperador();
    void repetirDomicilio_data();
    void repetirDomicilio();
    void siguienteSinCargarConF3_data();
    void siguienteSinCargarConF3();
    void completarCalle_data();
    void completarCalle();
    void calleOfrecidaAlGuardar_data();
    void calleOfrecidaAlGuardar();
    void letrasEnElNumero();
    void codigoConUnaLocalidad();
};

// The estado column holds the raw number of the window state so that it fits an int column. The
// value 5 is AbiertoVacio: the single sent parcel of the "todas enviadas" row gives that named
// state in sinFilasNoHayRegistro.
void tst_frmControl::apertura_data() {
    QTest::addColumn<QList<Parcela>>("parcelas");
    QTest::addColumn<QString>("fecha");
    QTest::addColumn<int>("filas");
    QTest::addColumn<int>("estado");
    QTest::addColumn<QList<bool>>("visibles");  // Mod, NoUbica, Importar
    QTest::addColumn<bool>("aviso");

    // A lot with no parcels at all is not treated as an error: no notice is expected and Importar
    // is the one button of the three on show. In the next rows the lot does have parcels, so
    // Importar stays hidden even when the listing comes out empty.
    QTest::newRow("lote vacío") << QList<Parcela>{} << QString() << 0 << 5
                                << QList<bool>{false, false, true} << false;
    QTest::newRow("pendientes") << tresPendientes() << QString() << 3 << 1
                                << QList<bool>{true, true, false} << false;
    // The last flag marks the parcel as sent, and without a date the listing leaves sent parcels
    // out. The lot has one parcel but zero rows, which is why this case expects the notice and the
    // plain empty lot does not.
    QTest::newRow("todas enviadas")
        << QList<Parcela>{{1, 55, 10, 1, {}, true, false, true}} << QString() << 0 << 5
        << QList<bool>{true, true, false} << true;
    // With a date the listing turns round: of the two parcels just the sent one is shown, hence
    // one row, and the three buttons are hidden because what was already reported is only
    // consulted.
    QTest::newRow("informadas") << QList<Parcela>{{1, 55, 10, 1, {}, true, false, true},
                                                  {2, 55, 20}}
                                << kFechaArbol << 1 << 1 << QList<bool>{false, false, false}
                                << false;
    // The date matches no parcel, so the result is empty and the notice appears, but Mod and
    // NoUbica stay hidden, unlike in "todas enviadas". The buttons therefore depend on whether a
    // date was given and not just on the row count.
    QTest::newRow("fecha sin parcelas") << QList<Parcela>{{1, 55, 10, 1, {}, true, false, true}}
                                        << QStringLiteral("01/01/2001 00:00:00") << 0 << 5
                                        << QList<bool>{false, false, false} << true;
}

void tst_frmControl::apertura() {
    QFETCH(QList<Parcela>, parcelas);
    QFETCH(QString, fecha);
    Lote l(parcelas);
    Ventana v(l, fecha);
    QFETCH(int, filas);
    QFETCH(int, estado);
    QFETCH(QList<bool>, visibles);
    QFETCH(bool, aviso);
    QCOMPARE(v.f.windowTitle(), QStringLiteral("Detalle de Planillas de Varesta "));
    QCOMPARE(v.f.dbgParcela()->model()->rowCount(), filas);
    QCOMPARE(static_cast<int>(v.f.estado()), estado);
    // The button numbers are not in screen order: 1 is Mod, 0 is NoUbica and 2 is Importar. The
    // list is built in the order of the visibles column, so changing one means changing the other.
    QCOMPARE(QList<bool>({v.visible(1), v.visible(0), v.visible(2)}), visibles);
    QCOMPARE(v.l.e.cajas.textos().contains(QStringLiteral("No Existen Domicilios a Relevar")),
             aviso);
    QVERIFY(v.f.fraBusqueda()->isHidden());
    QCOMPARE(v.f.dbgParcela()->model()->headerData(4, Qt::Horizontal).toString(),
             QStringLiteral("Nomenclatura Catastral"));
    QVERIFY(v.visible(5));  // "Salir" no se ve sólo en el estado 4
}

void tst_frmControl::sinFilasNoHayRegistro_data() {
    QTest::addColumn<int>("boton");
    QTest::newRow("Mod") << 1;
    QTest::newRow("NoUbica") << 0;
}

// Both actions must notice that there is no current row before doing anything else. The empty
// titulosConfirmar shows that NoUbica does not get as far as asking for confirmation, and the
// state stays AbiertoVacio.
void tst_frmControl::sinFilasNoHayRegistro() {
    QFETCH(int, boton);
    Lote l({{1, 55, 10, 1, {}, true, false, true}});
    Ventana v(l);
    v.pulsar(boton);
    QCOMPARE(l.e.mensajes.textos(), QStringList{QStringLiteral("No Hay Registro Activo")});
    QVERIFY(l.e.mensajes.titulosConfirmar.isEmpty());
    QCOMPARE(v.f.estado(), frmControl::AbiertoVacio);
}

void tst_frmControl::parcelasBorradasMientrasEstaAbierta() {
    Lote l(tresPendientes());
    Ventana v(l);
    // Otro programa borra el lote entero con la ventana abierta.
    l.e.sesion().conexionLocal.Ejecutar(QStringLiteral("DELETE FROM Parcelas"));
    // The window still holds the three rows it read on opening, so the third can be selected
    // although the table is now empty. The loss is discovered on acting: Mod answers
    // kParcelaCambiada and stays in Abierto without entering the edition.
    v.f.irAFila(2);
    v.pulsar(1);
    QCOMPARE(l.e.mensajes.textos(), QStringList{captura::kParcelaCambiada});
    QCOMPARE(v.f.estado(), frmControl::Abierto);
    l.e.mensajes.limpiar();
    // NoUbica asks first and writes afterwards, so an affirmative answer has to be queued for the
    // code to reach the failing write. Without it the question counts as a "No" and no error would
    // appear.
    l.e.cajas.respuestas.enqueue(true);
    v.pulsar(0);
    QCOMPARE(l.e.mensajes.textos(QStringLiteral("error")), QStringList{captura::kParcelaCambiada});
    // Sorting reads the listing again, and that is what finally brings the window in line with the
    // table: zero rows, AbiertoVacio and the parcel fields cleared. Until then the old rows remain
    // in the grid.
    v.f.OrdenarColumna(3);
    QCOMPARE(v.f.dbgParcela()->model()->rowCount(), 0);
    QCOMPARE(v.f.estado(), frmControl::AbiertoVacio);
    QCOMPARE(v.campo(QStringLiteral("txtPartida"))->text(), QString());
}

void tst_frmControl::importarEnLoteVacio() {
    Lote l;
    Ventana v(l);
    v.f.OrdenarColumna(3);  // el usuario ordena por partida antes de importar
    // The import is reached through a replaceable function, so the test puts in its place one that
    // just adds three parcels. Capturing l by reference holds because l is declared before v and
    // so outlives it.
    v.f.abrirImportacion = [&l] {
        for (const Parcela& p : tresPendientes()) {
            l.agregar(p);
        }
    };
    v.pulsar(2);
    // Nobody refreshes the window by hand: after the import function returns, it must read the
    // listing again, keep a valid order even though the sort was chosen with zero rows, and swap
    // Importar for Mod and NoUbica.
    QCOMPARE(v.partidas(), QList<int>({10, 20, 30}));
    QVERIFY(!v.visible(2));
    QVERIFY(v.visible(1) && v.visible(0));
    QCOMPARE(v.f.estado(), frmControl::Abierto);
}

void tst_frmControl::ordenPorEncabezado() {
    // The three parcels are chosen so that the orders differ. By sheet it is 10, 30, 20, since 10
    // and 30 share sheet 1; by partida it is 10, 20, 30; and only partida 10 is loaded, which
    // makes its place visible when sorting by that column.
    Lote l({{1, 55, 30, 1, QStringLiteral("c")},
            {1, 55, 10, 1, QStringLiteral("a"), true},
            {2, 55, 20, 1, QStringLiteral("b")}});
    Ventana v(l);
    QCOMPARE(v.partidas(), QList<int>({10, 30, 20}));  // planilla, partido, partida
    QHeaderView* encabezado = v.f.dbgParcela()->horizontalHeader();
    // The click goes to the header's viewport, which is the widget that receives the mouse in a
    // scroll area, and lands 5 pixels inside the section. The position is computed on each click,
    // so it does not depend on fixed column widths.
    auto clic = [encabezado](int columna) {
        QTest::mouseClick(encabezado->viewport(), Qt::LeftButton, {},
                          QPoint(encabezado->sectionViewportPosition(columna) + 5, 5));
    };
    clic(3);
    QCOMPARE(v.partidas(), QList<int>({10, 20, 30}));
    clic(3);
    QCOMPARE(v.partidas(), QList<int>({30, 20, 10}));
    clic(4);
    QCOMPARE(v.partidas(), QList<int>({10, 20, 30}));
    QVERIFY(v.f.ordenActual().startsWith(QLatin1String("par_nomen ASC")));
    // Coming from another column, the first click on Cargado is ascending, so the loaded parcel 10
    // goes last. In a freshly opened window the first sort by that same column is descending, as
    // aceptarGuardaYVuelve relies on. After sorting, the current row is again the first.
    clic(0);  // cargada al final en orden ascendente
    QCOMPARE(v.partidas().last(), 10);
    QCOMPARE(v.f.filaActual(), 0);
}

// The text rows check that what is typed is compared as plain data. A quote must neither break the
// query nor change its meaning, and % must not work as a wildcard: if it did, it would match some
// parcel and the expected 0 would fail.
void tst_frmControl::busqueda_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("partida");  // la parcela encontrada; 0: ninguna
    QTest::newRow("partida") << "txtPdaB"
                             << "20" << 20;
    QTest::newRow("subparcela con comilla") << "txtSubB"
                                            << "O'H" << 30;
    QTest::newRow("texto SQL") << "txtSubB"
                               << "' Or 1" << 0;
    QTest::newRow("porcentaje") << "txtSubB"
                                << "%" << 0;
    QTest::newRow("letra latina") << "txtSubB"
                                  << "Ñ" << 20;
    QTest::newRow("sin parcela") << "txtPdaB"
                                 << "99" << 0;
}

void tst_frmControl::busqueda() {
    QFETCH(QString, control);
    QFETCH(QString, texto);
    QFETCH(int, partida);
    Lote l(tresPendientes());
    // The quote is doubled because it sits inside an SQL literal: the stored value is O'H, the
    // same three characters that the test later types in the panel.
    l.e.sesion().conexionLocal.Ejecutar(
        QStringLiteral("UPDATE Parcelas SET par_SubP='O''H' WHERE par_Pda=30"));
    l.e.sesion().conexionLocal.Ejecutar(
        QStringLiteral("UPDATE Parcelas SET par_SubP='Ñ' WHERE par_Pda=20"));
    Ventana v(l);
    v.pulsar(6);
    QVERIFY(v.f.fraBusqueda()->isVisible());
    QLineEdit* campo = v.campo(control);
    QVERIFY(campo);
    QTest::keyClicks(campo, texto);
    QCOMPARE(campo->text(), texto);
    QTest::keyClick(campo, Qt::Key_Return);
    // The window opens on partida 10, so 10 as the current one means that the failed search moved
    // nothing. A hit closes the panel and goes to the parcel; a miss leaves it open with the text.
    if (partida == 0) {
        QVERIFY(v.f.fraBusqueda()->isVisible());  // queda abierto para corregir
        QCOMPARE(v.partidaActual(), 10);
    } else {
        QVERIFY(v.f.fraBusqueda()->isHidden());
        QCOMPARE(v.partidaActual(), partida);
    }
    // Los números sólo aceptan dígitos.
    QLineEdit* planilla = v.campo(QStringLiteral("txtPlanillaB"));
    planilla->clear();
    QTest::keyClicks(planilla, QStringLiteral("1a2"));
    QCOMPARE(planilla->text(), QStringLiteral("12"));
}

// Partida 20 is the loaded one, so searching for "not loaded" from 10 must give 30 and then 40.
// The third search starts at 40, finds nothing ahead and stays: unlike F3 in
// siguienteSinCargarConF3, this search does not go back to the beginning.
void tst_frmControl::siguienteNoCargada() {
    Lote l({{1, 55, 10}, {2, 55, 20, 1, {}, true}, {3, 55, 30}, {4, 55, 40}});
    Ventana v(l);
    v.pulsar(6);
    QCheckBox* si = v.marca(QStringLiteral("chkCargada"), 0);
    QCheckBox* no = v.marca(QStringLiteral("chkCargada"), 1);
    QTest::mouseClick(si, Qt::LeftButton);
    QTest::mouseClick(no, Qt::LeftButton);
    QVERIFY(!si->isChecked() && no->isChecked());  // un par deja una sola marca
    QList<int> visitadas;
    for (int i = 0; i < 3; ++i) {
        // A successful search hides the panel, so it has to be reopened before the next one. On
        // the first turn it is already open, and pressing the button is left out.
        if (v.f.fraBusqueda()->isHidden()) {
            v.pulsar(6);
        }
        // Enter busca desde cualquier control del panel.
        no->setFocus();
        QTest::keyClick(no, Qt::Key_Return);
        visitadas << v.partidaActual();
    }
    // Desde la actual (la primera) hacia adelante; en la última no hay más y el panel queda.
    QCOMPARE(visitadas, QList<int>({30, 40, 40}));
    QVERIFY(v.f.fraBusqueda()->isVisible());
    QTest::mouseClick(v.f.cmdBusq(1), Qt::LeftButton);
    QVERIFY(v.f.fraBusqueda()->isHidden());
    QVERIFY(no->isChecked());  // cerrar el panel no borra lo escrito
}

void tst_frmControl::teclado() {
    Lote l(tresPendientes());
    Ventana v(l);
    // Shortcuts and focus depend on the window being active, so the test waits for it before
    // sending keys. Otherwise focusWidget could be null or belong to another window.
    QApplication::setActiveWindow(&v.f);
    QVERIFY(QTest::qWaitForWindowActive(&v.f));
    v.f.dbgParcela()->setFocus();
    QTest::keyClick(v.f.dbgParcela(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(v.f.filaActual(), 2);
    QTest::keyClick(v.f.dbgParcela(), Qt::Key_Return);
    QCOMPARE(v.f.estado(), frmControl::Editando);  // Enter en la grilla es "Mod"
    // Escape has one meaning at a time: in the edition it cancels and returns to Editado, and with
    // the search open it just closes the panel. In both cases the window must remain visible,
    // which the isVisible checks confirm.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(v.f.estado(), frmControl::Editado);
    QCOMPARE(v.f.filaActual(), 2);
    // El atajo pulsa el botón como un clic animado: llega un instante después.
    QTest::keyClick(&v.f, Qt::Key_B, Qt::AltModifier);
    QTRY_VERIFY(v.f.fraBusqueda()->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(v.f.fraBusqueda()->isHidden());
    QVERIFY(v.f.isVisible());
    QTest::keyClick(&v.f, Qt::Key_M, Qt::AltModifier);
    QTRY_COMPARE(v.f.estado(), frmControl::Editando);
    // During the edition the grid is disabled and the search button hidden, so the current parcel
    // cannot change under the half-typed data.
    QVERIFY(!v.f.dbgParcela()->isEnabled());
    QVERIFY(!v.f.cmdMant(6)->isVisible());
    v.llenarDomicilio();
    v.estado(1)->setChecked(true);
    QTest::keyClick(v.campo(QStringLiteral("txtCalle")), Qt::Key_Return);
    QCOMPARE(v.f.estado(), frmControl::Editado);
    QCOMPARE(l.valor(30, QStringLiteral("par_Calle")).toString(), QStringLiteral("Mitre"));
    QTest::keyClick(&v.f, Qt::Key_M, Qt::AltModifier);
    QTRY_COMPARE(v.f.estado(), frmControl::Editando);
    QTest::keyClick(v.campo(QStringLiteral("txtCalle")), Qt::Key_Escape);
    QCOMPARE(v.f.estado(), frmControl::Editado);
    QVERIFY(v.f.isVisible());
}

namespace {

// Los controles por los que pasa el foco con n pulsaciones de Tab (o de Mayús+Tab).
QStringList recorrerConTab(int n, bool atras = false) {
    QStringList r{nombreDelFoco()};
    for (int i = 0; i < n; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab,
                        atras ? Qt::ShiftModifier : Qt::NoModifier);
        r << nombreDelFoco();
    }
    return r;
}

}  // namespace

void tst_frmControl::cadenaDeTab_data() {
    QTest::addColumn<QList<bool>>("actividades");  // parcelas editadas en orden; vacía: recorrer
    QTest::addColumn<QStringList>("cadena");       // desde el primer control, hasta volver a él

    // The chain begins and ends with txtCalle: nine names, eight Tab presses. Closing the circle
    // proves that no other control slips in. The group of states and the group of activity count
    // as one stop each, and the %1 is the activity option through which Tab enters.
    const QStringList edicion{QStringLiteral("txtCalle"),     QStringLiteral("txtNro"),
                              QStringLiteral("Cbo_CPostal"),  QStringLiteral("Cbo_Localidad"),
                              QStringLiteral("chkEstado(0)"), QStringLiteral("opActividad(%1)"),
                              QStringLiteral("cmdMant(3)"),   QStringLiteral("cmdMant(4)"),
                              QStringLiteral("txtCalle")};
    // Position 5 is the activity entry. With option 1, for instance, it becomes opActividad(1),
    // the "No". The copy leaves the shared list intact for the following rows.
    auto con = [&edicion](int opcion) {
        QStringList c = edicion;
        c[5] = c[5].arg(opcion);
        return c;
    };
    QTest::newRow("recorriendo: grilla y botones")
        << QList<bool>{} << QStringList{QStringLiteral("dbgParcela"), QStringLiteral("cmdMant(1)"),
                                        QStringLiteral("cmdMant(0)"), QStringLiteral("cmdMant(6)"),
                                        QStringLiteral("cmdMant(5)"), QStringLiteral("dbgParcela")};
    QTest::newRow("parcela nueva: No") << QList<bool>{false} << con(1);
    QTest::newRow("guardada con actividad: Si") << QList<bool>{true} << con(0);
    // These two rows edit two parcels in a row with opposite activity. They catch a Tab entry
    // point left over from the previous parcel, something that editing just one parcel would not
    // show.
    QTest::newRow("nueva tras una con actividad") << QList<bool>{true, false} << con(1);
    QTest::newRow("con actividad tras una nueva") << QList<bool>{false, true} << con(0);
}

void tst_frmControl::cadenaDeTab() {
    QFETCH(QList<bool>, actividades);
    QFETCH(QStringList, cadena);
    Lote l(tresPendientes());
    // Parcel i of the list has partida (i + 1) * 10, so {true, false} stores activity 1 in partida
    // 10 and 0 in partida 20. It has to be done before the window is created, which reads the rows
    // on opening.
    for (int i = 0; i < actividades.size(); ++i) {
        l.e.sesion().conexionLocal.Ejecutar(
            QStringLiteral("UPDATE Parcelas SET par_Actividad=? WHERE par_Pda=?"),
            {actividades[i] ? 1 : 0, (i + 1) * 10});
    }
    Ventana v(l);
    activarVentana(&v.f);
    // One step fewer than names, since recorrerConTab already includes the starting control. The
    // grid chain has six names and is walked in five presses.
    const int pasos = static_cast<int>(cadena.size()) - 1;
    QStringList adelante;
    QStringList atras;
    if (actividades.isEmpty()) {
        v.f.dbgParcela()->setFocus();
        adelante = recorrerConTab(pasos);
        atras = recorrerConTab(pasos, true);
    }
    // Cada parcela se edita y se recorre entera; vale el recorrido de la última.
    for (int i = 0; i < actividades.size(); ++i) {
        v.f.irAFila(i);
        QTest::keyClick(v.f.dbgParcela(), Qt::Key_Return);
        QCOMPARE(v.f.estado(), frmControl::Editando);
        adelante = recorrerConTab(pasos);
        // The forward walk ends on the control where it began, so the backward one can start right
        // there, with nothing to reposition. That is also why the expected list only needs to be
        // reversed for the second comparison.
        atras = recorrerConTab(pasos, true);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(v.f.estado(), frmControl::Editado);
    }
    QCOMPARE(adelante, cadena);
    std::reverse(cadena.begin(), cadena.end());
    QCOMPARE(atras, cadena);
}

void tst_frmControl::letrasDelEstado_data() {
    QTest::addColumn<QList<int>>("teclas");   // con el foco en "Baldío"
    QTest::addColumn<QList<bool>>("tildes");  // Baldío, Edificado, En Construcción
    QTest::addColumn<QString>("foco");

    const QString baldio = QStringLiteral("chkEstado(0)");
    QTest::newRow("B") << QList<int>{Qt::Key_B} << QList<bool>{true, false, false} << baldio;
    QTest::newRow("E") << QList<int>{Qt::Key_E} << QList<bool>{false, true, false} << baldio;
    QTest::newRow("C") << QList<int>{Qt::Key_C} << QList<bool>{false, false, true} << baldio;
    QTest::newRow("E y C") << QList<int>{Qt::Key_E, Qt::Key_C} << QList<bool>{false, true, true}
                           << baldio;
    QTest::newRow("B dos veces destilda")
        << QList<int>{Qt::Key_B, Qt::Key_B} << QList<bool>{false, false, false} << baldio;
    QTest::newRow("otra letra no tilda")
        << QList<int>{Qt::Key_X} << QList<bool>{false, false, false} << baldio;
    QTest::newRow("flechas y espacio")
        << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Space}
        << QList<bool>{false, false, true} << QStringLiteral("chkEstado(2)");
    // The row requires that arrows keep the focus among the three boxes. After one Left and three
    // Rights the focus must be on box 2, where Space ticks it; if an arrow left the group, Space
    // would act on another control and both expectations would fail.
    QTest::newRow("la flecha no sale del grupo")
        << QList<int>{Qt::Key_Left, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Space}
        << QList<bool>{false, false, true} << QStringLiteral("chkEstado(2)");
    // Digits count from one and boxes from zero: 1 ticks Baldío, box 0, and 3 ticks En
    // Construcción, box 2.
    QTest::newRow("dígitos") << QList<int>{Qt::Key_1, Qt::Key_3} << QList<bool>{true, false, true}
                             << baldio;
    QTest::newRow("letra de la actividad no tilda")
        << QList<int>{Qt::Key_S, Qt::Key_N} << QList<bool>{false, false, false} << baldio;
    // The letter acts on its box wherever the focus is within the group. Down goes to box 1, B
    // ticks box 0 and the focus stays on box 1: ticking by letter does not drag the focus along.
    QTest::newRow("letra desde otra casilla")
        << QList<int>{Qt::Key_Down, Qt::Key_B} << QList<bool>{true, false, false}
        << QStringLiteral("chkEstado(1)");
}

void tst_frmControl::letrasDelEstado() {
    QFETCH(QList<int>, teclas);
    QFETCH(QList<bool>, tildes);
    QFETCH(QString, foco);
    Lote l(tresPendientes());
    Ventana v(l);
    activarVentana(&v.f);
    v.pulsar(1);
    // Calle, número, código y localidad llevan al estado.
    recorrerConTab(4);
    QCOMPARE(nombreDelFoco(), QStringLiteral("chkEstado(0)"));
    // Each key goes to the widget that has the focus at that moment and not to a fixed box, since
    // the arrows of earlier keys may have moved it.
    for (int t : teclas) {
        QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(t));
    }
    QCOMPARE(
        QList<bool>({v.estado(0)->isChecked(), v.estado(1)->isChecked(), v.estado(2)->isChecked()}),
        tildes);
    QCOMPARE(nombreDelFoco(), foco);
    // Desde cualquier casilla Tab sigue a la actividad.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(nombreDelFoco(), QStringLiteral("opActividad(1)"));
}

void tst_frmControl::teclasDeActividadYMedio() {
    Lote l(tresPendientes());
    Ventana v(l);
    activarVentana(&v.f);
    v.pulsar(1);
    // Fuera del estado las letras se escriben.
    QTest::keyClicks(v.campo(QStringLiteral("txtCalle")), QStringLiteral("Bec"));
    QCOMPARE(v.campo(QStringLiteral("txtCalle"))->text(), QStringLiteral("Bec"));
    // The letters of "Bec" are precisely those that tick states elsewhere, so the text field must
    // take them as text without any of them acting as a shortcut.
    QVERIFY(!v.estado(0)->isChecked() && !v.estado(1)->isChecked());
    // The focus is still on txtCalle, because keyClicks sends keys to a widget without moving the
    // focus. Five Tabs from there pass number, code, locality and state and reach the activity.
    recorrerConTab(5);
    QCOMPARE(nombreDelFoco(), QStringLiteral("opActividad(1)"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S);
    QVERIFY(v.actividad(0)->isChecked());
    QCOMPARE(nombreDelFoco(), QStringLiteral("opActividad(0)"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N);
    QVERIFY(v.actividad(1)->isChecked());
    // Las flechas pasan de una opción a la otra, y Tab vuelve por la marcada.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    QVERIFY(v.actividad(0)->isChecked());
    // Going out with Shift+Tab and back with Tab checks that the group is entered through the
    // option now chosen, 0, and not through the 1 it was entered by before.
    recorrerConTab(1, true);
    recorrerConTab(1);
    QCOMPARE(nombreDelFoco(), QStringLiteral("opActividad(0)"));
    // "y 1/2" no es parada de Tab: tiene su atajo, y de ahí Tab sigue al código postal.
    v.campo(QStringLiteral("txtNro"))->setFocus();
    auto* medio = v.f.findChild<QCheckBox*>(QStringLiteral("chkMedio"));
    QTest::keyClick(&v.f, Qt::Key_Y, Qt::AltModifier);
    QTRY_VERIFY(medio->isChecked());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(nombreDelFoco(), QStringLiteral("Cbo_CPostal"));
    // Lo que se eligió con el teclado se guarda.
    v.llenarDomicilio();
    v.estado(1)->setChecked(true);
    v.pulsar(3);
    QCOMPARE(v.f.estado(), frmControl::Editado);
    // The option number and the stored value run opposite ways: option 0 is "Si" and is saved as
    // par_Actividad 1. The half mark ticked by shortcut is saved as par_Medio 1.
    QCOMPARE(l.valor(10, QStringLiteral("par_Medio")).toInt(), 1);
    QCOMPARE(l.valor(10, QStringLiteral("par_Actividad")).toInt(), 1);
}

void tst_frmControl::modDesdeLaGrilla_data() {
    QTest::addColumn<QString>("fecha");
    QTest::addColumn<bool>("dobleClic");
    QTest::addColumn<bool>("panel");  // con la búsqueda abierta
    QTest::addColumn<bool>("edita");

    QTest::newRow("Enter en pendientes") << QString() << false << false << true;
    QTest::newRow("doble clic en pendientes") << QString() << true << false << true;
    QTest::newRow("Enter con la búsqueda abierta") << QString() << false << true << true;
    QTest::newRow("Enter en informadas") << kFechaArbol << false << false << false;
    QTest::newRow("doble clic en informadas") << kFechaArbol << true << false << false;
}

void tst_frmControl::modDesdeLaGrilla() {
    QFETCH(QString, fecha);
    QFETCH(bool, dobleClic);
    QFETCH(bool, panel);
    QFETCH(bool, edita);
    // Partidas 10 and 20 are sent, 30 and 40 are not. Without a date the grid shows 30 and 40;
    // with kFechaArbol, the sent ones. There are two rows either way, so row 1 exists for the
    // double click in all the cases.
    Lote l({{1, 55, 10, 1, {}, true, false, true},
            {2, 55, 20, 1, {}, true, false, true},
            {3, 55, 30},
            {4, 55, 40}});
    Ventana v(l, fecha);
    activarVentana(&v.f);
    QTableView* grilla = v.f.dbgParcela();
    if (panel) {
        v.pulsar(6);
    }
    grilla->setFocus();
    if (dobleClic) {
        const QRect fila = grilla->visualRect(grilla->model()->index(1, 2));
        // El doble clic de una persona: el primer clic elige la fila.
        QTest::mouseClick(grilla->viewport(), Qt::LeftButton, {}, fila.center());
        QTest::mouseDClick(grilla->viewport(), Qt::LeftButton, {}, fila.center());
    } else {
        QTest::keyClick(grilla, Qt::Key_Return);
    }
    QCOMPARE(v.f.estado() == frmControl::Editando, edita);
    // Enter acts on the row that was current on opening, row 0, and the double click on row 1,
    // which it also selects. For sent parcels the selection still moves, but there is no edition
    // and no message.
    QCOMPARE(v.f.filaActual(), dobleClic ? 1 : 0);
    QVERIFY(l.e.mensajes.mostrados.isEmpty());
    // Going into the edition closes the search panel if it was open. When there is no edition this
    // condition requires nothing of the panel.
    QVERIFY(v.f.fraBusqueda()->isHidden() || !edita);
    if (edita) {
        QCOMPARE(nombreDelFoco(), QStringLiteral("txtCalle"));
        // Enter ahora acepta, como antes.
        v.llenarDomicilio(QStringLiteral("Lavalle"));
        v.estado(1)->setChecked(true);
        QTest::keyClick(v.campo(QStringLiteral("txtCalle")), Qt::Key_Return);
        QCOMPARE(v.f.estado(), frmControl::Editado);
        // Row 1 of the pending listing is partida 40 and row 0 is 30. Reading the table by partida
        // confirms that what was saved is the parcel that was clicked and not its neighbour.
        const int partida = dobleClic ? 40 : 30;
        QCOMPARE(l.valor(partida, QStringLiteral("par_Calle")).toString(),
                 QStringLiteral("Lavalle"));
    }
}

void tst_frmControl::ventanaAgrandada() {
    Lote l(tresPendientes());
    Ventana v(l);
    QVERIFY(v.f.windowFlags() & Qt::WindowMaximizeButtonHint);
    QVERIFY(v.f.minimumSize() != v.f.maximumSize());
    QTableView* grilla = v.f.dbgParcela();
    auto* info = v.f.findChild<QWidget*>(QStringLiteral("fraInfo"));
    // The heights are noted before enlarging so that they can be compared later: only the grid may
    // take the extra height. If a frame also stretched, the equality checks after resizing would
    // fail.
    const int altoInfo = info->height();
    const int altoDatos = v.f.fraDatos()->height();
    // Whole rows that fit, by integer division of the viewport height by the row height. A
    // viewport of 250 with rows of 24, for example, gives 10. It measures the space available, not
    // how many parcels there are.
    auto filasVisibles = [grilla] {
        return grilla->viewport()->height() / grilla->verticalHeader()->defaultSectionSize();
    };
    QVERIFY2(filasVisibles() >= 10, qPrintable(QString::number(filasVisibles())));
    v.pulsar(6);  // con el panel de búsqueda abierto

    // Maximizada en 1280x1024, descontados el título y una barra del escritorio.
    const QSize maxima(1280, 1024 - 70);
    v.f.resize(maxima);
    // The new size may not be applied at once, so the test waits for it before measuring. The
    // checks after it would otherwise read the old layout.
    QTRY_COMPARE(v.f.size(), maxima);
    QVERIFY2(filasVisibles() >= 25, qPrintable(QString::number(filasVisibles())));
    // Crece la grilla; los marcos de la parcela no, y el panel sigue debajo de la grilla.
    QCOMPARE(info->height(), altoInfo);
    QCOMPARE(v.f.fraDatos()->height(), altoDatos);
    // QRect::bottom() is the last row of pixels inside the rectangle, that is, y + height - 1.
    // Adding 4 therefore leaves 3 free pixels between grid and panel.
    QCOMPARE(v.f.fraBusqueda()->y(), grilla->geometry().bottom() + 4);
    // La nomenclatura toma el ancho que sobra.
    QVERIFY(grilla->columnWidth(4) > grilla->columnWidth(5) * 4);

    // La identidad se lee con la letra normal y no se edita.
    QLineEdit* partida = v.campo(QStringLiteral("txtPartida"));
    QCOMPARE(partida->text(), QStringLiteral("10"));
    // The field is enabled but read-only and takes no focus. Disabling it would also prevent
    // typing, but it would be painted with the disabled text colour, and the comparison with the
    // application's normal colour asks for the opposite.
    QVERIFY(partida->isEnabled());
    QVERIFY(partida->isReadOnly());
    QCOMPARE(partida->focusPolicy(), Qt::NoFocus);
    QCOMPARE(partida->palette().color(QPalette::Active, QPalette::Text),
             QApplication::palette().color(QPalette::Active, QPalette::Text));
    QTest::keyClicks(partida, QStringLiteral("99"));
    QCOMPARE(partida->text(), QStringLiteral("10"));
}

void tst_frmControl::mostrarParcela() {
    Lote l(tresPendientes());
    CBaseDatos& sistema = l.e.sesion().conexionSistema;
    // Code and locality are taken from the same link row, so they are a pair that exists for
    // partido 55. Taking each from a different query could give a combination that the lists do
    // not contain.
    const auto enlace = sistema.AbrirConsulta(
        QStringLiteral("SELECT id_cpostal, id_localidad FROM CPostal_lnk_pdos WHERE id_partido=55 "
                       "ORDER BY id_cpostal LIMIT 1"),
        CBaseDatos::Instantanea);
    const qint32 codigo = enlace->Valor(QStringLiteral("id_cpostal")).toInt();
    const qint32 localidad = enlace->Valor(QStringLiteral("id_localidad")).toInt();
    l.e.sesion().conexionLocal.Ejecutar(
        QStringLiteral("UPDATE Parcelas SET par_Calle='Belgrano', par_Nro=0, par_Actividad=1, "
                       "par_CodPo=?, par_CodLoc=? WHERE par_Pda=10"),
        {codigo, localidad});
    l.e.sesion().conexionLocal.Ejecutar(
        QStringLiteral("UPDATE Parcelas SET par_CodPo=0, par_NoUbicada=1 WHERE par_Pda=20"));
    Ventana v(l);
    QCOMPARE(v.campo(QStringLiteral("txtCalle"))->text(), QStringLiteral("Belgrano"));
    QCOMPARE(v.campo(QStringLiteral("txtNro"))->text(), QString());  // un 0 se ve vacío
    QCOMPARE(v.campo(QStringLiteral("txtCircunscripcion"))->text(), QString());
    QCOMPARE(v.campo(QStringLiteral("txtSeccion"))->text(), QStringLiteral("B"));
    QCOMPARE(v.campo(QStringLiteral("txtPartida"))->text(), QStringLiteral("10"));
    QCOMPARE(v.campo(QStringLiteral("txtNomPartido"))->text(),
             captura::NombrePartido(l.e.sesion(), 55));
    QVERIFY(!v.campo(QStringLiteral("txtNomPartido"))->text().isEmpty());
    QVERIFY(v.actividad(0)->isChecked());
    QCOMPARE(v.f.cboCPostal()->currentData().toInt(), codigo);
    QCOMPARE(v.f.cboLocalidad()->currentData().toInt(), localidad);
    QVERIFY(v.f.fraDatos()->isVisible());
    // While browsing, the address is visible but cannot be written to. The condition accepts
    // either way of achieving it, by disabling the whole frame or the field.
    QVERIFY(!v.f.fraDatos()->isEnabled() || !v.campo(QStringLiteral("txtCalle"))->isEnabled());

    // Partida 20 is marked as not located: its address frame gives way to the label. The lists are
    // checked as well, so that nothing of the previous parcel's code or locality remains chosen
    // underneath.
    v.f.irAFila(1);
    QVERIFY(v.f.fraDatos()->isHidden());
    QVERIFY(v.f.lblNoUbicada()->isVisible());
    QCOMPARE(v.f.cboCPostal()->currentText(), QString());  // código 0 en blanco
    QVERIFY(v.actividad(1)->isChecked());
    QCOMPARE(v.f.cboLocalidad()->currentIndex(), -1);
}

void tst_frmControl::controlesAlAceptar_data() {
    QTest::addColumn<QList<bool>>("estados");  // Baldío, Edificado, En Construcción
    QTest::addColumn<bool>("actividad");
    QTest::addColumn<QString>("mensaje");
    const QString baldiaActividad =
        QStringLiteral("Una Parcela Baldía No puede tener Actividad Comercial");
    QTest::newRow("sin estado") << QList<bool>{false, false, false} << false
                                << "Debe Marcar el Estado de la Parcela";
    QTest::newRow("baldía con actividad")
        << QList<bool>{true, false, false} << true << baldiaActividad;
    // This row breaks two rules at once and expects one message, so it fixes the order of the
    // checks: activity is looked at before construction. Swapping them in the window would change
    // which message the operator sees.
    QTest::newRow("baldía edificada con actividad: primero la actividad")
        << QList<bool>{true, true, false} << true << baldiaActividad;
    QTest::newRow("baldía en construcción")
        << QList<bool>{true, false, true} << false
        << "Una Parcela Baldía No puede estar Construída o en Construcción a la vez";
    // The two valid rows mark the limits of the rules: vacant land alone is accepted, and built
    // and under construction may go together, even with activity, as long as Baldío is not ticked.
    QTest::newRow("baldía sola") << QList<bool>{true, false, false} << false << QString();
    QTest::newRow("edificada y en construcción con actividad")
        << QList<bool>{false, true, true} << true << QString();
}

void tst_frmControl::controlesAlAceptar() {
    QFETCH(QList<bool>, estados);
    QFETCH(bool, actividad);
    QFETCH(QString, mensaje);
    Lote l(tresPendientes());
    Ventana v(l);
    v.pulsar(1);
    v.llenarDomicilio();
    for (int i = 0; i < 3; ++i) {
        v.estado(i)->setChecked(estados[i]);
    }
    v.actividad(actividad ? 0 : 1)->setChecked(true);
    v.pulsar(3);
    // An accepted parcel is saved, marked as loaded and leaves the edition without messages. A
    // rejected one gives exactly one error, stays in the edition with the typed street intact, and
    // par_Cargado is still 0, so nothing was written halfway.
    if (mensaje.isEmpty()) {
        QVERIFY(l.e.mensajes.textos().isEmpty());
        QCOMPARE(v.f.estado(), frmControl::Editado);
        QCOMPARE(l.valor(10, QStringLiteral("par_Cargado")).toInt(), 1);
    } else {
        QCOMPARE(l.e.mensajes.textos(QStringLiteral("error")), QStringList{mensaje});
        QCOMPARE(v.f.estado(), frmControl::Editando);
        QCOMPARE(v.campo(QStringLiteral("txtCalle"))->text(), QStringLiteral("Mitre"));
        QCOMPARE(l.valor(10, QStringLiteral("par_Cargado")).toInt(), 0);
    }
}

void tst_frmControl::aceptarGuardaYVuelve() {
    Lote l({{1, 55, 10}, {2, 55, 20}, {3, 55, 30}, {4, 55, 40}});
    Ventana v(l);
    // The tester listens to the model's signals from here on and turns any inconsistency, such as
    // a move announced badly, into a test failure. It has to exist before sorting and saving,
    // since those are the changes it must watch.
    QAbstractItemModelTester revisor(v.f.dbgParcela()->model(),
                                     QAbstractItemModelTester::FailureReportingMode::QtTest);
    v.f.OrdenarColumna(0);  // por Cargado, primero descendente: la guardada pasa adelante
    // No parcel is loaded yet, so sorting by that column leaves 10, 20, 30, 40 and row 1 is
    // partida 20. Saving makes it the only loaded one and it jumps to row 0, pushing 10 down to
    // row 1.
    v.f.irAFila(1);
    QCOMPARE(v.partidaActual(), 20);
    v.pulsar(1);
    v.llenarDomicilio(QStringLiteral("San Martín"));
    v.estado(1)->setChecked(true);
    v.pulsar(3);
    QCOMPARE(v.f.estado(), frmControl::Editado);
    QCOMPARE(v.partidaActual(), 20);
    QCOMPARE(v.f.filaActual(), 0);
    QCOMPARE(v.enGrilla(0, 0).toString(), QStringLiteral("Si"));
    QCOMPARE(v.campo(QStringLiteral("txtNro"))->text(), QStringLiteral("12"));
    QCOMPARE(l.valor(20, QStringLiteral("par_Calle")).toString(), QStringLiteral("San Martín"));
    QCOMPARE(l.valor(20, QStringLiteral("par_Nro")).toInt(), 12);
    // La vista se enteró del movimiento: su fila actual es la de la parcela guardada.
    QCOMPARE(v.f.dbgParcela()->currentIndex().row(), 0);
    QCOMPARE(v.f.dbgParcela()->model()->rowCount(), 4);
    QCOMPARE(v.enGrilla(1, 3).toInt(), 10);
    // El mismo orden que daría leer otra vez el listado.
    const QList<int> antes = v.partidas();
    v.f.OrdenarColumna(6);
    QCOMPARE(v.partidas(), antes);
}

void tst_frmControl::aceptarFallidoSigueEditando() {
    Lote l(tresPendientes());
    Ventana v(l);
    v.pulsar(1);
    v.llenarDomicilio(QStringLiteral("Rivadavia"));
    // The form is complete and valid at this point, so the only reason left for the save to fail
    // is the change made from outside just below.
    v.estado(1)->setChecked(true);
    // Otro programa cambia la parcela mientras se edita.
    l.e.sesion().conexionLocal.Ejecutar(
        QStringLiteral("UPDATE Parcelas SET par_Calle='Otra' WHERE par_Pda=10"));
    v.pulsar(3);
    QCOMPARE(l.e.mensajes.textos(QStringLiteral("error")), QStringList{captura::kParcelaCambiada});
    // The save must not overwrite what the other program wrote: the table keeps "Otra" and the
    // parcel stays unloaded. On screen "Rivadavia" remains in the edition, so the operator loses
    // nothing typed.
    QCOMPARE(v.f.estado(), frmControl::Editando);
    QCOMPARE(v.campo(QStringLiteral("txtCalle"))->text(), QStringLiteral("Rivadavia"));
    QCOMPARE(l.valor(10, QStringLiteral("par_Calle")).toString(), QStringLiteral("Otra"));
    QCOMPARE(l.valor(10, QStringLiteral("par_Cargado")).toInt(), 0);
}

void tst_frmControl::cancelarMuestraLoGuardado() {
    Lote l(tresPendientes());
    l.e.sesion().conexionLocal.Ejecutar(
        QStringLiteral("UPDATE Parcelas SET par_Calle='Sarmiento' WHERE par_Pda=10"));
    Ventana v(l);
    v.pulsar(1);
    // Text and state are both changed because cancelling has to bring back each kind of control
    // from the stored row, not just the text fields. The street stored before opening,
    // "Sarmiento", tells a restored value from a merely emptied one.
    v.campo(QStringLiteral("txtCalle"))->setText(QStringLiteral("Cambiada"));
    v.estado(2)->setChecked(true);
    v.pulsar(4);
    QCOMPARE(v.f.estado(), frmControl::Editado);
    QCOMPARE(v.campo(QStringLiteral("txtCalle"))->text(), QStringLiteral("Sarmiento"));
    QVERIFY(!v.estado(2)->isChecked());
    QCOMPARE(v.partidaActual(), 10);
    QCOMPARE(l.valor(10, QStringLiteral("par_Cargado")).toInt(), 0);
}

void tst_frmControl::noUbicada() {
    Lote l(tresPendientes());
    l.e.sesion().conexionLocal.Ejecutar(
        QStringLiteral("UPDATE Parcelas SET par_Calle='Alsina' WHERE par_Pda=10"));
    Ventana v(l);
    v.pulsar(0);  // sin respuesta: "No"
    // With no answer queued the box counts as refused. Exactly one question was asked, no message
    // followed, and the row in the table is untouched.
    QCOMPARE(l.e.cajas.mostradas.size(), 1);
    QCOMPARE(l.e.cajas.mostradas[0].texto,
             QStringLiteral("Confirma Marcar la Parcela Como NO UBICADA"));
    QCOMPARE(l.e.cajas.mostradas[0].titulo, QStringLiteral("Atención !!!"));
    QVERIFY(l.e.mensajes.mostrados.isEmpty());
    QCOMPARE(l.valor(10, QStringLiteral("par_NoUbicada")).toInt(), 0);

    l.e.cajas.respuestas.enqueue(true);
    v.pulsar(0);
    // Marking a parcel as not located also marks it as loaded, so it stops counting as pending.
    // The street already stored is kept, though hidden, and the same parcel remains the current
    // one.
    QCOMPARE(l.valor(10, QStringLiteral("par_NoUbicada")).toInt(), 1);
    QCOMPARE(l.valor(10, QStringLiteral("par_Cargado")).toInt(), 1);
    QCOMPARE(l.valor(10, QStringLiteral("par_Calle")).toString(), QStringLiteral("Alsina"));
    QCOMPARE(v.partidaActual(), 10);
    QVERIFY(v.f.fraDatos()->isHidden());
    QCOMPARE(v.enGrilla(v.f.filaActual(), 5).toString(), QStringLiteral("No"));

    // "Mod" muestra el domicilio; aceptar quita la marca.
    v.pulsar(1);
    QVERIFY(v.f.fraDatos()->isVisible());
    v.llenarDomicilio(QStringLiteral("Alsina"));
    v.estado(1)->setChecked(true);
    v.pulsar(3);
    QCOMPARE(l.valor(10, QStringLiteral("par_NoUbicada")).toInt(), 0);
    QVERIFY(v.f.fraDatos()->isVisible());
}

namespace {

// Un código postal del partido 55 con más de una localidad y una localidad con varios códigos.
struct Enlaces {
    // Finds the data in the system tables instead of writing codes by hand, so the tests follow
    // whatever links are there. The queries depend on one another: the second counts the
    // localities of the code found by the first. HAVING count(*) > 1 guarantees that choosing this
    // code narrows the list without leaving a single candidate.
    explicit Enlaces(CBaseDatos& sistema) {
        auto c = sistema.AbrirConsulta(
            QStringLiteral("SELECT id_cpostal FROM CPostal_lnk_pdos WHERE id_partido=55 GROUP BY "
                           "id_cpostal HAVING count(*) > 1 ORDER BY id_cpostal LIMIT 1"),
            CBaseDatos::Instantanea);
        codigoCompartido = c->Valor(QStringLiteral("id_cpostal")).toInt();
        auto n = sistema.AbrirConsulta(
            QStringLiteral("SELECT count(*) AS n FROM CPostal_lnk_pdos WHERE id_partido=55 AND "
                           "id_cpostal=%1")
                .arg(codigoCompartido),
            CBaseDatos::Instantanea);
        localidadesDelCodigo = n->Valor(QStringLiteral("n")).toInt();
        auto t = sistema.AbrirConsulta(
            QStringLiteral("SELECT count(*) AS n FROM CPostal_lnk_pdos WHERE id_partido=55"),
            CBaseDatos::Instantanea);
        todas = t->Valor(QStringLiteral("n")).toInt();
    }
    qint32 codigoCompartido = 0;
    int localidadesDelCodigo = 0;
    // Counts links, not distinct localities. A locality linked to two codes counts twice, and that
    // is also how the window's unrestricted list is measured.
    int todas = 0;
};

}  // namespace

void tst_frmControl::listasSeAcotan() {
    Lote l(tresPendientes());
    Ventana v(l);
    const Enlaces enlaces(l.e.sesion().conexionSistema);
    QVERIFY(enlaces.localidadesDelCodigo > 1);
    QCOMPARE(v.f.cboLocalidad()->count(), enlaces.todas);
    v.pulsar(1);
    // Elegir un código acota las localidades a las suyas, sin elegir ninguna.
    QComboBox* cp = v.f.cboCPostal();
    // setCurrentIndex called from code does not emit activated, which in Qt is reserved for a
    // choice made by the user. The test emits it by hand so that the window reacts as it would to
    // a real choice; without the emit the list would not be narrowed.
    const int i = cp->findData(enlaces.codigoCompartido);
    cp->setCurrentIndex(i);
    emit cp->activated(i);
    QCOMPARE(v.f.cboLocalidad()->count(), enlaces.localidadesDelCodigo);
    QCOMPARE(v.f.cboLocalidad()->currentIndex(), -1);
    QVERIFY(v.f.localidadesAcotadas());
    // Elegir una localidad elige su código y la deja elegida.
    QComboBox* loc = v.f.cboLocalidad();
    // Index 1 exists because the code has more than one locality, checked at the start. The chosen
    // value is noted before the signal because reacting to it may refill the list, and then the
    // same index could point to another locality.
    loc->setCurrentIndex(1);
    const qint32 elegida = loc->currentData().toInt();
    emit loc->activated(1);
    QCOMPARE(loc->currentData().toInt(), elegida);
    QCOMPARE(cp->currentData().toInt(), enlaces.codigoCompartido);  // el elegido, su vínculo
    // Cancelar deja otra vez todas, con la elegida.
    v.pulsar(4);
    QVERIFY(!v.f.localidadesAcotadas());
    QCOMPARE(v.f.cboLocalidad()->count(), enlaces.todas);
    QCOMPARE(loc->toolTip(), QStringLiteral("Para cargar las Localidades debe indicar la Inicial "
                                            "de la Localidad elegida en el campo anterior"));
}

void tst_frmControl::tipeoDelCodigoPostal() {
    Lote l(tresPendientes());
    Ventana v(l);
    const Enlaces enlaces(l.e.sesion().conexionSistema);
    v.pulsar(1);
    QLineEdit* texto = v.f.cboCPostal()->lineEdit();
    // Selecting all and deleting leaves the box truly empty by means of the keyboard, as a person
    // would. An empty code restores the full list and leaves no locality chosen.
    texto->selectAll();
    QTest::keyClick(texto, Qt::Key_Backspace);
    QCOMPARE(v.f.cboLocalidad()->count(), enlaces.todas);
    QCOMPARE(v.f.cboLocalidad()->currentIndex(), -1);
    QTest::keyClicks(texto, QStringLiteral("0"));
    QCOMPARE(texto->text(), QString());  // no empieza con 0
    QTest::keyClicks(texto, QString::number(enlaces.codigoCompartido));
    QCOMPARE(texto->text(), QString::number(enlaces.codigoCompartido));
    // Typing the complete code selects its entry without going through the drop-down list, and
    // narrows the localities just as choosing it does.
    QCOMPARE(v.f.cboCPostal()->currentData().toInt(), enlaces.codigoCompartido);
    QCOMPARE(v.f.cboLocalidad()->count(), enlaces.localidadesDelCodigo);
    // With the last digit gone the text is no longer the chosen code, so the narrowing must
    // disappear with it. Otherwise the list would show localities of a code that is no longer on
    // screen.
    QTest::keyClick(texto, Qt::Key_Backspace);
    QCOMPARE(v.f.cboLocalidad()->count(), enlaces.todas);
    QVERIFY(!v.f.localidadesAcotadas());
    // La lista de localidades pasa a mayúsculas lo que se escribe.
    QTest::keyClick(v.f.cboLocalidad(), Qt::Key_A);
    // Accepts two outcomes because it depends on the data: if no locality begins with A nothing is
    // chosen, and if one is chosen it must begin with a capital A.
    QVERIFY(v.f.cboLocalidad()->currentIndex() < 0 ||
            v.f.cboLocalidad()->currentText().startsWith(QLatin1Char('A')));
}

void tst_frmControl::otroPartidoRellenaListas() {
    Lote l({{1, 55, 10}, {2, 7, 20}});
    Ventana v(l);
    // The count for partido 55 is kept so as to check the return trip. Going to partido 7 refills
    // the lists, and coming back must refill them again instead of leaving those of 7.
    const int de55 = v.f.cboLocalidad()->count();
    v.f.irAFila(1);
    QCOMPARE(v.campo(QStringLiteral("txtPartido"))->text(), QStringLiteral("7"));
    QCOMPARE(v.campo(QStringLiteral("txtNomPartido"))->text(),
             captura::NombrePartido(l.e.sesion(), 7));
    auto n = l.e.sesion().conexionSistema.AbrirConsulta(
        QStringLiteral("SELECT count(*) AS n FROM CPostal_lnk_pdos WHERE id_partido=7"),
        CBaseDatos::Instantanea);
    QCOMPARE(v.f.cboLocalidad()->count(), n->Valor(QStringLiteral("n")).toInt());
    v.f.irAFila(0);
    QCOMPARE(v.f.cboLocalidad()->count(), de55);
}

namespace {

// Otro programa toma Calix.mdb entero (una escritura que ya vuelca sus páginas, un bloqueo
// exclusivo) por más tiempo del que la conexión espera: nadie lee hasta que lo suelta.
struct Candado {
    // Opens a second connection to the same file and takes the exclusive lock; the 0 from Abrir is
    // its success result. If opening fails, QCOMPARE records the failure and leaves the
    // constructor, so BEGIN is not run.
    explicit Candado(const QString& ruta) {
        QCOMPARE(otro.Abrir(ruta, {}, false, false), 0);
        otro.Ejecutar(QStringLiteral("BEGIN EXCLUSIVE"));
    }
    // The rollback runs before the member otro is destroyed, while the connection is still open.
    // The lock thus lasts exactly as long as the block where the object is declared, and nothing
    // is changed in the file.
    ~Candado() { otro.Ejecutar(QStringLiteral("ROLLBACK")); }
    CBaseDatos otro;
};

}  // namespace

void tst_frmControl::archivoTomadoAlRecorrer() {
    // Ctrl+Fin en un lote grande con el archivo tomado: la ventana sigue, avisa una vez, deja en
    // blanco lo que no pudo leer y lo llena cuando el archivo se suelta. Un orden que no se puede
    // leer deja las filas, la flecha y el sentido como estaban.
    Lote l;
    // Generates 600 parcels with one statement. The sheet goes down as the partida goes up: i =
    // 600 gets sheet 1 and i = 1 gets sheet 600. The initial order, by sheet, is then the reverse
    // of the order by partida, and it is easy to tell which of the two is in force.
    l.e.sesion().conexionLocal.Ejecutar(
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
            "INSERT INTO Parcelas (cuit, numero, par_Planilla, par_Pdo, par_Pda, par_ParN, "
            "par_Nomen, par_Circ, par_Secc) SELECT ?, 1, 601 - i, 55, i, 1, 'n' || i, 0, 'B' "
            "FROM n"),
        {l.e.sesion().cuitActual.toLongLong()});
    Ventana v(l);
    QCOMPARE(v.partidaActual(), 600);
    QHeaderView* encabezado = v.f.dbgParcela()->horizontalHeader();
    const int marcada = encabezado->sortIndicatorSection();
    QLineEdit* partida = v.campo(QStringLiteral("txtPartida"));
    {
        // The lock lives only within this block. The last row had not been read on opening, so
        // going to it forces a read that fails: the current row moves to 599 all the same, but its
        // cells are invalid and the fields blank.
        Candado candado(l.e.sesion().RutaLocal());
        v.f.dbgParcela()->setFocus();
        QTest::keyClick(v.f.dbgParcela(), Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(v.f.filaActual(), 599);
        QVERIFY(!v.enGrilla(599, 3).isValid());
        QCOMPARE(partida->text(), QString());
        // Repainting and waiting give the grid the chance to ask again for the rows it lacks. The
        // count must still be one: the failure is reported once and not on each paint.
        v.f.dbgParcela()->viewport()->repaint();
        QTest::qWait(50);
        const QStringList avisos = l.e.mensajes.textos(QStringLiteral("error"));
        QCOMPARE(avisos.size(), 1);
        QVERIFY2(avisos.first().contains(QStringLiteral("el archivo ya está en uso")),
                 qPrintable(avisos.first()));

        QTest::mouseClick(encabezado->viewport(), Qt::LeftButton, {},
                          QPoint(encabezado->sectionViewportPosition(3) + 5, 5));
        // The second error belongs to the header click. Qt moves the sort arrow by itself on a
        // click, so the window has to put it back when the read fails; that is why section,
        // direction, order text and row count are all compared.
        QCOMPARE(l.e.mensajes.textos(QStringLiteral("error")).size(), 2);
        QCOMPARE(encabezado->sortIndicatorSection(), marcada);
        QCOMPARE(encabezado->sortIndicatorOrder(), Qt::AscendingOrder);
        QCOMPARE(v.f.ordenActual(), captura::kOrdenInicial);
        QCOMPARE(v.f.dbgParcela()->model()->rowCount(), 600);
    }
    // With the lock released, the missing rows arrive without anyone asking again, though not at
    // once, hence the polling. Row 599 is partida 1, and the field on the form must be filled as
    // well as the grid.
    QTRY_COMPARE(v.enGrilla(599, 3).toInt(), 1);
    QTRY_COMPARE(partida->text(), QStringLiteral("1"));
    QCOMPARE(v.partidas().mid(0, 2), QList<int>({600, 599}));
    // El clic siguiente ordena como lo habría hecho el que falló: ascendente por partida.
    v.f.OrdenarColumna(3);
    // If the failed click had counted as a first click, this one would give descending and start
    // with 600. Starting with 1 shows that the failure left no trace, and the total of two errors,
    // that nothing else failed.
    QCOMPARE(v.partidas().mid(0, 3), QList<int>({1, 2, 3}));
    QCOMPARE(encabezado->sortIndicatorSection(), 3);
    QCOMPARE(encabezado->sortIndicatorOrder(), Qt::AscendingOrder);
    QCOMPARE(l.e.mensajes.textos(QStringLiteral("error")).size(), 2);
}

void tst_frmControl::calleSoloLatin1() {
    // La calle no toma, escrito ni pegado, lo que no se puede guardar ni enviar.
    Lote l(tresPendientes());
    Ventana v(l);
    v.pulsar(1);
    QLineEdit* calle = v.campo(QStringLiteral("txtCalle"));
    calle->clear();
    // Tecla por tecla, con el texto que da cada una (QTest sólo escribe ASCII).
    for (QChar c : QStringLiteral("Calle €uro")) {
        QKeyEvent tecla(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(calle, &tecla);
    }
    QCOMPARE(calle->text(), QStringLiteral("Calle uro"));
    // Of the inserted text only the space and "Ñandú" survive: the emoji is outside Latin-1, and
    // the tab and U+0001 are control characters. The cursor must end after what was really
    // inserted; if it were placed by the original length, it would not agree with the shortened
    // text.
    calle->insert(QStringLiteral(" 😀\tÑandú\u0001"));  // como lo pegaría el operador
    QCOMPARE(calle->text(), QStringLiteral("Calle uro Ñandú"));
    QCOMPARE(calle->cursorPosition(), calle->text().size());
    v.campo(QStringLiteral("txtNro"))->setText(QStringLiteral("12"));
    QComboBox* loc = v.f.cboLocalidad();
    // Choosing a locality brings its postal code with it, so the address is complete and the save
    // can verify that the accented text comes back from the table unchanged.
    loc->setCurrentIndex(0);
    emit loc->activated(0);
    v.estado(1)->setChecked(true);
    v.pulsar(3);
    QCOMPARE(v.f.estado(), frmControl::Editado);
    QCOMPARE(l.valor(10, QStringLiteral("par_Calle")).toString(),
             QStringLiteral("Calle uro Ñandú"));
}

void tst_frmControl::localidadConservaElCodigo_data() {
    // Partido 7: VILLA DORARÚA (88) está en los códigos 1410 (su primer vínculo) y 1443.
    QTest::addColumn<QString>("codigo");  // lo que se elige o se escribe antes de la localidad
    QTest::addColumn<bool>("escrito");
    QTest::addColumn<qint32>("queda");
    // The rows with 1443 use the second link of the locality, because with 1410 the test would
    // prove nothing: it is also the value that the first link would give. If picking the locality
    // replaced the code, 1410 would appear where 1443 is expected.
    QTest::newRow("elegido de la lista") << "1443" << false << 1443;
    QTest::newRow("escrito") << "1443" << true << 1443;
    QTest::newRow("sin código: el primer vínculo") << "" << true << 1410;
}

void tst_frmControl::localidadConservaElCodigo() {
    QFETCH(QString, codigo);
    QFETCH(bool, escrito);
    QFETCH(qint32, queda);
    Lote l({{1, 7, 10}});
    Ventana v(l);
    v.pulsar(1);
    QComboBox* cp = v.f.cboCPostal();
    QLineEdit* texto = cp->lineEdit();
    // The code is first emptied so that the three rows start alike. What follows either types the
    // digits, which the window handles as text edits, or picks the entry and emits activated, as a
    // choice from the list does.
    texto->selectAll();
    QTest::keyClick(texto, Qt::Key_Backspace);
    if (escrito) {
        QTest::keyClicks(texto, codigo);
    } else {
        const int i = cp->findText(codigo);
        cp->setCurrentIndex(i);
        emit cp->activated(i);
    }
    QComboBox* loc = v.f.cboLocalidad();
    // Searched for after entering the code, since the list may have been narrowed and refilled by
    // then. An index found earlier could point to another locality.
    const int i = loc->findData(88);
    QVERIFY(i >= 0);
    QCOMPARE(loc->itemText(i), QStringLiteral("VILLA DORARÚA"));
    loc->setCurrentIndex(i);
    emit loc->activated(i);
    QCOMPARE(cp->currentData().toInt(), queda);
    QCOMPARE(loc->currentData().toInt(), 88);
    v.campo(QStringLiteral("txtCalle"))->setText(QStringLiteral("Mitre"));
    v.campo(QStringLiteral("txtNro"))->setText(QStringLiteral("5"));
    v.estado(1)->setChecked(true);
    v.pulsar(3);
    QCOMPARE(v.f.estado(), frmControl::Editado);
    // The pair is also checked in the table: the screen could show the right code while the save
    // looked it up again from the locality and stored the first link.
    QCOMPARE(l.valor(10, QStringLiteral("par_CodPo")).toInt(), queda);
    QCOMPARE(l.valor(10, QStringLiteral("par_CodLoc")).toInt(), 88);
}

void tst_frmControl::numeroCeroSeVuelveAAceptar() {
    // El 0 de la importación se ve vacío; el 0 que guardó el operador se ve y la parcela se
    // vuelve a aceptar sin escribirlo otra vez.
    Lote l(tresPendientes());
    Ventana v(l);
    QLineEdit* nro = v.campo(QStringLiteral("txtNro"));
    // Two rows can hold the same stored 0 and look different. In a parcel not yet loaded it means
    // that nobody has entered a number, and it is shown empty; once loaded, it is a number given
    // by the operator and is shown as 0.
    QCOMPARE(nro->text(), QString());
    v.pulsar(1);
    v.llenarDomicilio();
    nro->setText(QStringLiteral("0"));
    v.estado(1)->setChecked(true);
    v.pulsar(3);
    QCOMPARE(v.f.estado(), frmControl::Editado);
    QCOMPARE(l.valor(10, QStringLiteral("par_Nro")).toInt(), 0);
    QCOMPARE(nro->text(), QStringLiteral("0"));
    v.pulsar(1);
    // Accepts at once, without touching any field. If the 0 were shown empty on re-entering, the
    // number would be missing and a message would appear, so the empty message list is the point
    // of this check.
    v.pulsar(3);
    QCOMPARE(l.e.mensajes.textos(), QStringList{});
    QCOMPARE(v.f.estado(), frmControl::Editado);
    QCOMPARE(l.valor(10, QStringLiteral("par_Nro")).toInt(), 0);
    // Partida 20 is still unloaded, so its 0 must be blank again. This shows that the rule is
    // applied to each parcel and is not left switched on by the previous one.
    v.f.irAFila(1);
    QCOMPARE(nro->text(), QString());
}

void tst_frmControl::codigoPostalAjeno() {
    // Un código escrito que no es del partido se nombra como tal, no como un campo vacío.
    Lote l(tresPendientes());
    Ventana v(l);
    v.pulsar(1);
    v.llenarDomicilio();
    v.estado(1)->setChecked(true);
    QComboBox* cp = v.f.cboCPostal();
    // A precondition of the data: if 9999 belonged to partido 55 the test would be checking
    // something else. The address is filled in completely first, so the code is the only thing
    // that can be refused.
    QVERIFY(cp->findText(QStringLiteral("9999")) < 0);
    QLineEdit* texto = cp->lineEdit();
    texto->selectAll();
    QTest::keyClick(texto, Qt::Key_Backspace);
    QTest::keyClicks(texto, QStringLiteral("9999"));
    v.pulsar(3);
    QCOMPARE(l.e.mensajes.textos(),
             QStringList{QStringLiteral("El Código Postal 9999 no pertenece al Partido %1.")
                             .arg(captura::NombrePartido(l.e.sesion(), 55))});
    QCOMPARE(v.f.estado(), frmControl::Editando);
    // The rejected code stays as typed, so it can be corrected, and the parcel is neither saved
    // nor marked as loaded.
    QCOMPARE(texto->text(), QStringLiteral("9999"));
    QCOMPARE(l.valor(10, QStringLiteral("par_Cargado")).toInt(), 0);
}

namespace {

// The two notices belong to different searches. This one follows saving and continuing, which
// looks only ahead, so unloaded parcels may remain further up. The next one follows F3, which goes
// round the whole listing, and so it does say that none are left.
const QString kFinDelListado =
    QStringLiteral("No hay más parcelas sin cargar hasta el final del listado.");
const QString kNingunaSinCargar = QStringLiteral("No quedan parcelas sin cargar en el listado.");

}  // namespace

void tst_frmControl::abreEnLaPrimeraSinCargar_data() {
    QTest::addColumn<QList<Parcela>>("parcelas");
    QTest::addColumn<QString>("fecha");
    QTest::addColumn<int>("fila");
    const Parcela cargada10{1, 55, 10, 1, {}, true};
    const Parcela cargada20{2, 55, 20, 1, {}, true};
    // Inserted out of order on purpose. By sheet the listing is 10, 20, 30, 40, and the first two
    // are loaded, so the window opens on row 2, partida 30. Taking the insertion order would give
    // another row.
    QTest::newRow("tras las cargadas")
        << QList<Parcela>{{4, 55, 40}, cargada20, {3, 55, 30}, cargada10} << QString() << 2;
    QTest::newRow("todas cargadas: la primera")
        << QList<Parcela>{cargada10, cargada20} << QString() << 0;
    // The second parcel is not loaded, yet the expected row is 0: when consulting by date the
    // window does not look for something to load and simply opens at the top.
    QTest::newRow("informadas: la primera")
        << QList<Parcela>{{1, 55, 10, 1, {}, true, false, true},
                          {2, 55, 20, 1, {}, false, false, true}}
        << kFechaArbol << 0;
}

void tst_frmControl::abreEnLaPrimeraSinCargar() {
    QFETCH(QList<Parcela>, parcelas);
    QFETCH(QString, fecha);
    QFETCH(int, fila);
    Lote l(parcelas);
    Ventana v(l, fecha);
    QCOMPARE(v.f.filaActual(), fila);
}

void tst_frmControl::aceptarYSeguir_data() {
    QTest::addColumn<QList<Parcela>>("parcelas");
    QTest::addColumn<int>("ordenPorCargado");  // clics en "Cargado": 1 descendente, 2 ascendente
    QTest::addColumn<int>("fila");             // la que se edita
    QTest::addColumn<int>("siguiente");        // partida abierta después; 0: se queda y avisa
    const Parcela cargada{2, 55, 20, 1, {}, true};
    QTest::newRow("salta las cargadas")
        << QList<Parcela>{{1, 55, 10}, cargada, {3, 55, 30}} << 0 << 0 << 30;
    // Edits row 2, partida 30, while partida 10 is still unloaded at the top. A 0 is expected
    // because the search after saving goes forward and does not wrap round to the beginning.
    QTest::newRow("última parcela")
        << QList<Parcela>{{1, 55, 10}, cargada, {3, 55, 30}} << 0 << 2 << 0;
    QTest::newRow("sólo cargadas después")
        << QList<Parcela>{{1, 55, 10}, cargada, {3, 55, 30, 1, {}, true}} << 0 << 0 << 0;
    QTest::newRow("de otro partido") << QList<Parcela>{{1, 55, 10}, {2, 14, 20}} << 0 << 0 << 20;
    // Por "Cargado" la guardada se va al final y la siguiente queda en su lugar.
    QTest::newRow("orden por Cargado")
        << QList<Parcela>{{1, 55, 10}, cargada, {3, 55, 30}, {4, 55, 40}} << 2 << 0 << 30;
    // Descendente la guardada pasa adelante de las sin cargar.
    QTest::newRow("orden por Cargado descendente")
        << QList<Parcela>{{1, 55, 10}, cargada, {3, 55, 30}, {4, 55, 40}} << 1 << 1 << 30;
}

void tst_frmControl::aceptarYSeguir() {
    QFETCH(QList<Parcela>, parcelas);
    QFETCH(int, ordenPorCargado);
    QFETCH(int, fila);
    QFETCH(int, siguiente);
    Lote l(parcelas);
    Ventana v(l);
    activarVentana(&v.f);
    for (int i = 0; i < ordenPorCargado; ++i) {
        v.f.OrdenarColumna(0);
    }
    editar(v, fila);
    // The partida is noted before saving, since the row may move with the order and the current
    // parcel changes on continuing. From here on the saved parcel is looked up by this number.
    const int editada = v.partidaActual();
    v.llenarDomicilio(QStringLiteral("Alem"));
    // The letter E typed in the number field ticks Edificado instead of being written, so the
    // address is complete without leaving the field. letrasEnElNumero checks that behaviour in
    // detail.
    QTest::keyClick(v.campo(QStringLiteral("txtNro")), Qt::Key_E);
    ctrl(Qt::Key_Return);
    QCOMPARE(l.valor(editada, QStringLiteral("par_Calle")).toString(), QStringLiteral("Alem"));
    // Even with nowhere to go, the save has been done, as checked just above. The window leaves
    // the edition, stays on the same parcel and gives the notice.
    if (siguiente == 0) {
        QCOMPARE(l.e.mensajes.textos(), QStringList{kFinDelListado});
        QCOMPARE(v.f.estado(), frmControl::Editado);
        QCOMPARE(v.partidaActual(), editada);
        return;
    }
    QVERIFY(l.e.mensajes.mostrados.isEmpty());
    QCOMPARE(v.f.estado(), frmControl::Editando);
    QCOMPARE(v.partidaActual(), siguiente);
    QCOMPARE(nombreDelFoco(), QStringLiteral("txtCalle"));
    // The next parcel opens with its own empty street: nothing of "Alem" may carry over from the
    // one just saved.
    QCOMPARE(v.campo(QStringLiteral("txtCalle"))->text(), QString());
    // Las listas son las del partido de la parcela abierta.
    const qint32 partido = v.campo(QStringLiteral("txtPartido"))->text().toInt();
    // The expected figure uses count(DISTINCT) because the list of codes has one entry per code,
    // whereas the list of localities has one per link. In the "de otro partido" row it also proves
    // that the lists were refilled for partido 14.
    QCOMPARE(v.f.cboCPostal()->count(),
             l.e.sesion()
                 .conexionSistema
                 .Escalar(QStringLiteral("SELECT count(DISTINCT id_cpostal) FROM CPostal_lnk_pdos "
                                         "WHERE id_partido=?"),
                          {partido})
                 .toInt());
    // Intro sigue aceptando sin seguir.
    v.llenarDomicilio(QStringLiteral("Mitre"));
    v.estado(0)->setChecked(true);
    QTest::keyClick(v.campo(QStringLiteral("txtCalle")), Qt::Key_Return);
    QCOMPARE(v.f.estado(), frmControl::Editado);
    QCOMPARE(v.partidaActual(), siguiente);
}

void tst_frmControl::cargaContinuaPorOperador() {
    Lote l({{1, 55, 10}, {2, 55, 20}, {3, 55, 30}});
    // The operator is set before the window is created, because the setting for continuous entry
    // is looked up for that person on opening.
    l.e.sesion().operador = QStringLiteral("ana");
    {
        Ventana v(l);
        activarVentana(&v.f);
        QVERIFY(!v.f.chkCargaContinua()->isChecked());
        QTest::keyClick(&v.f, Qt::Key_T, Qt::AltModifier);
        QTRY_VERIFY(v.f.chkCargaContinua()->isChecked());
        // Con la carga continua Acep y Intro también siguen.
        editar(v, 0);
        v.llenarDomicilio();
        v.estado(1)->setChecked(true);
        // In this mode the plain button moves on to 20 and Enter on to 30, without Ctrl. The same
        // button and key end in Editado when the box is not ticked, as the other tests show.
        v.pulsar(3);
        QCOMPARE(v.f.estado(), frmControl::Editando);
        QCOMPARE(v.partidaActual(), 20);
        v.llenarDomicilio();
        v.estado(1)->setChecked(true);
        QTest::keyClick(v.campo(QStringLiteral("txtCalle")), Qt::Key_Return);
        QCOMPARE(v.f.estado(), frmControl::Editando);
        QCOMPARE(v.partidaActual(), 30);
    }
    {
        // A new window, after the first was destroyed at the end of its block, finds the box
        // ticked. The value must then be kept outside the window, and the operator "beto" further
        // down shows that it is not shared between people.
        Ventana v(l);
        QVERIFY(v.f.chkCargaContinua()->isChecked());  // la misma persona la encuentra así
    }
    l.e.sesion().operador = QStringLiteral("beto");
    {
        Ventana v(l);
        QVERIFY(!v.f.chkCargaContinua()->isChecked());
    }
}

void tst_frmControl::repetirDomicilio_data() {
    QTest::addColumn<bool>("guardada");
    QTest::addColumn<qint32>("partido");  // de la parcela donde se repite
    QTest::newRow("nada guardado") << false << 55;
    QTest::newRow("mismo partido") << true << 55;
    QTest::newRow("otro partido") << true << 14;
}

void tst_frmControl::repetirDomicilio() {
    QFETCH(bool, guardada);
    QFETCH(qint32, partido);
    Lote l({{1, 55, 10}, {2, partido, 20}});
    Ventana v(l);
    activarVentana(&v.f);
    qint32 codigo = 0;
    qint32 localidad = 0;
    if (guardada) {
        // Saving with Ctrl+Enter does two things at once: it records the address to be repeated
        // and leaves partida 20 open in the edition. In the other branch nothing has been saved,
        // and partida 20 has to be opened by hand to reach the same point.
        editar(v, 0);
        v.llenarDomicilio(QStringLiteral("O'Higgins Ñandú"));
        v.estado(1)->setChecked(true);
        codigo = v.f.cboCPostal()->currentData().toInt();
        localidad = v.f.cboLocalidad()->currentData().toInt();
        ctrl(Qt::Key_Return);
    } else {
        editar(v, 1);
    }
    QCOMPARE(v.partidaActual(), 20);
    QCOMPARE(v.f.estado(), frmControl::Editando);
    auto* medio = v.f.findChild<QCheckBox*>(QStringLiteral("chkMedio"));
    // Ticked beforehand so that both outcomes can be seen: repeating an address clears it, since
    // the number is about to change, while a repeat with nothing saved must leave the form exactly
    // as it was.
    medio->setChecked(true);
    ctrl(Qt::Key_D);
    QLineEdit* calle = v.campo(QStringLiteral("txtCalle"));
    QLineEdit* numero = v.campo(QStringLiteral("txtNro"));
    if (!guardada) {
        QCOMPARE(l.e.mensajes.textos(QStringLiteral("advertencia")).size(), 1);
        QCOMPARE(calle->text(), QString());
        QVERIFY(medio->isChecked());
        QCOMPARE(nombreDelFoco(), QStringLiteral("txtCalle"));
        return;
    }
    QVERIFY(l.e.mensajes.mostrados.isEmpty());
    QCOMPARE(calle->text(), QStringLiteral("O'Higgins Ñandú"));
    QVERIFY(!medio->isChecked());
    QCOMPARE(nombreDelFoco(), QStringLiteral("txtNro"));
    // The number is copied but left fully selected, so typing replaces it: 77 typed further down
    // gives 77 and is not appended to the old number.
    QCOMPARE(numero->selectedText(), numero->text());
    if (partido == 55) {
        QCOMPARE(v.f.cboCPostal()->currentData().toInt(), codigo);
        QCOMPARE(v.f.cboLocalidad()->currentData().toInt(), localidad);
    } else {
        // El código y la localidad de otro partido no están en sus listas: quedan sin elegir.
        QCOMPARE(v.f.cboCPostal()->findData(codigo), -1);
        QCOMPARE(v.f.cboCPostal()->currentIndex(), -1);
        QCOMPARE(v.f.cboLocalidad()->currentIndex(), -1);
    }
    // Nada se escribe hasta Acep.
    QCOMPARE(l.valor(20, QStringLiteral("par_Calle")).toString(), QString());
    QTest::keyClicks(numero, QStringLiteral("77"));
    // In another partido the code and the locality were left unchosen, so a locality must be
    // picked before saving. Its choice brings the code with it, and index 0 serves because any
    // locality of the list will do.
    if (partido != 55) {
        QComboBox* loc = v.f.cboLocalidad();
        loc->setCurrentIndex(0);
        emit loc->activated(0);
    }
    // The first parcel was saved as Edificado and this one as Baldío. The save goes through with
    // only this mark added, so repeating an address does not carry the state along: the two marks
    // together contradict each other.
    v.estado(0)->setChecked(true);
    QTest::keyClick(numero, Qt::Key_Return);
    QCOMPARE(v.f.estado(), frmControl::Editado);
    QCOMPARE(l.valor(20, QStringLiteral("par_Calle")).toString(),
             QStringLiteral("O'Higgins Ñandú"));
    QCOMPARE(l.valor(20, QStringLiteral("par_Nro")).toInt(), 77);
    QCOMPARE(l.valor(20, QStringLiteral("par_Medio")).toInt(), 0);
}

// F3 looks ahead and then continues from the top. In the first row the window opens on 10, goes to
// 30, wraps back to 10 and returns to 30. When the current parcel is the only unloaded one it
// finds itself again, which is not a failure and gives no notice.
void tst_frmControl::siguienteSinCargarConF3_data() {
    QTest::addColumn<QList<Parcela>>("parcelas");
    QTest::addColumn<QList<int>>("partidas");  // la actual tras cada F3
    QTest::addColumn<int>("avisos");
    const Parcela c20{2, 55, 20, 1, {}, true};
    const Parcela c40{4, 55, 40, 1, {}, true};
    QTest::newRow("salta cargadas y vuelve al principio")
        << QList<Parcela>{{1, 55, 10}, c20, {3, 55, 30}, c40} << QList<int>{30, 10, 30} << 0;
    QTest::newRow("la única sin cargar")
        << QList<Parcela>{c20, {3, 55, 30}, c40} << QList<int>{30, 30} << 0;
    // With nothing to load the window opens on the first row, partida 20, and each press of F3
    // leaves it there and gives its own notice: two presses, two notices.
    QTest::newRow("ninguna sin cargar") << QList<Parcela>{c20, c40} << QList<int>{20, 20} << 2;
}

void tst_frmControl::siguienteSinCargarConF3() {
    QFETCH(QList<Parcela>, parcelas);
    QFETCH(QList<int>, partidas);
    QFETCH(int, avisos);
    Lote l(parcelas);
    Ventana v(l);
    activarVentana(&v.f);
    v.pulsar(6);  // con la búsqueda abierta: F3 la cierra y sigue igual
    QList<int> visitadas;
    for (int i = 0; i < partidas.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
        visitadas << v.partidaActual();
    }
    QCOMPARE(visitadas, partidas);
    QVERIFY(v.f.fraBusqueda()->isHidden());
    // Built with parentheses, the list holds as many copies of the text as there are notices
    // expected; with 0 it is an empty list. A single comparison thus checks both the number and
    // the wording.
    QCOMPARE(l.e.mensajes.textos(), QStringList(avisos, kNingunaSinCargar));
    QCOMPARE(nombreDelFoco(), QStringLiteral("dbgParcela"));
    // En la edición F3 no cambia de parcela.
    editar(v, 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
    QCOMPARE(v.f.filaActual(), 0);
    QCOMPARE(v.f.estado(), frmControl::Editando);
}

void tst_frmControl::completarCalle_data() {
    QTest::addColumn<QString>("escrito");
    QTest::addColumn<QList<int>>("teclas");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("marcado");
    QTest::addColumn<QString>("queda");  // tras Tab
    const QList<int> nada;
    const QList<int> derecha{Qt::Key_Right};
    // What is offered keeps the letters as typed, "sa", and adds the rest selected, "rmiento". The
    // stored spelling, "Sarmiento", only appears when the offer is taken, and that is how the
    // cases tell an offer from a choice.
    QTest::newRow("la más usada, sin tomar") << "sa" << nada << "sarmiento"
                                             << "rmiento"
                                             << "sa";
    QTest::newRow("→ la toma") << "sa" << derecha << "Sarmiento"
                               << ""
                               << "Sarmiento";
    QTest::newRow("Fin la toma") << "sa" << QList<int>{Qt::Key_End} << "Sarmiento"
                                 << ""
                                 << "Sarmiento";
    // Tab discards the offer here: "Calle 12" is a complete street in its own right, and accepting
    // "Calle 120" by merely moving on would save an address that nobody typed.
    QTest::newRow("Calle 12 no es Calle 120") << "Calle 12" << nada << "Calle 120"
                                              << "0"
                                              << "Calle 12";
    QTest::newRow("seguir escribiendo reemplaza lo ofrecido")
        << "Calle 12" << QList<int>{Qt::Key_5} << "Calle 125"
        << ""
        << "Calle 125";
    QTest::newRow("Inicio deja lo escrito") << "Calle 12" << QList<int>{Qt::Key_Home} << "Calle 12"
                                            << ""
                                            << "Calle 12";
    QTest::newRow("sigue escribiendo")
        << "san" << nada << QStringLiteral("san Martín") << QStringLiteral(" Martín") << "san";
    QTest::newRow("acento escrito, tomada como está cargada")
        << QStringLiteral("SÁN") << derecha << QStringLiteral("San Martín") << ""
        << QStringLiteral("San Martín");
    // For "sa" the candidates are Sarmiento, used twice, then San Martín and SARMIENTO, used once
    // each. Down moves from the first to the second and takes it at once, so nothing is left
    // selected.
    QTest::newRow("flecha abajo: elige la siguiente")
        << "sa" << QList<int>{Qt::Key_Down} << QStringLiteral("San Martín") << ""
        << QStringLiteral("San Martín");
    // Three candidates and three presses: San Martín, SARMIENTO and back to Sarmiento. The next
    // row goes the other way, and a single Up from the first reaches the last, SARMIENTO.
    QTest::newRow("flechas dan la vuelta")
        << "sa" << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down} << "Sarmiento"
        << ""
        << "Sarmiento";
    QTest::newRow("flecha arriba: la última") << "sa" << QList<int>{Qt::Key_Up} << "SARMIENTO"
                                              << ""
                                              << "SARMIENTO";
    QTest::newRow("apóstrofo") << "o'" << derecha << "O'Higgins"
                               << ""
                               << "O'Higgins";
    QTest::newRow("una letra no completa") << "s" << nada << "s"
                                           << ""
                                           << "s";
    // The offered part is selected text, so Backspace removes just that and leaves the two letters
    // typed. It must not be offered again at once, or deleting would seem to do nothing.
    QTest::newRow("borrar quita lo ofrecido") << "sa" << QList<int>{Qt::Key_Backspace} << "sa"
                                              << ""
                                              << "sa";
    QTest::newRow("Supr quita lo ofrecido") << "sa" << QList<int>{Qt::Key_Delete} << "sa"
                                            << ""
                                            << "sa";
    // Once taken, the street is ordinary text: Backspace removes one letter, and "Sarmient",
    // though it is the beginning of a known street, is not completed again after a deletion.
    QTest::newRow("borrar lo tomado")
        << "sa" << QList<int>{Qt::Key_End, Qt::Key_Backspace} << "Sarmient"
        << ""
        << "Sarmient";
    QTest::newRow("sin calle parecida") << "xy" << nada << "xy"
                                        << ""
                                        << "xy";
    // "Belgrano" is stored, but in a parcel of partido 14, and the parcel being edited belongs to
    // 55. Only streets of the same partido are offered.
    QTest::newRow("de otro partido no") << "bel" << nada << "bel"
                                        << ""
                                        << "bel";
}

namespace {

// Calles cargadas en el partido 55 (y Belgrano en el 14) y las parcelas 20 y 21, sin cargar.
QList<Parcela> conCallesCargadas() {
    return {{1, 55, 10, 1, {}, true},
            {1, 55, 11, 1, {}, true},
            {1, 55, 12, 1, {}, true},
            {1, 55, 13, 1, {}, true},
            {1, 55, 14, 1, {}, true},
            {1, 14, 15, 1, {}, true},
            {1, 55, 16, 1, {}, true},
            {2, 55, 20},
            {2, 55, 21}};
}

void ponerCalles(Lote& l) {
    // Sarmiento se cargó dos veces, SARMIENTO y San Martín una: a igual uso, por la clave.
    const QStringList calles{QStringLiteral("Sarmiento"), QStringLiteral("Sarmiento"),
                             QStringLiteral("SARMIENTO"), QStringLiteral("San Martín"),
                             QStringLiteral("O'Higgins"), QStringLiteral("Belgrano"),
                             QStringLiteral("Calle 120")};
    // Street i goes to partida 10 + i: index 5, Belgrano, lands on partida 15. Adding a street in
    // the middle of the list would shift the rest to other parcels and could change their partido.
    for (int i = 0; i < calles.size(); ++i) {
        l.e.sesion().conexionLocal.Ejecutar(
            QStringLiteral("UPDATE Parcelas SET par_Calle=? WHERE par_Pda=?"), {calles[i], 10 + i});
    }
}

}  // namespace

void tst_frmControl::completarCalle() {
    QFETCH(QString, escrito);
    QFETCH(QList<int>, teclas);
    QFETCH(QString, texto);
    QFETCH(QString, marcado);
    QFETCH(QString, queda);
    Lote l(conCallesCargadas());
    ponerCalles(l);
    Ventana v(l);
    activarVentana(&v.f);
    QCOMPARE(v.partidaActual(), 20);
    // The row is taken from the window and not written as a number, because seven loaded parcels
    // come first and their count may change. The check just above confirms that it is partida 20.
    editar(v, v.f.filaActual());
    QLineEdit* calle = v.campo(QStringLiteral("txtCalle"));
    escribir(calle, escrito);
    for (int t : teclas) {
        QTest::keyClick(calle, static_cast<Qt::Key>(t));
    }
    QCOMPARE(calle->text(), texto);
    QCOMPARE(calle->selectedText(), marcado);
    // Tab pasa al número con lo escrito o lo tomado, nunca con lo ofrecido.
    QTest::keyClick(calle, Qt::Key_Tab);
    QCOMPARE(nombreDelFoco(), QStringLiteral("txtNro"));
    QCOMPARE(calle->text(), queda);
}

void tst_frmControl::calleOfrecidaAlGuardar_data() {
    QTest::addColumn<int>("forma");  // 0: Intro, 1: Ctrl+Intro, 2: clic en Acep, 3: Alt+A
    QTest::newRow("Intro") << 0;
    QTest::newRow("Ctrl+Intro") << 1;
    QTest::newRow("clic en Acep") << 2;
    QTest::newRow("Alt+A") << 3;
}

void tst_frmControl::calleOfrecidaAlGuardar() {
    QFETCH(int, forma);
    Lote l(conCallesCargadas());
    ponerCalles(l);
    Ventana v(l);
    activarVentana(&v.f);
    editar(v, v.f.filaActual());
    QCOMPARE(v.partidaActual(), 20);
    // Fills in the rest of the address but leaves the street empty, so that the only street is the
    // one typed afterwards, with its offer still pending when saving.
    v.llenarDomicilio(QString());
    v.estado(1)->setChecked(true);
    QLineEdit* calle = v.campo(QStringLiteral("txtCalle"));
    calle->setFocus();
    escribir(calle, QStringLiteral("Calle 12"));
    QCOMPARE(calle->text(), QStringLiteral("Calle 120"));
    // The four ways reach the save by different routes: a key in the field, a shortcut, a click
    // and an Alt shortcut. In each of them the offered "0" is still selected, and it must be
    // removed before the field is read.
    switch (forma) {
        case 0:
            QTest::keyClick(calle, Qt::Key_Return);
            break;
        case 1:
            ctrl(Qt::Key_Return);
            break;
        case 2:
            v.pulsar(3);
            break;
        default:
            QTest::keyClick(calle, Qt::Key_A, Qt::AltModifier);
            break;
    }
    // Polled because the Alt shortcut presses the button as an animated click, which takes effect
    // a moment later. The check without messages comes afterwards, when the save has already been
    // done.
    QTRY_COMPARE(l.valor(20, QStringLiteral("par_Calle")).toString(), QStringLiteral("Calle 12"));
    QVERIFY2(l.e.mensajes.mostrados.isEmpty(), qPrintable(l.e.mensajes.textos().join(' ')));
    // Ctrl+D repite lo guardado, no lo que se había ofrecido.
    if (forma != 1) {
        editar(v, v.f.filaActual() + 1);
    }
    QCOMPARE(v.partidaActual(), 21);
    ctrl(Qt::Key_D);
    QCOMPARE(calle->text(), QStringLiteral("Calle 12"));
}

void tst_frmControl::letrasEnElNumero() {
    Lote l(tresPendientes());
    Ventana v(l);
    activarVentana(&v.f);
    editar(v, 0);
    QLineEdit* numero = v.campo(QStringLiteral("txtNro"));
    numero->setFocus();
    // Each character takes its own path: 1, 2 and 3 stay as the number; e and c tick Edificado and
    // En Construcción; S chooses "Si". Upper and lower case work alike, and the focus does not
    // leave the field, so the whole parcel can be marked while typing the number.
    QTest::keyClicks(numero, QStringLiteral("12eS3c"));
    QCOMPARE(numero->text(), QStringLiteral("123"));
    QCOMPARE(nombreDelFoco(), QStringLiteral("txtNro"));
    QCOMPARE(
        QList<bool>({v.estado(0)->isChecked(), v.estado(1)->isChecked(), v.estado(2)->isChecked()}),
        QList<bool>({false, true, true}));
    QVERIFY(v.actividad(0)->isChecked());
    QTest::keyClick(numero, Qt::Key_N);
    QVERIFY(v.actividad(1)->isChecked());
    // En la actividad los dígitos eligen la opción y las letras del estado tildan.
    QTest::keyClick(numero, Qt::Key_Tab);  // al código postal
    v.actividad(1)->setFocus();
    // The digits count from one: 1 is option 0, "Si". Choosing it also moves the focus to that
    // option. The letter B then ticks Baldío from the activity, without having to go back to the
    // states.
    QTest::keyClick(v.actividad(1), Qt::Key_1);
    QVERIFY(v.actividad(0)->isChecked());
    QCOMPARE(nombreDelFoco(), QStringLiteral("opActividad(0)"));
    QTest::keyClick(v.actividad(0), Qt::Key_B);
    QVERIFY(v.estado(0)->isChecked());
}

void tst_frmControl::codigoConUnaLocalidad() {
    Lote l(tresPendientes());
    // Un código del partido con una sola localidad, que no es el comienzo de otro código.
    auto c = l.e.sesion().conexionSistema.AbrirConsulta(
        QStringLiteral("SELECT a.id_cpostal AS c FROM CPostal_lnk_pdos AS a WHERE id_partido=55 "
                       "GROUP BY a.id_cpostal HAVING count(*)=1 AND NOT EXISTS (SELECT 1 FROM "
                       "CPostal_lnk_pdos AS b WHERE b.id_partido=55 AND b.id_cpostal<>a.id_cpostal "
                       "AND CAST(b.id_cpostal AS TEXT) LIKE a.id_cpostal || '%') LIMIT 1"),
        CBaseDatos::Instantanea);
    // The test needs exactly one such code. The NOT EXISTS discards codes that begin another
    // longer one: with 14 and 1410, for example, the window could not know on seeing 14 whether
    // the operator had finished typing.
    QCOMPARE(c->CantidadRegistros(), 1);
    const QString unico = c->Valor(0).toString();
    const Enlaces enlaces(l.e.sesion().conexionSistema);
    Ventana v(l);
    activarVentana(&v.f);
    editar(v, 0);
    QLineEdit* texto = v.f.cboCPostal()->lineEdit();
    texto->setFocus();
    // Con varias localidades no se elige ninguna y el foco sigue en el código.
    QTest::keyClicks(texto, QString::number(enlaces.codigoCompartido));
    QCOMPARE(v.f.cboLocalidad()->currentIndex(), -1);
    QCOMPARE(nombreDelFoco(), QStringLiteral("Cbo_CPostal"));
    texto->selectAll();
    QTest::keyClick(texto, Qt::Key_Backspace);
    QTest::keyClicks(texto, unico);
    // With a single candidate there is nothing to choose, so the window selects it and carries the
    // focus past the locality to the state. With the shared code typed earlier it had to do
    // neither.
    QCOMPARE(v.f.cboLocalidad()->count(), 1);
    QCOMPARE(v.f.cboLocalidad()->currentIndex(), 0);
    QCOMPARE(nombreDelFoco(), QStringLiteral("chkEstado(0)"));
    // Se guarda con esa localidad.
    v.campo(QStringLiteral("txtCalle"))->setText(QStringLiteral("Alem"));
    v.campo(QStringLiteral("txtNro"))->setText(QStringLiteral("5"));
    // The automatic jump left the focus on the first state box, so E ticks Edificado there and
    // Enter accepts from that same box. Both keys go to the focused widget, which makes this a
    // second check that the jump was real.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_E);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(v.f.estado(), frmControl::Editado);
    QCOMPARE(l.valor(10, QStringLiteral("par_CodPo")).toString(), unico);
    QVERIFY(l.valor(10, QStringLiteral("par_CodLoc")).toInt() > 0);
}

// Creates the QApplication that widgets need and runs the test class. The include after it brings
// in the meta-object code that Q_OBJECT requires when the class is declared in a source file and
// not in a header; without it the slots would not link.
QTEST_MAIN(tst_frmControl)
#include "tst_frmControl.moc"
