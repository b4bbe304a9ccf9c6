#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>
#include <QtTest>

#include "Principal.h"
#include "app/frmDatosEmp.h"
#include "app/frmInicioMensaje.h"
#include "backup/frmRespaldos.h"
#include "batches/frmListaDDJJ.h"
#include "capture/frmControl.h"
#include "import/Fixtura.h"
#include "import/frmImporta.h"
#include "services/CRegistros.h"

// La aplicación entera sólo con el teclado, como un operador nuevo: de la bienvenida a la
// generación, y las copias de respaldo desde cualquier ventana.
class tst_recorridoTeclado : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void recorridoCompleto();
    void respaldosConLaListaAbierta();
};

namespace {

// Donde cae una tecla: el control con el foco, o la ventana si ninguno lo tiene.
QWidget* foco(QWidget* ventana) {
    QWidget* w = QApplication::focusWidget();
    return w ? w : ventana;
}

// La ventana modal al frente, como la ve quien usa el teclado (sin pantalla no pasa sola).
void alFrente(QWidget* ventana) {
    QApplication::setActiveWindow(ventana);
    QVERIFY(QTest::qWaitForWindowActive(ventana));
}

void alt(QWidget* ventana, Qt::Key tecla) {
    QTest::keyClick(foco(ventana), tecla, Qt::AltModifier);
}

void tecla(QWidget* ventana, Qt::Key t, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QTest::keyClick(foco(ventana), t, m);
}

// Un código postal del partido 55 con una sola localidad.
qint32 codigoDeUnaLocalidad(Sesion& s) {
    return s.conexionSistema
        .Escalar(QStringLiteral("SELECT id_cpostal FROM CPostal_lnk_pdos WHERE id_partido=55 "
                                "GROUP BY id_cpostal HAVING count(*)=1 ORDER BY id_cpostal "
                                "LIMIT 1"))
        .toInt();
}

}  // namespace

void tst_recorridoTeclado::recorridoCompleto() {
    // Bienvenida, lista de lotes, carga vacía, importación de dos planillas, carga de sus
    // parcelas, Xml e Intro después del aviso: el foco termina en la grilla de lotes y no hay
    // una segunda generación.
    Entorno e;
    Principal p(e);
    QVERIFY(p.cargar());
    e.agregarLote(1);
    QByteArray contenido;
    for (int i = 0; i < 4; ++i) {
        fixtura::Parcela parcela;
        parcela.planilla = 1 + i / 2;
        parcela.pda = 100 + i;
        contenido += fixtura::linea(parcela) + "\r\n";
    }
    e.dialogos.respuestas << fixtura::escribir(e, QStringLiteral("planillas.txt"), contenido);
    const QString codigo = QString::number(codigoDeUnaLocalidad(e.sesion()));
    QStringList pasos;
    int generaciones = 0;
    QWidget* focoFinal = nullptr;
    QWidget* grillaLotes = nullptr;
    std::unique_ptr<QTimer> esperaCarga, esperaImportacion;

    auto esperaBienvenida = cuandoAparezca<frmInicioMensaje>([&](frmInicioMensaje* b) {
        pasos << QStringLiteral("bienvenida");
        alFrente(b);
        tecla(b, Qt::Key_Return);
    });
    p.ventana.show();
    QApplication::setActiveWindow(&p.ventana);
    QVERIFY(QTest::qWaitForWindowActive(&p.ventana));
    p.ventana.CompletarCarga();
    QVERIFY(p.ventana.datosEmp());
    // Cerrada la bienvenida, la ventana principal vuelve al frente con Datos generales.
    QApplication::setActiveWindow(&p.ventana);
    QVERIFY(QTest::qWaitForWindowActive(&p.ventana));
    p.ventana.area()->setActiveSubWindow(p.ventana.datosEmp()->subVentana());

    auto esperaLista = cuandoAparezca<frmListaDDJJ>([&](frmListaDDJJ* lista) {
        pasos << QStringLiteral("lista");
        alFrente(lista);
        grillaLotes = lista->grdDatos();
        lista->elegirDestino = [&](QString& ruta) {
            ruta = e.carpeta();
            return true;
        };
        lista->generar = [&](Sesion& s, const QString& ruta) {
            ++generaciones;
            s.conexionLocal.Ejecutar(
                QStringLiteral("UPDATE Parcelas SET par_Enviado=1, par_FecEnvio=? WHERE "
                               "par_Cargado=1"),
                {QStringLiteral("2008-03-14 10:22:33")});
            s.mensajes->MostrarInformacion(QStringLiteral("Archivo Generado"));
            return salida::Generado{
                true, ruta + QStringLiteral("/paquete.zip"), 4, e.reloj.momento, {}};
        };
        esperaCarga = cuandoAparezca<frmControl>([&](frmControl* carga) {
            pasos << QStringLiteral("carga");
            alFrente(carga);
            esperaImportacion = cuandoAparezca<frmImporta>([&](frmImporta* importacion) {
                pasos << QStringLiteral("importación");
                alFrente(importacion);
                alt(importacion, Qt::Key_S);
                QTRY_COMPARE(importacion->vista(), frmImporta::Vista::Resultados);
                tecla(importacion, Qt::Key_Escape);
                QVERIFY(!importacion->isVisible());
            });
            alt(carga, Qt::Key_I);
            QTRY_VERIFY(pasos.contains(QStringLiteral("importación")) &&
                        carga->dbgParcela()->model()->rowCount() == 4);
            // Sin pantalla la ventana no vuelve sola al frente: el foco es el que tendrá al volver.
            QCOMPARE(carga->focusWidget(), static_cast<QWidget*>(carga->dbgParcela()));
            alFrente(carga);
            // La primera parcela se escribe entera; las demás repiten el domicilio con Ctrl+D.
            tecla(carga, Qt::Key_Return);
            QCOMPARE(carga->estado(), frmControl::Editando);
            QTest::keyClicks(foco(carga), QStringLiteral("Mitre"));
            tecla(carga, Qt::Key_Tab);
            QTest::keyClicks(foco(carga), QStringLiteral("12"));
            tecla(carga, Qt::Key_Tab);
            QTest::keyClicks(foco(carga), codigo);
            // Un código completo con una sola localidad pasa solo al estado; si no, Tab.
            for (int i = 0; i < 3 && !carga->findChild<QCheckBox*>(QStringLiteral("chkEstado"))
                                          ->parentWidget()
                                          ->isAncestorOf(QApplication::focusWidget());
                 ++i) {
                tecla(carga, Qt::Key_Tab);
            }
            tecla(carga, Qt::Key_E);
            tecla(carga, Qt::Key_Return, Qt::ControlModifier);
            for (int i = 1; i < 4; ++i) {
                QCOMPARE(carga->estado(), frmControl::Editando);
                tecla(carga, Qt::Key_D, Qt::ControlModifier);
                QTest::keyClicks(foco(carga), QString::number(12 + 2 * i));
                tecla(carga, Qt::Key_E);
                tecla(carga, Qt::Key_Return, Qt::ControlModifier);
            }
            QCOMPARE(carga->estado(), frmControl::Editado);
            alt(carga, Qt::Key_S);
        });
        tecla(lista, Qt::Key_Tab);
        tecla(lista, Qt::Key_Return);
        QCOMPARE(lista->focusWidget(), grillaLotes);
        alFrente(lista);
        alt(lista, Qt::Key_X);
        QTRY_COMPARE(generaciones, 1);
        // El aviso se cerró con Intro: el foco está en la grilla y Tab, Intro van al árbol.
        QTRY_COMPARE(QApplication::focusWidget(), grillaLotes);
        tecla(lista, Qt::Key_Tab);
        tecla(lista, Qt::Key_Return);
        QTest::qWait(300);
        focoFinal = QApplication::focusWidget();
        alt(lista, Qt::Key_S);
    });
    alt(p.ventana.datosEmp()->subVentana(), Qt::Key_I);
    QTRY_VERIFY(pasos.contains(QStringLiteral("lista")));
    QTRY_VERIFY(!esperaLista->isActive());
    QCOMPARE(pasos, (QStringList{"bienvenida", "lista", "carga", "importación"}));
    QCOMPARE(generaciones, 1);
    QCOMPARE(focoFinal, grillaLotes);
    QCOMPARE(e.cajas.textos().filter(QStringLiteral("No Quedan Parcelas Pendientes")).size(), 1);
    QCOMPARE(e.sesion()
                 .conexionLocal
                 .Escalar(QStringLiteral("SELECT count(*) FROM Parcelas WHERE par_Cargado=1 AND "
                                         "par_Calle='Mitre' AND par_EstEd=1"))
                 .toInt(),
             4);
    p.ventana.close();
}

void tst_recorridoTeclado::respaldosConLaListaAbierta() {
    // Ctrl+Mayús+R abre las copias de respaldo también con la lista de lotes al frente, donde
    // Alt+A es "Agregar"; el menú muestra la tecla.
    Entorno e;
    Principal p(e);
    QVERIFY(p.cargarSinBienvenida());
    e.agregarLote(4);
    QCOMPARE(p.ventana.mnuRespaldos()->shortcut(), MDI::kTeclaRespaldos);
    QStringList vistos;
    std::unique_ptr<QTimer> esperaRespaldos;
    auto espera = cuandoAparezca<frmListaDDJJ>([&](frmListaDDJJ* lista) {
        alFrente(lista);
        esperaRespaldos = cuandoAparezca<frmRespaldos>([&](frmRespaldos* r) {
            vistos << QStringLiteral("respaldos sobre ") + r->parentWidget()->objectName();
            r->reject();
        });
        lista->grdDatos()->setFocus();
        tecla(lista, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(!vistos.isEmpty());
        QCOMPARE(lista->estado(), frmListaDDJJ::ConLotes);  // no pasó a un alta
        alFrente(lista);
        alt(lista, Qt::Key_S);
    });
    QTest::mouseClick(p.ventana.datosEmp()->cmdDeposito(), Qt::LeftButton);
    QCOMPARE(vistos, QStringList{"respaldos sobre frmListaDDJJ"});
    p.ventana.close();
}

QTEST_MAIN(tst_recorridoTeclado)
#include "tst_recorridoTeclado.moc"
