/*
 * Checks the Tag texts that drive form controls: reading a key from a list of KEY=value; pairs,
 * deciding whether a state meets a condition, and applying both to real widgets. LeerTag and
 * CumpleCondicion are tested alone first; AplicarEstado, ValidarDatos and LimpiarControles are
 * then tested on controls carrying such tags. The effects of a tag appear when one of these calls
 * runs, not when the property is written.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "services/CFormularioVentanas.h"
#include "support/Dobles.h"

class tst_etiquetas : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void leerTag_data();
    void leerTag();
    void condicion_data();
    void condicion();
    void aplicarEstado();
    void validarYLimpiar();
};

void tst_etiquetas::leerTag_data() {
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("clave");
    QTest::addColumn<bool>("presente");
    QTest::addColumn<QString>("valor");
    QTest::newRow("con ; inicial") << ";ACC=BUSCAR;"
                                   << "ACC" << true << "BUSCAR";
    QTest::newRow("sin la clave") << "DTA=dtaControl;"
                                  << "ACC" << false << "";
    QTest::newRow("clave al comienzo") << "DTA=dtaControl;"
                                       << "DTA" << true << "dtaControl";
    // A key with nothing after the equals sign is present with an empty value, which differs from
    // a missing key: further down, an empty VISIBLE hides a control.
    QTest::newRow("valor vacío") << "ENABLED=%2%3%;VISIBLE=;REQ=SI;"
                                 << "VISIBLE" << true << "";
    // The key must match whole: XACC ends in ACC but does not answer for it.
    QTest::newRow("no confunde sufijos") << ";XACC=Z;ACC=O;"
                                         << "ACC" << true << "O";
    QTest::newRow("sin ; final") << "ACC=X;ENABLED=6"
                                 << "ENABLED" << true << "6";
    QTest::newRow("mayúsculas exactas") << ";acc=A;"
                                        << "ACC" << false << "";
}

void tst_etiquetas::leerTag() {
    QFETCH(QString, tag);
    QFETCH(QString, clave);
    QFETCH(bool, presente);
    QFETCH(QString, valor);
    // Starts with leftover text so the rows without the key prove that LeerTag empties the output
    // instead of leaving it untouched.
    QString leido = QStringLiteral("basura");
    QCOMPARE(CFormulario::LeerTag(tag, clave, leido), presente);
    QCOMPARE(leido, valor);
}

void tst_etiquetas::condicion_data() {
    QTest::addColumn<QString>("condicion");
    QTest::addColumn<QList<int>>("cumple");
    QTest::addColumn<QList<int>>("noCumple");
    // A number counts when it stands between two percent signs; the final 1 has no closing sign,
    // so state 1 does not meet the condition.
    QTest::newRow("lista sin cierre") << "%2%3%1" << QList<int>{2, 3} << QList<int>{1, 0, 4};
    QTest::newRow("lista desordenada")
        << "%1%4%5%0%" << QList<int>{0, 1, 4, 5} << QList<int>{2, 3, 6};
    QTest::newRow("negación") << "!4" << QList<int>{5, 6, 8} << QList<int>{4};
    QTest::newRow("número") << "6" << QList<int>{6} << QList<int>{4, 5, 8, 16};
    // An empty condition is met by none of the states tried, so it does not mean "no restriction".
    QTest::newRow("vacía") << "" << QList<int>{} << QList<int>{0, 1, 2, 6};
    // State 0 is refused although the character 0 appears inside 10: numbers are compared whole.
    QTest::newRow("lista no toma prefijos") << "%1%10%" << QList<int>{1, 10} << QList<int>{0};
}

void tst_etiquetas::condicion() {
    QFETCH(QString, condicion);
    QFETCH(QList<int>, cumple);
    QFETCH(QList<int>, noCumple);
    for (int e : cumple) {
        QVERIFY2(CFormulario::CumpleCondicion(condicion, e), qPrintable(QString::number(e)));
    }
    for (int e : noCumple) {
        QVERIFY2(!CFormulario::CumpleCondicion(condicion, e), qPrintable(QString::number(e)));
    }
}

void tst_etiquetas::aplicarEstado() {
    QWidget ventana;
    auto* salir = new QPushButton(&ventana);
    salir->setProperty("Tag", QStringLiteral(";ACC=S;ENABLED=%1%4%5%0%;VISIBLE=%1%5%0%;"));
    auto* oculto = new QPushButton(&ventana);
    oculto->setProperty("Tag", QStringLiteral(";ACC=M;VISIBLE=;"));
    auto* sinEnabled = new QLineEdit(&ventana);
    sinEnabled->setProperty("Tag", QStringLiteral("DTA=dtaControl;"));
    // Widgets start enabled, so it is disabled by hand to make "left as it was" distinguishable
    // from "enabled by default".
    sinEnabled->setEnabled(false);
    // isVisible is false for children of a window that is not shown, so without this the
    // visibility checks could not succeed.
    ventana.show();

    // State 4 is in the ENABLED list of salir but not in its VISIBLE list, so the two properties
    // must be decided separately.
    CFormularioVentanas::AplicarEstado(&ventana, QStringLiteral("4"));
    QVERIFY(salir->isEnabled());
    QVERIFY(!salir->isVisible());
    QVERIFY(!oculto->isVisible());
    QVERIFY(!sinEnabled->isEnabled());  // sin ENABLED queda como estaba

    CFormularioVentanas::AplicarEstado(&ventana, QStringLiteral("1"));
    QVERIFY(salir->isVisible());
    QVERIFY(!oculto->isVisible());

    // Una etiqueta reescrita no cambia nada hasta la próxima aplicación del estado.
    oculto->setProperty("Tag", QStringLiteral(";ACC=M;VISIBLE=%1%;"));
    QVERIFY(!oculto->isVisible());
    CFormularioVentanas::AplicarEstado(&ventana, QStringLiteral("1"));
    QVERIFY(oculto->isVisible());
}

void tst_etiquetas::validarYLimpiar() {
    QWidget ventana;
    auto* marco = new QGroupBox(&ventana);
    marco->setObjectName(QStringLiteral("fmeAux"));
    auto* numero = new QLineEdit(marco);
    numero->setObjectName(QStringLiteral("txtNro"));
    numero->setProperty("Tag", QStringLiteral("ENABLED=8;REQ=SI;DEF=;DTA=dtaDatos;"));
    auto* lista = new QComboBox(marco);
    lista->addItems({QStringLiteral("a"), QStringLiteral("b")});
    lista->setProperty("Tag", QStringLiteral("REQ=SI;DEF=-1;"));
    auto* casilla = new QCheckBox(marco);
    casilla->setProperty("Tag", QStringLiteral("DEF=;"));
    casilla->setChecked(true);
    auto* afuera = new QLineEdit(&ventana);
    afuera->setProperty("Tag", QStringLiteral("REQ=SI;DEF=x;"));

    // Declared before datos so that it is destroyed after it, as the form data is initialised with
    // a pointer to it.
    MensajesPrueba mensajes;
    DatosFormulario datos;
    CFormularioVentanas::InicializarFormulario(&ventana, datos, &mensajes);
    // Fills the required list, leaving numero as the one missing value in the frame; that explains
    // the single warning expected.
    lista->setCurrentIndex(1);
    QVERIFY(!CFormularioVentanas::ValidarDatos(&ventana, datos, QStringLiteral("fmeAux")));
    QCOMPARE(mensajes.textos(QStringLiteral("advertencia")).size(), 1);
    numero->setText(QStringLiteral("12"));
    // Passes although afuera is required and empty, because validation covers the named frame and
    // nothing outside it.
    QVERIFY(CFormularioVentanas::ValidarDatos(&ventana, datos, QStringLiteral("fmeAux")));

    // Each control in the frame returns to its DEF: empty text, index -1, unchecked. afuera would
    // become 'x' if clearing reached beyond the frame.
    CFormularioVentanas::LimpiarControles(&ventana, QStringLiteral("fmeAux"));
    QCOMPARE(numero->text(), QString());
    QCOMPARE(lista->currentIndex(), -1);
    QVERIFY(!casilla->isChecked());
    QCOMPARE(afuera->text(), QString());  // fuera del marco no se toca
}

// Real widgets need a QApplication, which this macro creates before running the tests.
QTEST_MAIN(tst_etiquetas)
#include "tst_etiquetas.moc"
