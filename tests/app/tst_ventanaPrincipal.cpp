/*
 * Drives the main window, its dialogs and the help with simulated clicks and keys. A modal dialog
 * holds up the call that opens it, so a test first registers a handler with cuandoAparezca and
 * then performs the action; the handler works the dialog, notes what it saw in local variables and
 * closes it. Once control returns, the test compares those notes with the window, the session and
 * the messages kept by Entorno. The returned timer is held in a variable so that it is still alive
 * when the dialog appears.
 */
#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDirIterator>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextLayout>
#include <QTimer>
#include <QTranslator>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtTest>

#include "Principal.h"
#include "app/Idioma.h"
#include "app/frmAcercaDe.h"
#include "app/frmAyuda.h"
#include "app/frmCerrando.h"
#include "app/frmDatosEmp.h"
#include "app/frmInicioMensaje.h"
#include "batches/frmListaDDJJ.h"
#include "capture/frmControl.h"
#include "import/frmImporta.h"
#include "services/CFormulario.h"

// Ventana principal, bienvenida, datos generales y cierre, manejados sin pantalla.
class tst_ventanaPrincipal : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void bienvenidaEnDosArranques();
    void casillaApagaBienvenida();
    void bienvenidaSinFila();
    void ayudaDesdeBienvenida();
    void cierre_data();
    void cierre();
    void datosGeneralesYSalir();
    void ingresarAbreLaLista();
    void cargaAbreLaImportacion();
    void calculadora_data();
    void calculadora();
    void ayuda_data();
    void ayuda();
    void acercaDeDesdeElMenu();
    void panelesDeEstado();
    void razonSocialSoloSeMuestra();
    void ayudaImagenesEntran_data();
    void ayudaImagenesEntran();
    void ayudaF1_data();
    void ayudaF1();
    void ayudaConLaListaAbierta();
    void dialogosDeQtEnCastellano();
};

namespace {

// Lo que se vio durante una carga: la bienvenida, si apareció, y cómo se contestó.
struct Bienvenida {
    // Stays false when the dialog does not appear, which is how the tests prove its absence.
    bool vista = false;
    QString titulo;
    QString mensaje;
};

// Contesta la bienvenida (si aparece) con el botón de inicio.
std::unique_ptr<QTimer> contestarBienvenida(Bienvenida& b, bool noMostrar) {
    // b is captured by reference, so it has to outlive the returned timer; callers declare it
    // first, and locals are destroyed in reverse order. noMostrar is copied because the parameter
    // is gone by the time the handler runs.
    return cuandoAparezca<frmInicioMensaje>([&b, noMostrar](frmInicioMensaje* v) {
        b.vista = true;
        b.titulo = v->titulo();
        b.mensaje = v->mensaje();
        // The box is set before the click, so its state is already in place when the button's
        // handler runs.
        v->chkNoMostrar()->setChecked(noMostrar);
        QTest::mouseClick(v->btnInicio(), Qt::LeftButton);
    });
}

// Reads the flag back from the MsgConfig table, not from the menu, so the tests can tell a change
// that was saved from one that only shows in the check mark. The condition 1=1 accepts whichever
// row is there.
bool activoGuardado(Sesion& s) {
    return CFormulario::BuscarValor(s.conexionSistema, QStringLiteral("MsgConfig"),
                                    QStringLiteral("Activo"), QStringLiteral("1=1"), false)
        .toBool();
}

// Copies the help tree keeping its subfolders: a file x/a.html under CALIX_AYUDA ends up as
// ayuda/x/a.html under destino. The folder is made first because QFile::copy does not create it,
// and copy does not replace a file that already exists.
void copiarAyuda(const QString& destino) {
    QDir origen(QStringLiteral(CALIX_AYUDA));
    QDirIterator it(origen.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString archivo = it.next();
        const QString copia =
            destino + QStringLiteral("/ayuda/") + origen.relativeFilePath(archivo);
        QDir().mkpath(QFileInfo(copia).path());
        QFile::copy(archivo, copia);
    }
}

// Las imágenes de la ayuda, en docs/ junto a ayuda/ como en la carpeta instalada.
void copiarImagenes(const QString& destino) {
    // The path is joined by the compiler from adjacent literals, so CALIX_AYUDA has to be a string
    // literal and not an expression.
    const QDir origen(QStringLiteral(CALIX_AYUDA "/../docs"));
    QDir().mkpath(destino + QStringLiteral("/docs"));
    for (const QString& archivo : origen.entryList({QStringLiteral("*.png")}, QDir::Files)) {
        QFile::copy(origen.filePath(archivo), destino + QStringLiteral("/docs/") + archivo);
    }
}

}  // namespace

void tst_ventanaPrincipal::bienvenidaEnDosArranques() {
    // One Entorno serves both starts, so the second reads what the first one saved. The inner
    // blocks destroy the first Principal before the second is built.
    Entorno e;
    {
        Principal p(e);
        MDI& principal = p.ventana;
        QVERIFY(p.cargar());
        Bienvenida b;
        auto espera = contestarBienvenida(b, false);
        principal.CompletarCarga();
        QVERIFY(b.vista);
        QCOMPARE(b.titulo, QStringLiteral("Calix - Operativo Varesta de Domicilios"));
        QVERIFY(b.mensaje.startsWith(QStringLiteral("Bienvenido a Calix")));
        // Cerrar sin marcar la casilla deja la bienvenida encendida.
        QVERIFY(principal.mnuBienvenida()->isChecked());
        QVERIFY(activoGuardado(e.sesion()));
        // The menu entry saves at once: the stored flag is checked before the window closes, so it
        // does not depend on the close.
        principal.mnuBienvenida()->trigger();
        QVERIFY(!principal.mnuBienvenida()->isChecked());
        QVERIFY(!activoGuardado(e.sesion()));
        principal.close();
    }
    {
        Principal p(e);
        MDI& principal = p.ventana;
        QVERIFY(p.cargar());
        Bienvenida b;
        // The handler is registered although no welcome is expected: if one did appear it would be
        // answered and noted in b.vista, and the test would fail rather than wait.
        auto espera = contestarBienvenida(b, false);
        principal.CompletarCarga();
        QVERIFY(!b.vista);
        QVERIFY(!principal.mnuBienvenida()->isChecked());
        QVERIFY(principal.datosEmp());
        // The second trigger goes the other way, from off to on, and has to be saved as well.
        principal.mnuBienvenida()->trigger();
        QVERIFY(activoGuardado(e.sesion()));
        principal.close();
    }
    QVERIFY(e.mensajes.mostrados.isEmpty());
}

void tst_ventanaPrincipal::casillaApagaBienvenida() {
    Entorno e;
    Principal p(e);
    MDI& principal = p.ventana;
    QVERIFY(p.cargar());
    Bienvenida b;
    auto espera = contestarBienvenida(b, true);
    principal.CompletarCarga();
    QVERIFY(b.vista);
    QVERIFY(!principal.mnuBienvenida()->isChecked());
    QVERIFY(!activoGuardado(e.sesion()));
    principal.close();
}

void tst_ventanaPrincipal::bienvenidaSinFila() {
    Entorno e;
    Principal p(e);
    MDI& principal = p.ventana;
    QVERIFY(p.cargar());
    // The row is deleted between cargar and CompletarCarga, so it is the second step that meets
    // the empty table. No row counts as welcome off: nothing is shown, the entry is unchecked, the
    // general data still open and there is no message.
    e.sesion().conexionSistema.Ejecutar(QStringLiteral("DELETE FROM MsgConfig"));
    Bienvenida b;
    auto espera = contestarBienvenida(b, false);
    principal.CompletarCarga();
    QVERIFY(!b.vista);
    QVERIFY(!principal.mnuBienvenida()->isChecked());
    QVERIFY(principal.datosEmp());
    QVERIFY(e.mensajes.mostrados.isEmpty());
    principal.close();
}

void tst_ventanaPrincipal::ayudaDesdeBienvenida() {
    Entorno e;
    copiarAyuda(e.carpeta());
    Principal p(e);
    MDI& principal = p.ventana;
    QVERIFY(p.cargar());
    QUrl vista;
    // Lives outside the handler that fills it, so the inner timer is not destroyed when that
    // handler returns.
    std::unique_ptr<QTimer> esperaAyuda;
    auto espera = cuandoAparezca<frmInicioMensaje>([&](frmInicioMensaje* bienvenida) {
        QCOMPARE(bienvenida->btnAyuda()->toolTip(), QStringLiteral("Ver ayuda"));
        QCOMPARE(bienvenida->btnInicio()->toolTip(), QStringLiteral("Salir y ejecutar el sistema"));
        esperaAyuda = cuandoAparezca<frmAyuda>([&](frmAyuda* ayuda) {
            vista = ayuda->visor()->source();
            ayuda->accept();
        });
        // The help is asked for first because btnInicio is what ends the welcome. Having gone
        // through the help must not switch the welcome off for the next start.
        QTest::mouseClick(bienvenida->btnAyuda(), Qt::LeftButton);
        QTest::mouseClick(bienvenida->btnInicio(), Qt::LeftButton);
    });
    principal.CompletarCarga();
    QCOMPARE(vista, QUrl::fromLocalFile(e.carpeta() + QStringLiteral("/ayuda/index.html")));
    QVERIFY(principal.mnuBienvenida()->isChecked());
    principal.close();
}

void tst_ventanaPrincipal::cierre_data() {
    QTest::addColumn<bool>("porMenu");
    QTest::newRow("cuadro de cierre") << false;
    QTest::newRow("Archivo, Salir") << true;
}

void tst_ventanaPrincipal::cierre() {
    QFETCH(bool, porMenu);
    Entorno e;
    QVERIFY(e.arrancar());
    MDI principal(e.sesion());
    int terminada = 0;
    // A counter takes the place of ending the application, so the test process goes on and can
    // check how many times it was asked to end.
    principal.terminarAplicacion = [&] { ++terminada; };
    principal.show();
    QStringList avisos;
    connect(&principal, &MDI::cerrando, this, [&](frmCerrando* aviso) {
        avisos << aviso->textos();
        // The notice has to come while the local connection is still open; after the close the
        // three connections must be shut. A failed QVERIFY here only leaves the lambda, but the
        // test is still marked as failed.
        QVERIFY(e.sesion().conexionLocal.EstaAbierta());
    });
    QCOMPARE(principal.mnuSalir()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
    if (porMenu) {
        principal.mnuSalir()->trigger();
    } else {
        principal.close();
    }
    QCOMPARE(avisos, (QStringList{"Recuerde realizar diariamente un respaldo de la información.",
                                  "Espere mientras se cierra el sistema..."}));
    QVERIFY(!e.sesion().conexionLocal.EstaAbierta());
    QVERIFY(!e.sesion().conexionSistema.EstaAbierta());
    QVERIFY(!e.sesion().conexionHost.EstaAbierta());
    QVERIFY(!principal.isVisible());
    // Both ways close the window and the connections, but only the menu entry asks for the
    // application to end: 1 by menu, 0 by the close box.
    QCOMPARE(terminada, porMenu ? 1 : 0);
}

void tst_ventanaPrincipal::datosGeneralesYSalir() {
    Entorno e;
    Principal p(e);
    MDI& principal = p.ventana;
    QVERIFY(p.cargarSinBienvenida(QString::fromLatin1(Entorno::kCuitGuiones)));
    frmDatosEmp* datos = principal.datosEmp();
    QVERIFY(datos);
    QCOMPARE(datos->subVentana()->windowTitle(), QStringLiteral("Datos generales"));
    QVERIFY(datos->subVentana()->isVisible());
    QCOMPARE(datos->txtRazonSoc()->text(), QStringLiteral("Cooperativa Ostera Ltda."));
    QCOMPARE(datos->txtCuitFor()->text(), QStringLiteral("30-71234567-8"));
    QVERIFY(!datos->txtCuitFor()->isEnabled());
    bool avisoCierre = false;
    connect(&principal, &MDI::cerrando, this, [&] { avisoCierre = true; });
    // This button takes another way out than the menu: it ends the application once, without the
    // closing notice and with the local connection still open.
    QTest::mouseClick(datos->cmdSalir(), Qt::LeftButton);
    QCOMPARE(p.terminada, 1);
    QVERIFY(!avisoCierre);
    QVERIFY(e.sesion().conexionLocal.EstaAbierta());
    QVERIFY(e.mensajes.mostrados.isEmpty());
}

void tst_ventanaPrincipal::ingresarAbreLaLista() {
    Entorno e;
    Principal p(e);
    MDI& principal = p.ventana;
    QVERIFY(p.cargarSinBienvenida());
    e.agregarLote(4);
    frmDatosEmp* datos = principal.datosEmp();
    QVERIFY(datos);
    QStringList vistos;
    // Two rounds, to see that the list can be opened again after leaving it and that it comes up
    // in the same state. Each round registers its own handler, since the timer is local to the
    // loop body.
    for (int vez = 0; vez < 2; ++vez) {
        auto espera = cuandoAparezca<frmListaDDJJ>([&](frmListaDDJJ* lista) {
            // Each entry joins three values: "0 6 4" is the button disabled while the list is
            // open, estado() at 6 and numeroActual at 4.
            vistos << QStringLiteral("%1 %2 %3")
                          .arg(datos->cmdDeposito()->isEnabled())
                          .arg(lista->estado())
                          .arg(e.sesion().numeroActual);
            QTest::mouseClick(lista->cmdMant(6), Qt::LeftButton);
        });
        QTest::mouseClick(datos->cmdDeposito(), Qt::LeftButton);
        QVERIFY(datos->cmdDeposito()->isEnabled());
    }
    QCOMPARE(vistos, (QStringList{"0 6 4", "0 6 4"}));
    principal.close();
}

void tst_ventanaPrincipal::cargaAbreLaImportacion() {
    // La carga no conoce la importación: la carcasa le pone cómo abrirla.
    Entorno e;
    Principal p(e);
    MDI& principal = p.ventana;
    QVERIFY(p.cargarSinBienvenida());
    e.agregarLote(4);  // vacío: la carga ofrece "Importar"
    frmDatosEmp* datos = principal.datosEmp();
    QVERIFY(datos);
    QStringList vistas;
    // The handlers are nested: the list's registers the load's, and the load's registers the
    // import's, each before the action that opens the next window. The timers are kept out here so
    // that they last beyond the handler that creates them.
    std::unique_ptr<QTimer> esperaCarga, esperaImportacion;
    auto esperaLista = cuandoAparezca<frmListaDDJJ>([&](frmListaDDJJ* lista) {
        vistas << QStringLiteral("lista");
        esperaCarga = cuandoAparezca<frmControl>([&](frmControl* carga) {
            vistas << QStringLiteral("carga");
            esperaImportacion = cuandoAparezca<frmImporta>([&](frmImporta* importacion) {
                vistas << QStringLiteral("importación");
                importacion->reject();
            });
            QTest::mouseClick(carga->cmdMant(2), Qt::LeftButton);
            QTest::mouseClick(carga->cmdMant(5), Qt::LeftButton);
        });
        // AbrirNodo takes no argument, so the node has to be made current first. It is looked up
        // by the key kept under kRolClave, not by its position or its text, which may change.
        for (QTreeWidgetItemIterator i(lista->tvwDatos()); *i; ++i) {
            if ((*i)->data(0, frmListaDDJJ::kRolClave).toString() == QLatin1String("pend")) {
                lista->tvwDatos()->setCurrentItem(*i);
            }
        }
        lista->AbrirNodo();
        QTest::mouseClick(lista->cmdMant(6), Qt::LeftButton);
    });
    QTest::mouseClick(datos->cmdDeposito(), Qt::LeftButton);
    QCOMPARE(vistas, (QStringList{"lista", "carga", "importación"}));
    principal.close();
}

void tst_ventanaPrincipal::calculadora_data() {
    QTest::addColumn<bool>("hay");
    QTest::newRow("ninguna en PATH") << false;
    QTest::newRow("la primera que hay") << true;
}

void tst_ventanaPrincipal::calculadora() {
    QFETCH(bool, hay);
    Entorno e;
    QTemporaryDir bin;
    const QString marca = bin.filePath(QStringLiteral("iniciada"));
    if (hay) {
        QFile guion(bin.filePath(QStringLiteral("calc-prueba")));
        QVERIFY(guion.open(QIODevice::WriteOnly));
        // The script uses only the shell's own echo and an absolute path to the shell, so it works
        // with a PATH that holds nothing but the temporary folder.
        guion.write(QStringLiteral("#!/bin/sh\necho > '%1'\n").arg(marca).toUtf8());
        guion.close();
        // A file created with QFile is not executable, and a search through PATH skips files that
        // cannot be run.
        guion.setPermissions(guion.permissions() | QFile::ExeOwner | QFile::ExeUser);
    }
    // PATH is changed only around the trigger and restored before any check, because a failed
    // check returns from the function at once and would leave the whole process with the test's
    // PATH.
    const QByteArray pathAnterior = qgetenv("PATH");
    qputenv("PATH", bin.path().toUtf8());
    MDI principal(e.sesion());
    // The first name does not exist in either row, so success requires going on to the second one.
    // With an empty folder both fail and the error message appears.
    principal.calculadoras = {QStringLiteral("no-existe-calc"), QStringLiteral("calc-prueba")};
    principal.mnuCalculadora()->trigger();
    qputenv("PATH", pathAnterior);
    if (hay) {
        // The program runs in a process of its own and the mark may take a moment to appear, hence
        // the check that retries instead of looking once.
        QTRY_VERIFY(QFile::exists(marca));
        QVERIFY(e.mensajes.mostrados.isEmpty());
    } else {
        QCOMPARE(e.mensajes.textos(QStringLiteral("error")),
                 QStringList{QStringLiteral("La calculadora de Windows no está disponible.")});
    }
}

void tst_ventanaPrincipal::ayuda_data() {
    QTest::addColumn<bool>("instalada");
    QTest::newRow("instalada") << true;
    QTest::newRow("falta") << false;
}

void tst_ventanaPrincipal::ayuda() {
    QFETCH(bool, instalada);
    Entorno e;
    if (instalada) {
        copiarAyuda(e.carpeta());
    }
    MDI principal(e.sesion());
    principal.mnuContenido()->trigger();
    if (instalada) {
        QVERIFY(principal.ayuda());
        QVERIFY(principal.ayuda()->isVisible());
        QCOMPARE(principal.ayuda()->visor()->source(),
                 QUrl::fromLocalFile(e.carpeta() + QStringLiteral("/ayuda/index.html")));
        QCOMPARE(principal.ayuda()->visor()->documentTitle(), QStringLiteral("Ayuda de Calix"));
        QVERIFY(e.mensajes.mostrados.isEmpty());
    } else {
        QCOMPARE(e.mensajes.textos(QStringLiteral("error")),
                 QStringList{QStringLiteral("No se encuentra el archivo de ayuda ") + e.carpeta() +
                             QStringLiteral("/ayuda/index.html")});
    }
}

void tst_ventanaPrincipal::ayudaImagenesEntran_data() {
    QTest::addColumn<QString>("pagina");
    QTest::addColumn<bool>("crece");  // tiene imágenes más anchas que la ventana de 760 px
    QTest::newRow("index: achicadas por la página") << "index.html" << false;
    QTest::newRow("calidad: 1280 px") << "calidad.html" << true;
    QTest::newRow("historial: 1220 px") << "historial.html" << true;
    QTest::newRow("supervisión: 1100 px") << "supervision.html" << true;
    QTest::newRow("carga") << "carga.html" << true;
    QTest::newRow("respaldos") << "respaldos.html" << false;
}

void tst_ventanaPrincipal::ayudaImagenesEntran() {
    // Las imágenes de 1100 a 1280 px no se cortan ni piden correr la página de costado: la
    // ventana crece hasta donde da la pantalla y lo que igual no entra se achica.
    QFETCH(QString, pagina);
    QFETCH(bool, crece);
    Entorno e;
    copiarAyuda(e.carpeta());
    copiarImagenes(e.carpeta());
    frmAyuda ayuda(e.sesion());
    QVERIFY(ayuda.MostrarPagina(pagina));
    ayuda.show();
    // The sizes are looked at once the window is on screen, after it has been laid out.
    QVERIFY(QTest::qWaitForWindowExposed(&ayuda));
    QTextBrowser* visor = ayuda.visor();
    const int pantalla = ayuda.screen()->availableGeometry().width();
    if (crece) {
        // Having grown is required only where there is room: with a 1920 px screen a width of 760
        // fails, while on a screen of 760 or less the same width is accepted.
        QVERIFY2(ayuda.width() > 760 || pantalla <= 760,
                 qPrintable(QString::number(ayuda.width())));
    }
    // Cada imagen termina antes del borde de la vista: no hay que correr la página para verla.
    QTextDocument* documento = visor->document();
    int imagenes = 0;
    for (QTextBlock b = documento->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            if (!it.fragment().charFormat().isImageFormat()) {
                continue;
            }
            ++imagenes;
            // El rectángulo del bloque lo termina de acomodar antes de mirar su renglón.
            const qreal x = documento->documentLayout()->blockBoundingRect(b).x();
            // The fragment's position counts from the start of the document and the layout wants
            // it from the start of the block: a fragment at 125 in a block that begins at 120 is
            // looked up at 5.
            const QTextLine linea =
                b.layout()->lineForTextPosition(it.fragment().position() - b.position());
            QVERIFY(linea.isValid());
            // Right edge of the text actually laid out on the line, in document coordinates: a
            // block at 4, a line at 0 and 700 of natural width give 704, which must not exceed the
            // width of the view.
            const qreal borde = x + linea.x() + linea.naturalTextWidth();
            QVERIFY2(
                borde <= visor->viewport()->width(),
                qPrintable(QStringLiteral("%1 > %2").arg(borde).arg(visor->viewport()->width())));
        }
    }
    // Without this, a page with no images would pass without having compared anything.
    QVERIFY(imagenes > 0);
}

void tst_ventanaPrincipal::acercaDeDesdeElMenu() {
    Entorno e;
    MDI principal(e.sesion());
    bool derechos = false;
    auto espera = cuandoAparezca<frmAcercaDe>([&](frmAcercaDe* acerca) {
        derechos = acerca->findChild<QLabel*>(QStringLiteral("lblDerechos"))->isVisible();
        QTest::keyClick(acerca, Qt::Key_Escape);
    });
    // If Esc does not close the dialog, this closes it after 3 seconds so that the trigger can
    // return.
    QTimer guardia;
    guardia.setSingleShot(true);
    connect(&guardia, &QTimer::timeout, this, [] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            w->close();
        }
    });
    guardia.start(3000);
    principal.mnuAcercaDe()->trigger();
    // A single-shot timer stops being active when it fires, so finding it active proves that the
    // key closed the dialog and not the guard.
    QVERIFY(guardia.isActive());
    QVERIFY(derechos);
}

void tst_ventanaPrincipal::panelesDeEstado() {
    Entorno e;
    MDI principal(e.sesion());
    QStringList paneles;
    for (QLabel* p : principal.paneles()) {
        // Text and tooltip are joined with a bar; "KANA|" is a panel with no tooltip. The time and
        // date are compared with fixed values and nothing here sets them, so the test relies on
        // Entorno for a clock that stands still.
        paneles << p->text() + QLatin1Char('|') + p->toolTip();
    }
    QCOMPARE(paneles, (QStringList{"KANA|", "INS|Modo de inserción", "10:22|Hora actual",
                                   "14/03/2008|Fecha de hoy"}));
}

void tst_ventanaPrincipal::razonSocialSoloSeMuestra() {
    Entorno e;
    Principal p(e);
    QVERIFY(p.cargarSinBienvenida(QString::fromLatin1(Entorno::kCuitGuiones)));
    QLineEdit* razon = p.ventana.datosEmp()->txtRazonSoc();
    QVERIFY(razon->isReadOnly());
    razon->setFocus();
    // Adding and deleting are both tried: if the keys were accepted, three letters and one
    // deletion would leave "xy" in the text.
    QTest::keyClicks(razon, QStringLiteral("xyz"));
    QTest::keyClick(razon, Qt::Key_Backspace);
    QCOMPARE(razon->text(), QStringLiteral("Cooperativa Ostera Ltda."));
    p.ventana.close();
}

void tst_ventanaPrincipal::ayudaF1_data() {
    QTest::addColumn<QString>("ventana");  // nombre de la ventana al frente; vacío: la principal
    QTest::addColumn<bool>("modal");
    QTest::addColumn<bool>("caja");  // F1 en una caja de mensajes de esa ventana
    QTest::addColumn<QString>("pagina");
    QTest::newRow("principal") << "" << false << false << "inicio.html";
    QTest::newRow("lotes") << "frmListaDDJJ" << true << false << "lotes.html";
    QTest::newRow("caja sobre los lotes") << "frmListaDDJJ" << true << true << "lotes.html";
    QTest::newRow("destino") << "FrmRutaXml" << true << false << "resultados.html";
    QTest::newRow("importación") << "frmImporta" << true << false << "importacion.html";
    QTest::newRow("carga") << "frmControl" << true << false << "carga.html";
    QTest::newRow("bienvenida") << "frmInicioMensaje" << true << false << "inicio.html";
    QTest::newRow("acerca de") << "frmAcercaDe" << true << false << "index.html";
    // Sin página propia vale la de su dueña, la principal.
    QTest::newRow("sin página propia") << "otra" << false << false << "inicio.html";
}

void tst_ventanaPrincipal::ayudaF1() {
    QFETCH(QString, ventana);
    QFETCH(bool, modal);
    QFETCH(bool, caja);
    QFETCH(QString, pagina);
    Entorno e;
    copiarAyuda(e.carpeta());
    MDI principal(e.sesion());
    principal.show();
    // The dialog and the box live on the stack and have parents. They are destroyed in reverse
    // order, aviso, frente, principal, so each child leaves its parent before the parent would
    // delete it. The order of these declarations must be kept; campo, created with new, belongs to
    // frente.
    QDialog frente(&principal);
    // A plain QDialog with the form's object name stands in for the real form, so the page has to
    // be found by that name and not by the class.
    frente.setObjectName(ventana);
    auto* campo = new QLineEdit(&frente);
    QMessageBox aviso(QMessageBox::Information, QStringLiteral("Atención !!!"),
                      QStringLiteral("aviso"), QMessageBox::Ok, &frente);
    // Widget that receives F1: the main window, a field inside the dialog or the message box. With
    // the field, the key starts at a child and the help must still find out which window it is in.
    QWidget* donde = &principal;
    if (!ventana.isEmpty()) {
        if (modal) {
            // Modality is set before show because it has no effect on a window that is already
            // visible. With show instead of exec, control comes back and the test can send the
            // key.
            frente.setWindowModality(Qt::ApplicationModal);
        }
        frente.show();
        donde = campo;
        if (caja) {
            aviso.setWindowModality(Qt::ApplicationModal);
            aviso.show();
            donde = &aviso;
        }
    }
    QTest::keyClick(donde, Qt::Key_F1);
    QVERIFY(principal.ayuda());
    QVERIFY(principal.ayuda()->isVisible());
    QCOMPARE(principal.ayuda()->visor()->source(),
             QUrl::fromLocalFile(e.carpeta() + QStringLiteral("/ayuda/") + pagina));
    // Con una ventana modal al frente la ayuda es suya: si no, quedaría bloqueada.
    QWidget* duena = caja    ? static_cast<QWidget*>(&aviso)
                     : modal ? static_cast<QWidget*>(&frente)
                             : static_cast<QWidget*>(&principal);
    QCOMPARE(principal.ayuda()->parentWidget(), duena);
    // F1 en la misma ayuda lleva al contenido.
    QTest::keyClick(principal.ayuda()->visor(), Qt::Key_F1);
    QCOMPARE(principal.ayuda()->visor()->source(),
             QUrl::fromLocalFile(e.carpeta() + QStringLiteral("/ayuda/index.html")));
    QVERIFY(e.mensajes.mostrados.isEmpty());
    aviso.hide();
    frente.hide();
}

void tst_ventanaPrincipal::ayudaConLaListaAbierta() {
    Entorno e;
    copiarAyuda(e.carpeta());
    Principal p(e);
    MDI& principal = p.ventana;
    QVERIFY(p.cargarSinBienvenida());
    e.agregarLote(4);
    QStringList vistos;
    // Everything is checked inside the handler, since the click that opens the list does not
    // return until the list is closed. That is why closing it is the last step.
    auto espera = cuandoAparezca<frmListaDDJJ>([&](frmListaDDJJ* lista) {
        // F1 en la lista modal: su página, en una ayuda que se puede usar con la lista abierta.
        QTest::keyClick(lista->grdDatos(), Qt::Key_F1);
        QVERIFY(principal.ayuda());
        vistos << principal.ayuda()->visor()->source().fileName();
        QCOMPARE(principal.ayuda()->parentWidget(), lista);
        // La barra de menús está bloqueada por la lista: Alt+U despliega igual "Ayuda".
        QTest::keyClick(lista->grdDatos(), Qt::Key_U, Qt::AltModifier);
        QVERIFY(principal.menuAyuda()->isVisible());
        // The open menu is a popup and would take the keyboard and mouse, so it is hidden before
        // going on.
        principal.menuAyuda()->hide();
        principal.mnuContenido()->trigger();
        vistos << principal.ayuda()->visor()->source().fileName();
        QCOMPARE(principal.ayuda()->parentWidget(), lista);
        principal.ayuda()->close();
        QTest::mouseClick(lista->cmdMant(6), Qt::LeftButton);
    });
    QTest::mouseClick(principal.datosEmp()->cmdDeposito(), Qt::LeftButton);
    QCOMPARE(vistos, (QStringList{"lotes.html", "index.html"}));
    QVERIFY(e.mensajes.mostrados.isEmpty());
    principal.close();
}

void tst_ventanaPrincipal::dialogosDeQtEnCastellano() {
    // A QLocale built without arguments copies the current default, so it has to be taken before
    // the language is loaded for there to be something to go back to.
    const QLocale previo;
    QTranslator* traductor = CargarIdiomaQt(this);
    QVERIFY2(traductor, "faltan las traducciones de Qt (paquete qt6-translations-l10n)");
    // The comparisons return from the function when they fail; the guard undoes the change in that
    // case too, and the other tests do not inherit the language. The translator is removed from
    // the application before it is deleted.
    const auto fin = qScopeGuard([&] {
        QCoreApplication::removeTranslator(traductor);
        delete traductor;
        QLocale::setDefault(previo);
    });
    // Built after the translator is installed, because the buttons take their text when they are
    // created.
    QMessageBox caja(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("x"),
                     QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(caja.button(QMessageBox::Yes)->text(), QStringLiteral("&Sí"));
    QCOMPARE(caja.button(QMessageBox::Cancel)->text(), QStringLiteral("Cancelar"));
    QCOMPARE(caja.button(QMessageBox::Ok)->text(), QStringLiteral("Aceptar"));
    QFileDialog dialogo(nullptr, QStringLiteral("Abrir"));
    // Qt's own dialog is made of child widgets that findChildren can go through; the system's
    // dialog would offer no labels or buttons to read.
    dialogo.setOption(QFileDialog::DontUseNativeDialog);
    dialogo.setAcceptMode(QFileDialog::AcceptOpen);
    QStringList rotulos;
    for (const QLabel* l : dialogo.findChildren<QLabel*>()) {
        rotulos << l->text();
    }
    QStringList botones;
    for (const QPushButton* b : dialogo.findChildren<QPushButton*>()) {
        botones << b->text();
    }
    // On failure the message lists the texts that were found, which shows whether the translation
    // is missing or merely worded differently.
    QVERIFY2(rotulos.contains(QStringLiteral("&Nombre de fichero:")),
             qPrintable(rotulos.join('|')));
    QVERIFY2(botones.contains(QStringLiteral("&Abrir")), qPrintable(botones.join('|')));
    QVERIFY2(botones.contains(QStringLiteral("Cancelar")), qPrintable(botones.join('|')));
}

QTEST_MAIN(tst_ventanaPrincipal)
#include "tst_ventanaPrincipal.moc"
