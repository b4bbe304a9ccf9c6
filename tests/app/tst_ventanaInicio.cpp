/*
 * Runs the start of the application and the "about" dialog with no user present. Each test builds
 * its own Entorno, which provides the folder, the session and the record of messages shown. The
 * start tests call Principal::cargar and then look at what it leaves behind: window title, icon
 * file, messages and local connection. The dialog test blocks in exec, so its checks and its key
 * press are queued beforehand.
 */
#include <QImageReader>
#include <QLabel>
#include <QTimer>
#include <QtTest>

#include "Principal.h"
#include "app/frmAcercaDe.h"

class tst_ventanaInicio : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void arranqueMuestraEstadosYTitulo();
    void arranqueFallidoTermina();
    void iconoQueNoSeGraba();
    void acercaDeSeCierraConTecla_data();
    void acercaDeSeCierraConTecla();
};

void tst_ventanaInicio::arranqueMuestraEstadosYTitulo() {
    Entorno e;
    Principal p(e);
    QVERIFY(p.cargar());
    QCOMPARE(p.ventana.windowTitle(),
             QStringLiteral("Operativo Varesta de Domicilios en la Provincia de Norvana - "
                            "Relevamientos del Sur S.A."));
    QImageReader icono(e.carpeta() + QStringLiteral("/Calix.ico"));
    QCOMPARE(icono.format(), QByteArray("ico"));
    QCOMPARE(icono.size(), QSize(32, 32));
    QVERIFY(e.mensajes.mostrados.isEmpty());
}

void tst_ventanaInicio::arranqueFallidoTermina() {
    Entorno e;
    Principal p(e);
    QVERIFY(!p.cargar(QString()));
    QCOMPARE(e.mensajes.textos(),
             QStringList{QStringLiteral(
                 "El ingreso al sistema se debe realizar por medio del módulo Tanux.")});
}

void tst_ventanaInicio::iconoQueNoSeGraba() {
    // Una carpeta con el nombre del ícono: no se puede grabar, se avisa y el arranque sigue.
    Entorno e;
    const QString ruta = e.carpeta() + QStringLiteral("/Calix.ico");
    QVERIFY(QDir().mkdir(ruta));
    Principal p(e);
    QVERIFY(p.cargar());
    const QStringList avisos = e.mensajes.textos(QStringLiteral("advertencia"));
    QCOMPARE(avisos.size(), 1);
    QVERIFY2(
        avisos[0].startsWith(QStringLiteral("No se pudo grabar el ícono de la aplicación en ") +
                             ruta + QStringLiteral(".\r\n")),
        qPrintable(avisos[0]));
    // The count with no filter must also be 1: besides the warning there is no message of another
    // kind.
    QCOMPARE(e.mensajes.mostrados.size(), 1);
    QVERIFY(QFileInfo(ruta).isDir());
    QVERIFY(e.sesion().conexionLocal.EstaAbierta());
}

void tst_ventanaInicio::acercaDeSeCierraConTecla_data() {
    QTest::addColumn<int>("tecla");
    QTest::addColumn<QString>("texto");
    QTest::newRow("letra") << int(Qt::Key_A) << "a";
    QTest::newRow("Enter") << int(Qt::Key_Return) << "\r";
    QTest::newRow("Esc") << int(Qt::Key_Escape) << "\x1b";
}

void tst_ventanaInicio::acercaDeSeCierraConTecla() {
    QFETCH(int, tecla);
    QFETCH(QString, texto);
    Entorno e;
    frmAcercaDe acerca(e.sesion());
    acerca.comienzo = false;
    // The zero timer fires once exec is running its event loop, when the dialog is already shown;
    // before that isVisible would be false for both labels.
    QTimer::singleShot(0, &acerca, [&] {
        QVERIFY(acerca.findChild<QLabel*>(QStringLiteral("lblDerechos"))->isVisible());
        QVERIFY(!acerca.findChild<QLabel*>(QStringLiteral("lblInicializando"))->isVisible());
        QKeyEvent ev(QEvent::KeyPress, tecla, Qt::NoModifier, texto);
        QApplication::sendEvent(&acerca, &ev);
    });
    // If the key does not close the dialog, done(99) ends exec after 3 seconds and the comparison
    // with Accepted fails instead of the test hanging.
    QTimer guardia;
    guardia.setSingleShot(true);
    connect(&guardia, &QTimer::timeout, &acerca, [&] { acerca.done(99); });
    guardia.start(3000);
    QCOMPARE(acerca.exec(), int(QDialog::Accepted));
    QVERIFY(!acerca.temporizador()->isActive());
    QVERIFY(e.mensajes.mostrados.isEmpty());
}

QTEST_MAIN(tst_ventanaInicio)
#include "tst_ventanaInicio.moc"
