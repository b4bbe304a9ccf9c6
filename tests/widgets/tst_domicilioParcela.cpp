/*
 * Checks the keyboard and selection behaviour of the DomicilioParcela widget in its two variants,
 * Carga and Verificacion. Each _data slot supplies rows, and QTest runs the slot of the same name
 * once per row with a fresh window. Keys are sent to whichever control has the focus, as a user's
 * would be, so the window must be active before anything is typed. The focus is then compared by
 * object name through nombreDelFoco.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>

#include "widgets/DomicilioParcela.h"

// Needed to carry the enum in a QVariant, as addColumn and QFETCH do. It has to stay outside any
// namespace and before its first use.
Q_DECLARE_METATYPE(DomicilioParcela::Variante)

namespace {

// El control con el foco por su nombre, con su índice si es de un arreglo: "chkEstado(0)".
QString nombreDelFoco() {
    // The focus may be on an inner widget with no name or with one of Qt's own "qt_" names, so the
    // search climbs to the first parent with a name of its own. If nothing has the focus, or no
    // such parent exists, the result is an empty string.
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
    void teclas_data();
    void teclas();
};

// Lo que cada ventana hace distinto con el mismo domicilio.
void PruebaDomicilioParcela::variantes_data() {
    // The type of each column must match the type streamed in the rows and the one named in
    // QFETCH; QTest stops the test on a mismatch.
    QTest::addColumn<DomicilioParcela::Variante>("variante");
    QTest::addColumn<QStringList>("paradas");  // con Tab desde la calle
    QTest::addColumn<int>("estadosTildados");  // tras elegir los tres
    // En la carga "y 1/2" se marca con Alt+Y y el estado es una sola parada con tres casillas.
    QTest::newRow("carga") << DomicilioParcela::Variante::Carga
                           << QStringList{QStringLiteral("txtNro"), QStringLiteral("Cbo_CPostal"),
                                          QStringLiteral("Cbo_Localidad"),
                                          QStringLiteral("chkEstado(0)")}
                           << 3;
    // En la verificación el estado es uno solo; "y 1/2" tampoco es parada (Alt+Y).
    QTest::newRow("verificación") << DomicilioParcela::Variante::Verificacion
                                  << QStringList{QStringLiteral("txtNro"),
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
    // The window owns the widget and deletes it when it goes out of scope at the end of the row.
    auto* d = new DomicilioParcela(variante, &ventana);
    ventana.show();
    ventana.activateWindow();
    // Without an active window focusWidget() can be null, and the key events below would have no
    // target.
    QVERIFY(QTest::qWaitForWindowActive(&ventana));

    d->txtCalle()->setFocus();
    QStringList vistas;
    // Tab goes to the control reached by the previous Tab, so this follows the real chain. The
    // street is the starting point and is not recorded. An unexpected extra stop shifts the rest
    // of the list and makes the comparison fail.
    for (int i = 0; i < paradas.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        vistas << nombreDelFoco();
    }
    QCOMPARE(vistas, paradas);

    // Número y código postal escrito: sólo cifras, hasta cinco.
    QList<QLineEdit*> numericos{d->txtNro()};
    // This pointer is null in a variant that has no text field for the postal code.
    if (d->txtCPostal()) {
        numericos << d->txtCPostal();
    }
    for (QLineEdit* campo : numericos) {
        // Traced: 1 enters, a is dropped, 2 enters, the hyphen is dropped, and 3, 4 and 5 fill the
        // five places, so 6, 7 and 8 are refused.
        QTest::keyClicks(campo, QStringLiteral("1a2-345678"));
        QCOMPARE(campo->text(), QStringLiteral("12345"));
    }

    // Check boxes and radio buttons go into one list so the same steps serve both variants. The
    // size check below requires three controls in total.
    QList<QAbstractButton*> estados;
    for (QCheckBox* c : d->chkEstado()) {
        estados << c;
    }
    for (QRadioButton* o : d->optEstado()) {
        estados << o;
    }
    QCOMPARE(estados.size(), 3);
    // Check boxes are independent, so three clicks leave three ticked. Radio buttons exclude each
    // other, so only the last one clicked stays marked.
    for (QAbstractButton* b : estados) {
        b->click();
    }
    QCOMPARE(std::count_if(estados.cbegin(), estados.cend(),
                           [](const QAbstractButton* b) { return b->isChecked(); }),
             estadosTildados);
}

// Each row types a sequence from a starting control and gives the full expected state afterwards:
// status, activity, "y 1/2" and focus. An empty string means that nothing is marked.
void PruebaDomicilioParcela::teclas_data() {
    QTest::addColumn<DomicilioParcela::Variante>("variante");
    QTest::addColumn<QString>("desde");      // el control donde se escribe
    QTest::addColumn<QString>("teclas");     // Y es Alt+Y
    QTest::addColumn<QString>("estado");     // B, E, C marcados, en ese orden
    QTest::addColumn<QString>("actividad");  // S, N o nada
    QTest::addColumn<bool>("medio");
    QTest::addColumn<QString>("foco");
    using V = DomicilioParcela::Variante;
    QTest::newRow("carga: número, E y S") << V::Carga << "txtNro"
                                          << "12es"
                                          << "E"
                                          << "S" << false << "txtNro";
    // Traced: 1 and 2 go into the number, Alt+Y ticks "y 1/2", c marks C and n marks N. The focus
    // never leaves txtNro, which is what lets the last two letters be typed there.
    QTest::newRow("carga: Alt+Y no se lleva el foco") << V::Carga << "txtNro"
                                                      << "12Ycn"
                                                      << "C"
                                                      << "N" << true << "txtNro";
    QTest::newRow("carga: dos letras tildan dos casillas") << V::Carga << "txtNro"
                                                           << "be"
                                                           << "BE"
                                                           << "" << false << "txtNro";
    QTest::newRow("verificación: número, E y S") << V::Verificacion << "txtNro"
                                                 << "12es"
                                                 << "E"
                                                 << "S" << false << "txtNro";
    QTest::newRow("verificación: Alt+Y no se lleva el foco") << V::Verificacion << "txtNro"
                                                             << "12Ycn"
                                                             << "C"
                                                             << "N" << true << "txtNro";
    // The same letters as in the third row, but here the options are exclusive: b marks B, then e
    // moves the mark to E.
    QTest::newRow("verificación: otra letra cambia la opción") << V::Verificacion << "txtNro"
                                                               << "be"
                                                               << "E"
                                                               << "" << false << "txtNro";
    // With the focus on the status, a digit picks an option by position: 3 gives the third, C.
    QTest::newRow("verificación: cifras en el estado") << V::Verificacion << "optEstado"
                                                       << "3"
                                                       << "C"
                                                       << "" << false << "optEstado";
    QTest::newRow("verificación: la actividad en el estado") << V::Verificacion << "optEstado"
                                                             << "bn"
                                                             << "B"
                                                             << "N" << false << "optEstado";
    QTest::newRow("verificación: Alt+Y desde la calle") << V::Verificacion << "txtCalle"
                                                        << "Y"
                                                        << ""
                                                        << "" << true << "txtCalle";
}

void PruebaDomicilioParcela::teclas() {
    // Las mismas letras en las dos ventanas: B, E, C y S, N sin salir del número; Alt+Y marca
    // "y 1/2" y el foco queda donde estaba.
    QFETCH(DomicilioParcela::Variante, variante);
    QFETCH(QString, desde);
    QFETCH(QString, teclas);
    QFETCH(QString, estado);
    QFETCH(QString, actividad);
    QFETCH(bool, medio);
    QFETCH(QString, foco);
    QWidget ventana;
    auto* d = new DomicilioParcela(variante, &ventana);
    ventana.show();
    ventana.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&ventana));
    // Any name other than the two fields falls through to the first status option. value(0) gives
    // null on an empty list, so rows starting at "optEstado" must use the variant that has radio
    // buttons.
    QWidget* inicio = desde == QLatin1String("txtNro")     ? static_cast<QWidget*>(d->txtNro())
                      : desde == QLatin1String("txtCalle") ? static_cast<QWidget*>(d->txtCalle())
                                                           : d->optEstado().value(0);
    inicio->setFocus();
    for (const QChar c : teclas) {
        if (c == QLatin1Char('Y')) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Y, Qt::AltModifier);
            // Keeps processing events until the box is ticked, so the next key is sent only after
            // Alt+Y has taken effect.
            QTRY_COMPARE(d->chkMedio()->isChecked(), true);
        } else {
            // Sent to the current focus and not to inicio: if a key moved the focus, the following
            // ones would land elsewhere and the final checks would show it.
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        }
    }
    QString marcados;
    // The position in this string is the index of the control: 0 is B, 1 is E, 2 is C. With E and
    // C marked, the result would be "EC".
    const char* const letras = "BEC";
    for (int i = 0; i < 3; ++i) {
        // Only the list belonging to the variant under test is indexed.
        QAbstractButton* b = variante == DomicilioParcela::Variante::Carga
                                 ? static_cast<QAbstractButton*>(d->chkEstado()[i])
                                 : d->optEstado()[i];
        if (b->isChecked()) {
            marcados += QLatin1Char(letras[i]);
        }
    }
    QCOMPARE(marcados, estado);
    // Neither option marked gives a null QString, which compares equal to the "" in the rows.
    const QString elegida = d->opActividad()[0]->isChecked()   ? QStringLiteral("S")
                            : d->opActividad()[1]->isChecked() ? QStringLiteral("N")
                                                               : QString();
    QCOMPARE(elegida, actividad);
    QCOMPARE(d->chkMedio()->isChecked(), medio);
    QCOMPARE(nombreDelFoco(), foco);
    // Letters used as shortcuts must leave no trace in the number: "12Ycn" leaves "12" and "be"
    // leaves it empty.
    if (desde == QLatin1String("txtNro")) {
        QCOMPARE(d->txtNro()->text(), teclas.startsWith(QLatin1String("12")) ? "12" : "");
    }
}

// Generates main with a QApplication, which widgets need. The .moc include after it is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(PruebaDomicilioParcela)
#include "tst_domicilioParcela.moc"
