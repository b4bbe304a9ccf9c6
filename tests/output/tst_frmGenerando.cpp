#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QtTest>

#include "Paquete.h"
#include "data/general.h"
#include "output/frmGenerando.h"
#include "services/Transaccion.h"

// La ventana de avance de la generación: muestra la etapa con el puntero de espera y ESC corta
// la corrida antes de las marcas.
class tst_frmGenerando : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void escCancela();
    void muestraEtapas();
};

namespace {

struct Escena {
    Entorno e;
    QTemporaryDir destino;
    explicit Escena(int n) { paquete::loteCargado(e, n); }
};

}  // namespace

void tst_frmGenerando::escCancela() {
    Escena s(30);
    // Un zip que no termina: sólo ESC saca a la corrida de la espera.
    QFile zip(s.e.carpeta() + "/zip");
    QVERIFY(zip.open(QIODevice::WriteOnly));
    zip.write("#!/bin/sh\nexec sleep 60\n");
    zip.close();
    QVERIFY(zip.setPermissions(zip.permissions() | QFile::ExeOwner));

    frmGenerando ventana;
    // El aviso final no queda debajo de la ventana de avance ni con el puntero de espera.
    bool avanceAlAvisar = true;
    bool esperaAlAvisar = true;
    s.e.cajas.alMostrar = [&] {
        avanceAlAvisar = ventana.isVisible();
        esperaAlAvisar = QApplication::overrideCursor() != nullptr;
    };
    bool espera = false;
    QTimer::singleShot(300, &ventana, [&] {
        espera = QApplication::overrideCursor() &&
                 QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        QTest::keyClick(&ventana, Qt::Key_Escape);
    });
    QElapsedTimer reloj;
    reloj.start();
    const salida::Generado g = ventana.Generar(s.e.sesion(), s.destino.path());
    QVERIFY(reloj.elapsed() < 30000);
    QVERIFY(espera);
    QVERIFY(!g.hecho);
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(!ventana.isVisible());
    QVERIFY(!avanceAlAvisar);
    QVERIFY(!esperaAlAvisar);
    QCOMPARE(s.e.cajas.textos(),
             QStringList{"Generación cancelada por el usuario: no se marcó ninguna parcela como "
                         "enviada."});
    QCOMPARE(paquete::contar(s.e, "SELECT count(*) FROM Parcelas WHERE par_Enviado=1"), 0);
    QCOMPARE(paquete::archivos(s.destino.path()), QStringList());
}

void tst_frmGenerando::muestraEtapas() {
    frmGenerando ventana;
    ventana.Etapa(salida::EtapaGeneracion::Escribiendo);
    ventana.Registros(250, 1000);
    QCOMPARE(ventana.lblEtapa()->text(), QStringLiteral("Escribiendo los registros: 250 de 1000"));
    QCOMPARE(ventana.prgAvance()->value(), 250);
    ventana.Etapa(salida::EtapaGeneracion::Controlando);
    QCOMPARE(ventana.lblEtapa()->text(), QStringLiteral("Controlando el paquete..."));
    // Fuera de una corrida ESC cierra como cualquier ventana; dentro, sólo pide cancelar.
    QVERIFY(!ventana.Cancelado());
}

QTEST_MAIN(tst_frmGenerando)
#include "tst_frmGenerando.moc"
