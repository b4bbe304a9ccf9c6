/*
 * Runs the supervision windows against a fresh test environment and checks both what they show and
 * what ends up in the local database. Each test builds its own Caso, which starts the environment
 * on lote 1 and ties the session to the test clock, then puts in parcels or work totals and drives
 * a window through its widgets or simulated keys. Results are read back from labels, models, SQL
 * or recorded messages. Caso is declared before the windows, so it outlives the session references
 * they are given. Dialog and message answers have to be queued before the button press that uses
 * them.
 */
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QValueAxis>
#include <QtTest>

#include "VentanaLista.h"
#include "data/general.h"
#include "parcel/CapturaParcela.h"
#include "supervision/FiltroTeclas.h"
#include "supervision/SegundaCarga.h"
#include "supervision/Trabajo.h"
#include "supervision/frmEstadisticas.h"
#include "supervision/frmVerificacion.h"
#include "support/Entorno.h"

using namespace supervision;

namespace {

// The session keeps a pointer to the clock inside this same object, so a copied Caso would still
// point at the clock of the original.
struct Caso {
    Entorno e;
    Caso() {
        e.arrancarEnLote(1);
        s().reloj = &e.reloj;
    }
    Sesion& s() { return e.sesion(); }
    // Una parcela del lote 1 cargada por el operador con el domicilio de siempre.
    qint64 cargada(qint32 partida, const QString& operador) {
        e.agregarParcela(1, 1, partida);
        // The rowid is found by partida alone, without the lote, so a test must use a different
        // partida for each parcel it loads.
        const qint64 id =
            s().conexionLocal
                .Escalar(QStringLiteral("SELECT rowid FROM Parcelas WHERE par_Pda=?"), {partida})
                .toLongLong();
        // The operator has to be set before saving, and it stays on the session afterwards. Tests
        // that verify as someone else therefore switch to "vera" after their last call to this
        // method.
        s().operador = operador;
        captura::Domicilio d;
        d.calle = QStringLiteral("SAN MARTIN");
        d.numero = QStringLiteral("120");
        d.edificado = true;
        d.codigoPostal = 4620;
        d.localidad = QStringLiteral("VILLA NORTE");
        captura::GuardarParcela(s(), id, captura::LeerParcela(s(), id), d);
        return id;
    }
};

// Street and locality are typed in a different case from the one stored by cargada ("san martin"
// against "SAN MARTIN"), so only the number given can produce a difference. It fills the fields
// but does not accept them.
void cargarTodo(frmVerificacion& v, const QString& numero) {
    v.txtCalle()->setText(QStringLiteral("san martin"));
    v.txtNro()->setText(numero);
    v.txtCPostal()->setText(QStringLiteral("4620"));
    v.cboLocalidad()->setEditText(QStringLiteral("Villa Norte"));
    v.optEstado(1)->setChecked(true);
    v.optActividad(1)->setChecked(true);
}

}  // namespace

// Qt Test runs each private slot as a separate test, and no fixture is shared between them, so
// they can be run singly or in another order.
class PruebaVentanasSupervision : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void verificarUnaMuestra();
    void verificarConTeclado();
    void estadisticas();
    void graficoConLugar();
    void teclasSinContarDosVeces();
    void botonesDeLaLista();
    void exportarDesdeLaLista();
    void avisoAntesDeXml();
};

void PruebaVentanasSupervision::verificarUnaMuestra() {
    Caso c;
    c.cargada(100, QStringLiteral("ana"));
    c.s().operador = QStringLiteral("vera");
    frmVerificacion v(c.s(), 1);
    // Nothing is pending until the draw is made. With one loaded parcel, a 100 % sample leaves
    // exactly one pending and takes chance out of the test.
    QCOMPARE(v.Pendientes(), 0);
    v.spnPorcentaje()->setValue(100);
    v.Sortear();
    QCOMPARE(v.Pendientes(), 1);
    QVERIFY(v.txtCalle()->text().isEmpty());  // lo guardado no se muestra
    cargarTodo(v, QStringLiteral("12"));
    v.Aceptar();
    QVERIFY(v.lblAviso()->text().contains(QStringLiteral("Número")));
    // The notice may name the field but must not give away the stored value. A notice quoting the
    // typed "12" would still pass, since "12" does not contain "120".
    QVERIFY(!v.lblAviso()->text().contains(QStringLiteral("120")));
    QVERIFY(v.txtNro()->text().isEmpty());
    QCOMPARE(v.txtCalle()->text(), QStringLiteral("san martin"));  // lo que coincidió queda
    // Typing 12 a second time confirms it against the stored 120: the parcel is closed, par_Nro
    // becomes 12 and one error is charged to the operator. Only the number is retyped because the
    // matching fields kept their text.
    v.txtNro()->setText(QStringLiteral("12"));
    v.Aceptar();
    QCOMPARE(v.Pendientes(), 0);
    QCOMPARE(c.s().conexionLocal.Escalar(QStringLiteral("SELECT par_Nro FROM Parcelas")).toInt(),
             12);
    QCOMPARE(c.s()
                 .conexionLocal
                 .Escalar(QStringLiteral("SELECT erroresOperador FROM "
                                         "ParcelaVerificada WHERE verificada=1"))
                 .toInt(),
             1);
}

void PruebaVentanasSupervision::verificarConTeclado() {
    // Sólo con el teclado, como en la carga: Intro pulsa el botón con el foco ("Sortear"),
    // "y 1/2" no es parada de Tab (Alt+Y), B/E/C y S/N desde el número, Ctrl+Intro o Intro en
    // un campo aceptan y siguen con la próxima.
    Caso c;
    c.cargada(100, QStringLiteral("ana"));
    // Both parcels have the same address, so the loop can type the same data whichever one the
    // draw puts first.
    c.cargada(101, QStringLiteral("ana"));
    c.s().operador = QStringLiteral("vera");
    frmVerificacion v(c.s(), 1);
    v.show();
    QApplication::setActiveWindow(&v);
    // QApplication::focusWidget() is null while no window of the application is active, so the key
    // presses below depend on this wait.
    QVERIFY(QTest::qWaitForWindowActive(&v));
    QCOMPARE(QApplication::focusWidget(), v.spnPorcentaje());
    v.spnPorcentaje()->selectAll();
    QTest::keyClicks(v.spnPorcentaje(), QStringLiteral("100"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(v.Pendientes(), 2);
    const Qt::KeyboardModifier aceptar[] = {Qt::ControlModifier, Qt::NoModifier};
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(QApplication::focusWidget(), v.txtCalle());
        QTest::keyClicks(v.txtCalle(), QStringLiteral("san martin"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), v.txtNro());
        QTest::keyClicks(v.txtNro(), QStringLiteral("120"));
        // Alt+Y dos veces: marca y desmarca, sin mover el cursor del número.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Y, Qt::AltModifier);
        QTRY_VERIFY(v.chkMedio()->isChecked());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Y, Qt::AltModifier);
        QTRY_VERIFY(!v.chkMedio()->isChecked());
        QCOMPARE(QApplication::focusWidget(), v.txtNro());
        // These letters act as shortcuts: "e" selects optEstado(1) and "n" selects
        // optActividad(1), while the number must remain "120".
        QTest::keyClicks(v.txtNro(), QStringLiteral("en"));
        QCOMPARE(v.txtNro()->text(), QStringLiteral("120"));
        QVERIFY(v.optEstado(1)->isChecked());
        QVERIFY(v.optActividad(1)->isChecked());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), v.txtCPostal());
        QTest::keyClicks(v.txtCPostal(), QStringLiteral("4620"));
        // setEditText does not move the focus, so the Return that follows is pressed in the postal
        // code field: with Ctrl on the first pass, alone on the second.
        v.cboLocalidad()->setEditText(QStringLiteral("Villa Norte"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, aceptar[i]);
        QVERIFY2(v.lblAviso()->text().isEmpty(), qPrintable(v.lblAviso()->text()));
        // Two parcels were drawn, so 1 remains after the first pass and 0 after the second.
        QCOMPARE(v.Pendientes(), 1 - i);
    }
    QCOMPARE(c.s()
                 .conexionLocal
                 .Escalar(QStringLiteral("SELECT count(*) FROM ParcelaVerificada WHERE "
                                         "verificada=1 AND erroresOperador=0"))
                 .toInt(),
             2);
}

void PruebaVentanasSupervision::estadisticas() {
    Caso c;
    c.e.agregarLote(2);
    Sumandos s;
    s.cargadas = 5;
    s.msTrabajo = 3600000;
    SumarTrabajo(c.s(), 1, QStringLiteral("ana"), s);
    SumarTrabajo(c.s(), 2, QStringLiteral("ana"), s);
    // The clock moves between the two operators so that beto's work is recorded later than ana's.
    c.e.reloj.avanzar(86400);
    SumarTrabajo(c.s(), 1, QStringLiteral("beto"), s);
    frmEstadisticas v(c.s(), 1);
    QCOMPARE(v.modelo()->rowCount(), 2);
    v.optTodos()->setChecked(true);
    // Ana's work in lotes 1 and 2 must merge into one row; kept apart, there would be three rows
    // with beto's. Her merged count is 5 + 5 = 10.
    QCOMPARE(v.modelo()->rowCount(), 2);
    QCOMPARE(v.modelo()->index(0, 2).data().toLongLong(), 10);  // ana, dos lotes
    v.chkResumen()->setChecked(true);
    QCOMPARE(v.modelo()->rowCount(), 2);
    v.grdDatos()->sortByColumn(2, Qt::DescendingOrder);
    // The sort has to reorder the model itself, since the row is read from it and not from the
    // grid: ana with 10 comes before beto with 5.
    QCOMPARE(v.modelo()->index(0, 0).data().toString(), QStringLiteral("ana"));
    QVERIFY(v.lblFin()->text().contains(QStringLiteral("no tiene parcelas pendientes")));
}

void PruebaVentanasSupervision::graficoConLugar() {
    // Con su tamaño de siempre, el gráfico tiene lugar para leerse y el eje marca enteros por
    // encima del mayor (47 parcelas en un día: de 0 a 50, cada 10).
    Caso c;
    Sumandos s;
    s.cargadas = 47;
    SumarTrabajo(c.s(), 1, QStringLiteral("ana"), s);
    frmEstadisticas v(c.s(), 1);
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    QChart* grafico = v.grafico()->chart();
    // The plot area gets its size when the chart is laid out, which may happen after the window is
    // exposed, so the height is polled.
    QTRY_VERIFY2(grafico->plotArea().height() >= 200,
                 qPrintable(QString::number(grafico->plotArea().height())));
    auto* ejeY = qobject_cast<QValueAxis*>(grafico->axes(Qt::Vertical).value(0));
    QVERIFY(ejeY);
    QCOMPARE(ejeY->min(), 0.0);
    QCOMPARE(ejeY->max(), 50.0);
    // Six ticks make five intervals between 0 and 50, hence one mark every 10.
    QCOMPARE(ejeY->tickCount(), 6);
}

void PruebaVentanasSupervision::teclasSinContarDosVeces() {
    Caso c;
    c.e.agregarParcela(1, 1, 100);
    QDialog ventana;
    auto* campo = new QLineEdit(&ventana);
    new FiltroTeclas(&ventana, c.s());
    ventana.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ventana));
    campo->setFocus();
    QTest::keyClicks(campo, QStringLiteral("abc"));
    QTest::keyClick(campo, Qt::Key_F9);  // el campo no la usa y sube a la ventana
    QTest::keyClick(campo, Qt::Key_Shift);
    QLineEdit ajena;  // otra ventana: no cuenta
    QTest::keyClicks(&ajena, QStringLiteral("xyz"));
    captura::MarcarNoUbicada(c.s(), 1);
    const QList<FilaEstadistica> f = LeerEstadisticas(c.s(), 1);
    QCOMPARE(f.size(), 1);
    // Three letters plus F9 make 4. F9 counts once although it reaches both the field and the
    // dialog, and Shift alone adds nothing.
    QCOMPARE(f[0].s.teclas, 4);
    QCOMPARE(f[0].s.noUbicadas, 1);
}

void PruebaVentanasSupervision::botonesDeLaLista() {
    Caso c;
    VentanaLista v(c.e);
    for (const auto& [indice, texto] : {std::pair{10, "&Verificar"}, std::pair{11, "Es&tadísticas"},
                                        std::pair{12, "Exp&ortar"}}) {
        QAbstractButton* b = v.lista.cmdMant(indice);
        QVERIFY(b);
        QCOMPARE(b->text(), QString::fromUtf8(texto));
        QVERIFY(b->isVisible() && b->isEnabled());
    }
    // Sin parcelas cargadas no hay nada que verificar: se avisa y no se abre nada.
    QStringList abiertas;
    // Replacing this hook records the name of each dialog instead of showing it, so the test does
    // not stop in a modal window.
    v.lista.abrirVentana = [&](QDialog& d) { abiertas << d.objectName(); };
    v.pulsar(10);
    QVERIFY(abiertas.isEmpty());
    QVERIFY(c.e.mensajes.textos(QStringLiteral("informacion"))
                .contains(QStringLiteral("El Varesta no tiene parcelas cargadas sin enviar para "
                                         "verificar.")));
    // The same list window is used after loading a parcel, so the check for loaded parcels has to
    // be made on each press and not once at construction.
    c.cargada(100, QStringLiteral("ana"));
    v.pulsar(10);
    v.pulsar(11);
    QCOMPARE(abiertas,
             (QStringList{QStringLiteral("frmVerificacion"), QStringLiteral("frmEstadisticas")}));
}

void PruebaVentanasSupervision::exportarDesdeLaLista() {
    Caso c;
    c.cargada(100, QStringLiteral("ana"));
    VentanaLista v(c.e);
    const QString ruta = c.e.carpeta() + QStringLiteral("/lote 1.csv");
    c.e.dialogos.respuestas.enqueue(ruta);
    c.e.mensajes.respuestas.enqueue(true);  // ISO-8859-1
    v.pulsar(12);
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray csv = f.readAll();
    QVERIFY(csv.startsWith("Planilla;"));
    // In ISO-8859-1 "ú" is the single byte FA, whereas UTF-8 would write C3 BA, so this match
    // proves the encoding chosen in the answer above.
    QVERIFY(csv.contains("N\xFAmero"));
    QVERIFY(c.e.mensajes.textos(QStringLiteral("informacion"))
                .last()
                .startsWith(QStringLiteral("Se exportaron 1 parcelas")));
    // Cancelar el diálogo no escribe nada ni pregunta.
    c.e.mensajes.limpiar();
    v.pulsar(12);
    QVERIFY(c.e.mensajes.mostrados.isEmpty());
}

void PruebaVentanasSupervision::avisoAntesDeXml() {
    Caso c;
    c.cargada(100, QStringLiteral("ana"));
    {
        QFile ini(c.e.carpeta() + QStringLiteral("/Calix.ini"));
        QVERIFY(ini.open(QIODevice::Append));
        ini.write("\n[Supervision]\nmuestraMinima=10\n");
    }
    VentanaLista v(c.e);
    int generadas = 0;
    // A counter takes the place of the real generation, so the test sees only whether the warning
    // let it go ahead: 0 after the refusal, 1 after the acceptance.
    v.lista.generarResultados = [&] { ++generadas; };
    c.e.mensajes.respuestas.enqueue(false);
    v.pulsar(1);
    QCOMPARE(generadas, 0);
    QVERIFY(c.e.mensajes.textos(QStringLiteral("confirmar"))
                .value(0)
                .startsWith(QStringLiteral("Se verificó el 0")));
    c.e.mensajes.respuestas.enqueue(true);
    v.pulsar(1);
    QCOMPARE(generadas, 1);
}

// Supplies main() with the application object that widgets need. The .moc is included below
// because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_MAIN(PruebaVentanasSupervision)
#include "tst_ventanasSupervision.moc"
