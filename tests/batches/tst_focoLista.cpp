#include <QApplication>
#include <QLineEdit>
#include <QtTest>

#include "VentanaLista.h"
#include "support/Entorno.h"

// Dónde queda el foco de la lista de lotes después de cada acción: Intro nunca repite la acción
// que terminó.
class tst_focoLista : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void despuesDeCadaAccion_data();
    void despuesDeCadaAccion();
    void introDespuesDeGenerar();
    void sinLotes();
};

void tst_focoLista::despuesDeCadaAccion_data() {
    // Las teclas van al control con el foco, como las escribe quien no usa el ratón.
    QTest::addColumn<QString>("teclas");
    QTest::addColumn<QString>("destino");  // del foco: "grilla" o "número"
    QTest::newRow("Alt+A") << "alt+a"
                           << "número";
    QTest::newRow("Alt+A, número, Intro, Intro (Acep)") << "alt+a 7 intro intro"
                                                        << "grilla";
    QTest::newRow("Alt+A, Alt+P (Acep)") << "alt+a 8 alt+p"
                                         << "grilla";
    QTest::newRow("Alt+A, Alt+C (Canc)") << "alt+a 7 alt+c"
                                         << "grilla";
    QTest::newRow("Alt+A, Esc") << "alt+a 7 esc"
                                << "grilla";
    QTest::newRow("Alt+A, Acep con un lote repetido") << "alt+a 1 alt+p"
                                                      << "número";
    QTest::newRow("Alt+H (Historial)") << "alt+h"
                                       << "grilla";
    QTest::newRow("Alt+E (Eliminar), No") << "alt+e"
                                          << "grilla";
    QTest::newRow("Alt+X (Xml)") << "alt+x"
                                 << "grilla";
    QTest::newRow("Intro en el árbol (la carga)") << "tab intro"
                                                  << "grilla";
}

void tst_focoLista::despuesDeCadaAccion() {
    QFETCH(QString, teclas);
    QFETCH(QString, destino);
    Entorno e;
    QVERIFY(e.arrancar());
    e.agregarLote(1);
    e.agregarParcela(1, 7, 1, true);
    VentanaLista v(e);
    v.lista.abrirHistorial = [] {};
    v.lista.abrirControl = [](const QString&, const QString&) {};
    v.lista.elegirDestino = [&](QString& ruta) {
        ruta = e.carpeta();
        return true;
    };
    v.lista.generar = [](Sesion&, const QString&) { return salida::Generado{}; };
    activar(v.lista);
    v.lista.grdDatos()->setFocus();
    for (const QString& t : teclas.split(QLatin1Char(' '))) {
        QWidget* w = foco(v.lista);
        if (t.startsWith(QLatin1String("alt+"))) {
            QTest::keyClick(w, t.back().toLatin1(), Qt::AltModifier);
            // El atajo pulsa el botón como un clic animado: llega un instante después.
            QTest::qWait(250);
        } else if (t == QLatin1String("intro")) {
            QTest::keyClick(w, Qt::Key_Return);
        } else if (t == QLatin1String("esc")) {
            QTest::keyClick(w, Qt::Key_Escape);
        } else if (t == QLatin1String("tab")) {
            QTest::keyClick(w, Qt::Key_Tab);
        } else {
            QTest::keyClicks(w, t);
        }
    }
    QWidget* esperado = destino == QStringLiteral("número")
                            ? static_cast<QWidget*>(v.lista.txtNro())
                            : v.lista.grdDatos();
    QTRY_COMPARE(QApplication::focusWidget(), esperado);
}

void tst_focoLista::introDespuesDeGenerar() {
    // Tras "Archivo Generado", Tab e Intro (lo que dice la ayuda) van al árbol y abren la carga;
    // no vuelven a pulsar "Xml" aunque quede una parcela grabada sin enviar.
    Entorno e;
    QVERIFY(e.arrancar());
    e.agregarLote(1);
    e.agregarParcela(1, 7, 1, true);
    VentanaLista v(e);
    int generaciones = 0;
    int cargas = 0;
    v.lista.abrirControl = [&](const QString&, const QString&) { ++cargas; };
    v.lista.elegirDestino = [&](QString& ruta) {
        ruta = e.carpeta();
        return true;
    };
    v.lista.generar = [&](Sesion& s, const QString&) {
        ++generaciones;
        s.mensajes->MostrarInformacion(QStringLiteral("Archivo Generado"));
        return salida::Generado{};
    };
    activar(v.lista);
    v.lista.grdDatos()->setFocus();
    QTest::keyClick(foco(v.lista), Qt::Key_X, Qt::AltModifier);
    QTRY_COMPARE(generaciones, 1);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(v.lista.grdDatos()));
    QTest::keyClick(foco(v.lista), Qt::Key_Tab);
    QTest::keyClick(foco(v.lista), Qt::Key_Return);
    QCOMPARE(generaciones, 1);
    QCOMPARE(cargas, 1);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(v.lista.grdDatos()));
}

void tst_focoLista::sinLotes() {
    // Sin lotes la grilla está apagada: tras cancelar un alta el foco queda en "Agregar".
    Entorno e;
    QVERIFY(e.arrancar());
    VentanaLista v(e);
    activar(v.lista);
    QTest::keyClick(foco(v.lista), Qt::Key_A, Qt::AltModifier);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(v.lista.txtNro()));
    QTest::keyClick(foco(v.lista), Qt::Key_Escape);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(v.lista.cmdMant(0)));
    QVERIFY(!v.lista.cmdMant(6)->hasFocus());
}

QTEST_MAIN(tst_focoLista)
#include "tst_focoLista.moc"
