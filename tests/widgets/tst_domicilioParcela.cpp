#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>

#include "widgets/DomicilioParcela.h"

Q_DECLARE_METATYPE(DomicilioParcela::Variante)

namespace {

// El control con el foco por su nombre, con su índice si es de un arreglo: "chkEstado(0)".
QString nombreDelFoco() {
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_"))) {
            const QVariant indice = w->property("Index");
            return indice.isValid()
                       ? QStringLiteral("%1(%2)").arg(w->objectName()).arg(indice.toInt())
                       : w->objectName();
        }
    }
    return {};
}

}  // namespace

class PruebaDomicilioParcela : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void variantes_data();
    void variantes();
};

// Lo que cada ventana hace distinto con el mismo domicilio.
void PruebaDomicilioParcela::variantes_data() {
    QTest::addColumn<DomicilioParcela::Variante>("variante");
    QTest::addColumn<QStringList>("paradas");  // con Tab desde la calle
    QTest::addColumn<int>("estadosTildados");  // tras elegir los tres
    // En la carga "y 1/2" se marca con Alt+Y y el estado es una sola parada con tres casillas.
    QTest::newRow("carga") << DomicilioParcela::Variante::Carga
                           << QStringList{QStringLiteral("txtNro"), QStringLiteral("Cbo_CPostal"),
                                          QStringLiteral("Cbo_Localidad"),
                                          QStringLiteral("chkEstado(0)")}
                           << 3;
    // En la verificación todo es parada y el estado es uno solo.
    QTest::newRow("verificación") << DomicilioParcela::Variante::Verificacion
                                  << QStringList{QStringLiteral("txtNro"),
                                                 QStringLiteral("chkMedio"),
                                                 QStringLiteral("txtCPostal"),
                                                 QStringLiteral("Cbo_Localidad"),
                                                 QStringLiteral("optEstado")}
                                  << 1;
}

void PruebaDomicilioParcela::variantes() {
    QFETCH(DomicilioParcela::Variante, variante);
    QFETCH(QStringList, paradas);
    QFETCH(int, estadosTildados);
    QWidget ventana;
    auto* d = new DomicilioParcela(variante, &ventana);
    ventana.show();
    ventana.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&ventana));

    d->txtCalle()->setFocus();
    QStringList vistas;
    for (int i = 0; i < paradas.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        vistas << nombreDelFoco();
    }
    QCOMPARE(vistas, paradas);

    // Número y código postal escrito: sólo cifras, hasta cinco.
    QList<QLineEdit*> numericos{d->txtNro()};
    if (d->txtCPostal()) {
        numericos << d->txtCPostal();
    }
    for (QLineEdit* campo : numericos) {
        QTest::keyClicks(campo, QStringLiteral("1a2-345678"));
        QCOMPARE(campo->text(), QStringLiteral("12345"));
    }

    QList<QAbstractButton*> estados;
    for (QCheckBox* c : d->chkEstado()) {
        estados << c;
    }
    for (QRadioButton* o : d->optEstado()) {
        estados << o;
    }
    QCOMPARE(estados.size(), 3);
    for (QAbstractButton* b : estados) {
        b->click();
    }
    QCOMPARE(std::count_if(estados.cbegin(), estados.cend(),
                           [](const QAbstractButton* b) { return b->isChecked(); }),
             estadosTildados);
}

QTEST_MAIN(PruebaDomicilioParcela)
#include "tst_domicilioParcela.moc"
