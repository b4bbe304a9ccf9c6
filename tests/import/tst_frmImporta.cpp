/*
 * Drives the import window as a user would and checks what it shows in each of its views: the
 * format, the run and the results. A test opens a Ventana, queues in the dialog double the path to
 * be chosen and calls cmdImportar_Click(), which does not return until the run has ended or been
 * refused. After that it looks at the visible widgets, the results text and the notices recorded
 * by the doubles. The answers must be queued before the click that asks for them, because the
 * click uses them up.
 */
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QtTest>

#include "Fixtura.h"
#include "import/frmImporta.h"

using namespace fixtura;

namespace {

// It has no line break at the end, so endsWith(kFin) holds only if nothing at all follows the
// closing line.
const QString kFin = QStringLiteral("- - - - - - - - - - - - -   FIN   - - - - - - - - - - - - -");

// Ventana abierta como la abre la carga de parcelas, con el lote 1 elegido.
struct Ventana {
    // Declared before the window so that it is destroyed after it: the window is built on the
    // session of this Entorno.
    Entorno e;
    std::unique_ptr<frmImporta> f;
    Ventana() {
        // Goes first, because the window is built on the session that this call leaves started and
        // with its lot chosen.
        prepararLote(e);
        f = std::make_unique<frmImporta>(e.sesion());
        // escCancela() depends on events being handled in the middle of a run, as its timer can
        // only fire from there.
        f->intervaloEventos = 0;
        f->show();
    }
    // This is the text on screen, with "\n" between lines; Resultados() separates them with
    // "\r\n". Expected texts must use the form that matches the source they are compared with.
    QString texto() const { return f->rchTB()->toPlainText(); }
};

}  // namespace

// Each test opens its own window, except filtroMuestraTodos(), which needs only the filter
// constant.
class tst_frmImporta : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void activacion();
    void grillaDelFormato();
    void dialogoCancelado();
    void filtroMuestraTodos();
    void archivoQueNoEsta_data();
    void archivoQueNoEsta();
    void corridaExitosaYSalir();
    void corridaFallida();
    void escCancela();
    void guardarResultados();
    void salirCierra();
    void resultadosConTeclado();
};

void tst_frmImporta::activacion() {
    Ventana v;
    QCOMPARE(v.f->windowTitle(), QStringLiteral("Importación           C.U.I.T. 20123456789"));
    QVERIFY(v.f->fmeSelec()->isVisible());
    QVERIFY(v.f->fmeFormato()->isVisible());
    QVERIFY(!v.f->fmeResultados()->isVisible());
    // One row for each field of the delivered format. Rows count from 0, so item(15, 5) further
    // down is the last cell of the grid, and its 56 is the length of a whole line.
    QCOMPARE(v.f->grdDatos()->rowCount(), 16);
    QCOMPARE(v.f->grdDatos()->columnCount(), 6);
    QCOMPARE(v.f->grdDatos()->horizontalHeaderItem(3)->text(), QStringLiteral("Tipo de dato"));
    QCOMPARE(v.f->grdDatos()->item(5, 2)->text(), QStringLiteral("Subparcela"));
    QCOMPARE(v.f->grdDatos()->item(5, 3)->text(), QStringLiteral("Texto (3)"));
    QCOMPARE(v.f->grdDatos()->item(15, 5)->text(), QStringLiteral("56"));
    QCOMPARE(v.f->cmdSalir()->toolTip(), QStringLiteral("Salir"));
    QCOMPARE(v.f->cmdSalir()->text(), QString());
    QVERIFY(v.f->cmdSalir()->isEnabled());
    QVERIFY(!v.f->findChild<QPushButton*>(QStringLiteral("cmdConfigurar"))->isEnabled());
}

void tst_frmImporta::grillaDelFormato() {
    Ventana v;
    QTableWidget* grilla = v.f->grdDatos();
    // The widths and scroll ranges checked below depend on the final layout, so the window has to
    // be on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(v.f.get()));
    // Habilitada pero de sólo lectura.
    QVERIFY(grilla->isEnabled());
    QCOMPARE(grilla->editTriggers(), QAbstractItemView::NoEditTriggers);
    const QString antes = grilla->item(2, 2)->text();
    grilla->setCurrentCell(2, 2);
    // F2 and typing are the two usual ways of opening a cell editor from the keyboard; neither may
    // change the text.
    QTest::keyClick(grilla->viewport(), Qt::Key_F2);
    QTest::keyClicks(grilla, QStringLiteral("x"));
    QCOMPARE(grilla->item(2, 2)->text(), antes);
    // Rubro y SubRubro no se ven; las demás muestran sus títulos enteros.
    QHeaderView* titulos = grilla->horizontalHeader();
    QVERIFY(grilla->isColumnHidden(0));
    QVERIFY(grilla->isColumnHidden(1));
    for (int c = 2; c < grilla->columnCount(); ++c) {
        QVERIFY2(grilla->columnWidth(c) >= titulos->sectionSizeHint(c),
                 qPrintable(grilla->horizontalHeaderItem(c)->text()));
        for (int f = 0; f < grilla->rowCount(); ++f) {
            const QString texto = grilla->item(f, c)->text();
            // Strictly greater, so that some room is left around the text: a column exactly as
            // wide as its text would fail.
            QVERIFY2(grilla->columnWidth(c) > grilla->fontMetrics().horizontalAdvance(texto),
                     qPrintable(texto));
        }
    }
    QVERIFY(titulos->height() >= titulos->sizeHint().height());
    // Todas entran a lo ancho: no hay que correr la grilla para ver "Hasta".
    QCOMPARE(grilla->horizontalScrollBar()->maximum(), 0);
    // La rueda del ratón la recorre hasta la última fila.
    QScrollBar* barra = grilla->verticalScrollBar();
    QVERIFY(barra->maximum() > 0);
    QCOMPARE(barra->value(), 0);
    const QPoint centro = grilla->viewport()->rect().center();
    for (int i = 0; i < 20; ++i) {
        // An angle of -120 is one notch of an ordinary wheel, turned downwards. Twenty notches are
        // more than the 16 rows, so the end is reached even at one row per notch.
        QWheelEvent rueda(centro, grilla->viewport()->mapToGlobal(centro), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grilla->viewport(), &rueda);
    }
    QCOMPARE(barra->value(), barra->maximum());
}

// No answer has been queued, and the dialog double takes that as a cancelled dialog. The window
// must stay on the format and give no notice.
void tst_frmImporta::dialogoCancelado() {
    Ventana v;
    v.f->cmdImportar_Click();
    // The double records each request as kind, title and filter, so this also pins the filter
    // offered to the user.
    QCOMPARE(v.e.dialogos.pedidos, QStringList{"abrir:Abrir|Todos los archivos (*)"});
    QVERIFY(v.f->fmeFormato()->isVisible());
    QVERIFY(!v.f->fmeResultados()->isVisible());
    QVERIFY(v.e.mensajes.mostrados.isEmpty());
}

void tst_frmImporta::filtroMuestraTodos() {
    // El diálogo de Qt con el filtro de la ventana: un nombre sin punto también se lista.
    QTemporaryDir carpeta;
    // Already in the order that sort() gives, by character code: capitals come before lower case,
    // so PARCELAS is first.
    const QStringList nombres{"PARCELAS", "lote.1.dat", "parcelas.txt"};
    for (const QString& n : nombres) {
        QFile f(carpeta.filePath(n));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QFileDialog dialogo(nullptr, QStringLiteral("Abrir"), carpeta.path(),
                        frmImporta::kFiltroOrigen);
    // The list view looked up below belongs to Qt's own dialog; the one of the platform has no
    // such child widget.
    dialogo.setOption(QFileDialog::DontUseNativeDialog);
    auto* vista = dialogo.findChild<QListView*>(QStringLiteral("listView"));
    QVERIFY(vista);
    auto listados = [vista] {
        QStringList r;
        for (int i = 0; i < vista->model()->rowCount(vista->rootIndex()); ++i) {
            r << vista->model()->index(i, 0, vista->rootIndex()).data().toString();
        }
        r.sort();
        return r;
    };
    // The dialog's model reads the folder in the background, so the list is built again and
    // compared until it matches or the time runs out.
    QTRY_COMPARE(listados(), nombres);
}

void tst_frmImporta::archivoQueNoEsta_data() {
    // %1: la ruta elegida.
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QString>("aviso");
    QTest::newRow("no existe") << "nada.txt"
                               << "No se pudo localizar el archivo especificado.";
    QTest::newRow("carpeta") << "dir"
                             << "'%1' es una carpeta, no un archivo de parcelas: no se puede "
                                "importar.";
    QTest::newRow("dispositivo") << "/dev/zero"
                                 << "'%1' es un dispositivo, no un archivo de parcelas: no se "
                                    "puede importar.";
}

void tst_frmImporta::archivoQueNoEsta() {
    QFETCH(QString, nombre);
    QFETCH(QString, aviso);
    Ventana v;
    // Created for every row, though only the "carpeta" row chooses it.
    QDir(v.e.anfitrion()).mkdir(QStringLiteral("dir"));
    const QString ruta =
        nombre.startsWith(QLatin1Char('/')) ? nombre : v.e.anfitrion() + QLatin1Char('/') + nombre;
    v.e.dialogos.respuestas << ruta;
    v.f->cmdImportar_Click();
    // The whole list is compared, so there must be exactly one warning. The path is put in only
    // where the text has a %1.
    QCOMPARE(v.e.mensajes.textos("advertencia"),
             QStringList{aviso.contains(QLatin1String("%1")) ? aviso.arg(ruta) : aviso});
    // The refusal comes before the run starts, so the window never leaves the view of the format.
    QVERIFY(v.f->fmeFormato()->isVisible());
    QVERIFY(!v.f->fmeResultados()->isVisible());
}

void tst_frmImporta::corridaExitosaYSalir() {
    Ventana v;
    const QString ruta = escribir(v.e, QStringLiteral("p.txt"), lineas(57));
    v.e.dialogos.respuestas << ruta;
    v.f->cmdImportar_Click();
    QCOMPARE(v.f->vista(), frmImporta::Vista::Resultados);
    QVERIFY(v.f->fmeResultados()->isVisible());
    QVERIFY(!v.f->fmeFormato()->isVisible());
    QVERIFY(!v.f->fmeSelec()->isVisible());
    QVERIFY(v.f->cmdResulGra()->isVisible());
    QVERIFY(!v.f->lblEstado()->isVisible());
    QVERIFY(!v.f->barraProg()->isVisible());
    QVERIFY(v.f->cmdSalir()->isEnabled());
    // Terminada la corrida ya no se invita a cancelarla.
    QCOMPARE(v.f->panelEstado(), QString());
    // El renglón del resultado, con la ruta entera, se lee sin correr la vista a un costado.
    QCOMPARE(v.f->rchTB()->horizontalScrollBar()->maximum(), 0);
    QVERIFY(
        v.texto().contains(QStringLiteral(" -                      Se han importado 57 de 57 "
                                          "registro(s).\n")));
    QVERIFY(v.texto().endsWith(kFin));
    // A single box is expected, and its count is of lines read; the count of imported records is
    // in the results text above.
    QCOMPARE(v.e.cajas.textos(),
             QStringList{"Importación Correcta\rCantidad de Lineas Leidas: 57"});

    // From the results this button only goes back to the format; from there a click closes the
    // window, as salirCierra() checks.
    v.f->cmdSalir()->click();  // a la vista del formato, con el texto vacío
    QCOMPARE(v.f->vista(), frmImporta::Vista::Normal);
    QVERIFY(v.f->isVisible());
    QVERIFY(!v.f->cmdResulGra()->isVisible());
    QVERIFY(v.f->fmeFormato()->isVisible());
    QVERIFY(!v.f->fmeResultados()->isVisible());
    QVERIFY(v.f->fmeSelec()->isVisible());
    QCOMPARE(v.texto(), QString());
    // The stored results must be emptied along with the text on screen, or the next run would
    // start with those of this one.
    QVERIFY(v.f->Resultados().isEmpty());
}

void tst_frmImporta::corridaFallida() {
    Ventana v;
    const QString ruta = escribir(v.e, QStringLiteral("p.txt"), "corta\r\n");
    v.e.dialogos.respuestas << ruta;
    v.f->cmdImportar_Click();
    // The day and hour are written out in full, so the check depends on the session running with a
    // fixed clock.
    QVERIFY(v.texto().startsWith(QStringLiteral("- Día: 14/03/2008 - - - - - - - - Hora:10:22\n\n "
                                                "- RESULTADO: La importación del archivo ") +
                                 ruta + QStringLiteral(" ha fracasado")));
    // The error and the closing line are joined in one search text, so nothing may come between
    // them.
    QVERIFY(v.texto().contains(
        QStringLiteral("\nError en línea 1: los campos delimitados exceden el largo de la "
                       "línea.\n") +
        kFin));
    QVERIFY(v.f->cmdSalir()->isEnabled());
}

void tst_frmImporta::escCancela() {
    // La tecla llega mientras corre la primera pasada: se cancela la corrida.
    Ventana v;
    v.e.dialogos.respuestas << escribir(v.e, QStringLiteral("p.txt"), lineas(50));
    // Set inside the timer's function and checked after the run, because a failed QVERIFY in there
    // would return only from that function and let the test go on.
    bool enCorrida = false;
    QTimer tecla;
    // With 0 it fires whenever events are handled. cmdImportar_Click() holds this thread until the
    // run ends, so the key can only be pressed from a handler that runs inside it.
    tecla.setInterval(0);
    connect(&tecla, &QTimer::timeout, v.f.get(), [&] {
        // Both conditions are needed: before the window is capturing the keyboard, Escape would
        // not be taken as a request to cancel the run.
        if (v.f->EnCorrida() && v.f->CapturandoTeclado()) {
            // Stopped before anything else, so that the key is sent once even if more events are
            // handled while the run winds down.
            tecla.stop();
            // Vista de la corrida: estado y progreso a la vista, "Salir" deshabilitado.
            enCorrida = v.f->vista() == frmImporta::Vista::Corrida &&
                        v.f->lblEstado()->isVisible() && v.f->barraProg()->isVisible() &&
                        !v.f->cmdSalir()->isEnabled() && !v.f->cmdResulGra()->isVisible();
            QTest::keyClick(v.f->rchTB(), Qt::Key_Escape);
        }
    });
    tecla.start();
    v.f->cmdImportar_Click();
    QVERIFY(enCorrida);
    QVERIFY(v.f->isVisible());
    QVERIFY(v.texto().contains(QStringLiteral("ha sido cancelada por el usuario.")));
    QCOMPARE(v.f->panelEstado(), QStringLiteral("Ultima importación cancelada"));
    QVERIFY(v.f->cmdSalir()->isEnabled());
    QCOMPARE(contar(v.e, QStringLiteral("SELECT count(*) FROM Parcelas")), 0);
    // Sin corrida, ESC cierra la ventana, también desde los resultados.
    QTest::keyClick(v.f.get(), Qt::Key_Escape);
    // The same key that cancelled the run a moment ago now closes the window, because EnCorrida()
    // no longer holds.
    QVERIFY(!v.f->isVisible());
}

void tst_frmImporta::guardarResultados() {
    Ventana v;
    v.e.dialogos.respuestas << escribir(v.e, QStringLiteral("p.txt"), lineas(3));
    v.f->cmdImportar_Click();
    const QString destino = v.e.anfitrion() + QStringLiteral("/resultados.txt");
    // The first answer was used up by the open dialog, so this one goes to the save dialog. The
    // second click on the same button finds none left, which counts as cancelling.
    v.e.dialogos.respuestas << destino;
    v.f->cmdResulGra()->click();
    QCOMPARE(v.e.dialogos.pedidos.last(),
             QStringLiteral("guardar:Guardar resultados|Archivos de texto (*.txt)"));
    QFile guardado(destino);
    QVERIFY(guardado.open(QIODevice::ReadOnly));
    // The file is in ISO-8859-1, one byte per character. If it were saved as UTF-8, the "í" of
    // "Día" would be read here as two characters and the comparison would fail.
    const QString contenido = QString::fromLatin1(guardado.readAll());
    QCOMPARE(contenido, v.f->Resultados());
    QVERIFY(contenido.startsWith(QStringLiteral("- Día: ")));
    QVERIFY(contenido.contains(QStringLiteral("\r\n")));
    QVERIFY(contenido.endsWith(kFin));
    // Cancelar el diálogo no escribe nada ni avisa.
    v.f->cmdResulGra()->click();
    QVERIFY(v.e.mensajes.mostrados.isEmpty());
}

// With no run made, the window is on the format and the first click closes it. It ends as
// Accepted, the same as when Escape closes it in resultadosConTeclado().
void tst_frmImporta::salirCierra() {
    Ventana v;
    QVERIFY(v.f->isVisible());
    v.f->cmdSalir()->click();
    QVERIFY(!v.f->isVisible());
    QCOMPARE(v.f->result(), int(QDialog::Accepted));
}

void tst_frmImporta::resultadosConTeclado() {
    // Los resultados de una corrida: el foco se ve en "Salir", que tiene nombre aunque muestre
    // sólo su imagen, y Esc cierra la ventana sin volver al formato.
    Ventana v;
    // focusWidget() gives a widget only while the application has an active window, so the window
    // is activated and waited for before the run.
    QApplication::setActiveWindow(v.f.get());
    QVERIFY(QTest::qWaitForWindowActive(v.f.get()));
    v.e.dialogos.respuestas << escribir(v.e, QStringLiteral("p.txt"), lineas(3));
    v.f->cmdImportar_Click();
    QCOMPARE(v.f->vista(), frmImporta::Vista::Resultados);
    QCOMPARE(v.f->cmdSalir()->accessibleName(), QStringLiteral("Salir"));
    QCOMPARE(QApplication::focusWidget(), v.f->cmdSalir());
    QVERIFY(v.f->cmdSalir()->isDefault());
    // The key goes to whichever widget has the focus, as a real one would; a click on the same
    // button would only have gone back to the format.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!v.f->isVisible());
    // A plain QDialog answers Escape with Rejected; this window has to end as it does with its own
    // button.
    QCOMPARE(v.f->result(), int(QDialog::Accepted));
}

// Widgets need a full QApplication, which this macro creates before running the tests.
QTEST_MAIN(tst_frmImporta)
#include "tst_frmImporta.moc"
