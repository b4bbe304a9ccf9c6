#include <QLabel>
#include <QTimer>
#include <QtTest>

#include "app/MDI.h"
#include "app/frmAcercaDe.h"
#include "support/Entorno.h"

class tst_ventanaInicio : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void arranqueMuestraEstadosYTitulo();
    void arranqueFallidoTermina();
    void acercaDeSeCierraConTecla_data();
    void acercaDeSeCierraConTecla();
};

void tst_ventanaInicio::arranqueMuestraEstadosYTitulo() {
    Entorno e;
    MDI principal(e.sesion());
    QVERIFY(principal.Cargar(QString::fromLatin1(Entorno::kCuit)));
    QCOMPARE(principal.windowTitle(),
             QStringLiteral("Operativo Varesta de Domicilios en la Provincia de Norvana - "
                            "Relevamientos del Sur S.A."));
    QVERIFY(QFile::exists(e.carpeta() + QStringLiteral("/Calix.ico")));
}

void tst_ventanaInicio::arranqueFallidoTermina() {
    Entorno e;
    MDI principal(e.sesion());
    QVERIFY(!principal.Cargar(QString()));
    QCOMPARE(e.mensajes.textos(),
             QStringList{QStringLiteral(
                 "El ingreso al sistema se debe realizar por medio del módulo Tanux.")});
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
    QTimer::singleShot(0, &acerca, [&] {
        QVERIFY(acerca.findChild<QLabel*>(QStringLiteral("lblDerechos"))->isVisible());
        QVERIFY(!acerca.findChild<QLabel*>(QStringLiteral("lblInicializando"))->isVisible());
        QKeyEvent ev(QEvent::KeyPress, tecla, Qt::NoModifier, texto);
        QApplication::sendEvent(&acerca, &ev);
    });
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
