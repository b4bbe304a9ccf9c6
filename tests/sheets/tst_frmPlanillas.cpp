/*
 * Drives two real windows, the list of planillas and the parcel capture, with keys, clicks and
 * direct calls. Each test builds its own Caso, then compares what the window shows with what Leer
 * finds in the database. Messages and questions do not wait for a person: the test environment
 * records their texts and takes the replies queued beforehand. The operator in the session decides
 * who gives a step and whose planillas the capture opens, so it is set before the window is
 * created.
 */
#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include "capture/frmControl.h"
#include "data/general.h"
#include "parcel/FilaParcela.h"
#include "services/ModeloVentana.h"
#include "sheets/Planillas.h"
#include "sheets/frmPlanillas.h"
#include "support/Entorno.h"

using namespace planillas;

namespace {

// Lote 1: planilla 3 cargada, 5 a medias, 8 sin cargar; quien abre la ventana es "sup".
struct Caso {
    Entorno e;
    Caso() {
        e.arrancarEnLote(1);
        s().operador = QStringLiteral("sup");
        e.agregarParcela(1, 3, 1, true);
        e.agregarParcela(1, 3, 2, true);
        e.agregarParcela(1, 5, 1, true);
        e.agregarParcela(1, 5, 2);
        e.agregarParcela(1, 8, 1);
        e.agregarParcela(1, 8, 2);
    }
    Sesion& s() { return e.sesion(); }
    qint64 cuit() { return s().cuitActual.toLongLong(); }
    // The result of Leer is used without a check, so n must be a planilla of lot 1.
    Estado estado(qint32 n) { return Leer(s().conexionLocal, cuit(), 1, n)->estado; }
    qint64 id(qint32 planilla, qint32 partida) {
        return s()
            .conexionLocal
            .Escalar(QStringLiteral("SELECT rowid FROM Parcelas WHERE par_Planilla=? AND "
                                    "par_Pda=?"),
                     {planilla, partida})
            .toLongLong();
    }
};

// Reads the numbers from the model in row order, so it checks the sorting as well as the filter.
QList<qint32> numeros(frmPlanillas& f) {
    QList<qint32> l;
    for (int i = 0; i < f.modelo().rowCount(); ++i) {
        l << f.modelo().FilaEn(i).numero;
    }
    return l;
}

// The tests send keys to QApplication::focusWidget(), which is null until a window is active; that
// is why both waits are needed before typing.
void activar(QWidget* w) {
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
}

}  // namespace

class tst_frmPlanillas : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void filasYFiltros();
    void pasosConElTeclado();
    void rechazoSeMuestra();
    void cargaDelOperador();
    void guardarEnAprobadaPregunta();
};

void tst_frmPlanillas::filasYFiltros() {
    Caso c;
    Cambiar(c.s(), c.cuit(), 1, {8}, Paso::Asignar, QStringLiteral("ana"));
    frmPlanillas f(c.s(), 1);
    f.Cargar();
    QCOMPARE(numeros(f), QList<qint32>({3, 5, 8}));
    const QAbstractItemModel& m = f.modelo();
    // Columns used here: 5 is the state, 3 the loaded parcels and 6 the person.
    QCOMPARE(m.data(m.index(0, 5)).toString(), QStringLiteral("cargada"));
    QCOMPARE(m.data(m.index(1, 3)).toInt(), 1);
    QCOMPARE(m.data(m.index(2, 6)).toString(), QStringLiteral("ana"));
    // Two entries: the one at index 0, which does not filter, and "ana".
    QCOMPARE(f.cboPersona()->count(), 2);
    f.cboEstado()->setCurrentIndex(f.cboEstado()->findText(QStringLiteral("en carga")));
    f.Cargar();
    QCOMPARE(numeros(f), QList<qint32>({5}));
    // The state filter has to be cleared first. Filters add up, and planilla 8 is not "en carga",
    // so the list would come out empty.
    f.cboEstado()->setCurrentIndex(0);
    f.cboPersona()->setCurrentIndex(f.cboPersona()->findText(QStringLiteral("ana")));
    f.Cargar();
    QCOMPARE(numeros(f), QList<qint32>({8}));
}

// Elegir varias con el teclado (Mayús+flecha) y asignar, devolver y aprobar con Alt.
void tst_frmPlanillas::pasosConElTeclado() {
    Caso c;
    frmPlanillas f(c.s(), 1);
    f.Cargar();
    QStringList ofrecidas;
    // Replaces the question to the user, so no dialog blocks the test, and keeps the names it was
    // offered.
    f.pedirPersona = [&](const QStringList& personas) -> std::optional<QString> {
        ofrecidas = personas;
        return QStringLiteral("ana");
    };
    f.pedirNota = [] { return std::optional<QString>(QStringLiteral("la 2 es baldía")); };
    activar(&f);
    QCOMPARE(QApplication::focusWidget(), f.grdPlanillas());
    // The cursor starts on the first row, planilla 3. Down moves to 5, and Shift+Down extends the
    // selection to 8.
    QTest::keyClick(f.grdPlanillas(), Qt::Key_Down);
    QTest::keyClick(f.grdPlanillas(), Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(f.Elegidas(), QList<qint32>({5, 8}));
    // Alt pulsa el botón con su animación: el clic llega un momento después.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
    // Nobody has a planilla yet, so the one name on offer is the current operator. The QTRY form
    // keeps the event loop running until the delayed click arrives.
    QTRY_COMPARE(ofrecidas, QStringList({"sup"}));
    // Assigning does not hide the progress: planilla 5 has one of its two parcels loaded and goes
    // on reading as in progress, while 8, with none, reads as assigned.
    QCOMPARE(c.estado(5), Estado::EnCarga);
    QCOMPARE(c.estado(8), Estado::Asignada);
    // La elección sigue tras releer.
    QCOMPARE(f.Elegidas(), QList<qint32>({5, 8}));
    // Planilla 3 is complete, which is what allows returning it even though it was never assigned.
    f.Elegir({3});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::AltModifier);
    QTRY_COMPARE(c.estado(3), Estado::Devuelta);
    const QAbstractItemModel& m = f.modelo();
    QCOMPARE(m.data(m.index(0, 8)).toString(), QStringLiteral("la 2 es baldía"));
    QVERIFY(c.e.mensajes.textos().isEmpty());
}

void tst_frmPlanillas::rechazoSeMuestra() {
    Caso c;
    frmPlanillas f(c.s(), 1);
    f.Cargar();
    // Planilla 3 could be approved alone; together with 5, which lacks one parcel, neither is.
    f.Elegir({3, 5});
    f.Aprobar();
    QCOMPARE(c.e.mensajes.textos(QStringLiteral("error")),
             QStringList({"La planilla 5 no está completa: le faltan 1 parcelas por cargar."}));
    QCOMPARE(c.estado(3), Estado::Cargada);
    c.e.mensajes.limpiar();
    // With nothing selected the window warns instead of reporting an error.
    f.Elegir({});
    f.Aprobar();
    QVERIFY(c.e.mensajes.textos(QStringLiteral("advertencia")).first().startsWith("Elija"));
}

// La carga de "ana" abre en su planilla devuelta con la nota a la vista; F3 la lleva a la
// pendiente de su otra planilla, donde la nota ya no está.
void tst_frmPlanillas::cargaDelOperador() {
    Caso c;
    // Planilla 3 has to belong to "ana" before it is returned; the capture looks at her planillas,
    // and 5 is left out on purpose.
    Cambiar(c.s(), c.cuit(), 1, {3, 8}, Paso::Asignar, QStringLiteral("ana"));
    Cambiar(c.s(), c.cuit(), 1, {3}, Paso::Devolver, {}, QStringLiteral("la 2 no es baldía"));
    c.s().operador = QStringLiteral("ana");
    frmControl f(c.s());
    f.preparar(QStringLiteral("Detalle de Planillas de Varesta "), QString());
    activar(&f);
    // Both parcels of planilla 3 are already loaded, but a returned planilla is opened at its
    // first parcel all the same.
    QCOMPARE(f.listado().IdDeFila(f.filaActual()), c.id(3, 1));
    QVERIFY(f.lblNotaPlanilla()->isVisible());
    QCOMPARE(f.lblNotaPlanilla()->text(), QStringLiteral("Planilla 3 devuelta: la 2 no es baldía"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
    // Planilla 5 has a parcel pending and lies between the two, but it is not hers and F3 passes
    // over it.
    QCOMPARE(f.listado().IdDeFila(f.filaActual()), c.id(8, 1));
    QVERIFY(!f.lblNotaPlanilla()->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
    QCOMPARE(f.listado().IdDeFila(f.filaActual()), c.id(8, 2));
}

// Guardar en una planilla aprobada pregunta antes; "No" no guarda nada.
void tst_frmPlanillas::guardarEnAprobadaPregunta() {
    Caso c;
    Cambiar(c.s(), c.cuit(), 1, {3}, Paso::Aprobar);
    c.s().operador = QStringLiteral("ana");
    frmControl f(c.s());
    f.preparar(QStringLiteral("Detalle de Planillas de Varesta "), QString());
    activar(&f);
    f.irAParcela(c.id(3, 2));
    // Two separate queues: cajas answers the question about the mark and mensajes the one about
    // the approved planilla. Each click uses one reply from each.
    c.e.cajas.respuestas.enqueue(true);               // confirma la marca de no ubicada...
    c.e.mensajes.respuestas.enqueue(false);           // ...pero no volver a "cargada"
    QTest::mouseClick(f.cmdMant(0), Qt::LeftButton);  // NoUbica
    QCOMPARE(c.estado(3), Estado::Aprobada);
    QVERIFY(c.e.mensajes.textos(QStringLiteral("confirmar"))
                .join(u'\n')
                .contains(QStringLiteral("La planilla 3 está aprobada")));
    // With both replies affirmative the mark is saved. A parcel not located counts as dealt with,
    // so the planilla stays complete and falls from approved to loaded.
    c.e.cajas.respuestas.enqueue(true);
    c.e.mensajes.respuestas.enqueue(true);
    QTest::mouseClick(f.cmdMant(0), Qt::LeftButton);
    QCOMPARE(c.estado(3), Estado::Cargada);
}

// Widgets need a QApplication, which the guiless variant does not create.
QTEST_MAIN(tst_frmPlanillas)
#include "tst_frmPlanillas.moc"
