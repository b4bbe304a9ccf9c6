/*
 * Drives the quality window, and the lot list that opens it, mostly through simulated keys over a
 * lot seeded with one finding of each kind. Each test builds its own Caso, so changes made in one
 * never reach another. The windows hand work out through replaceable callbacks, which the tests
 * fill in to record calls or to supply a choice. Confirmations take their answers from
 * mensajes.respuestas, so an answer has to be queued before the action that asks for it.
 */
#include <QSettings>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

#include "VentanaLista.h"
#include "quality/frmCalidad.h"
#include "support/Entorno.h"

// La ventana de calidad con el teclado: las tres listas con sus cantidades, Intro que unifica o
// abre la parcela, Ctrl+Z que deshace; y cómo se llega desde la lista de lotes.
class tst_frmCalidad : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void listasConCantidades();
    void introAbreLaParcela();
    void unificarYDeshacerConTeclado();
    void unificarCancelado();
    void desdeLaListaDeLotes();
    void avisoAntesDeXml_data();
    void avisoAntesDeXml();
};

namespace {

// Lote 1 elegido con una calle escrita de dos formas, un domicilio duplicado y un número raro.
struct Caso {
    Entorno e;
    // Kept in insertion order, which is also the order the tests expect when walking the tree.
    QList<qint64> duplicadas;
    qint64 rara = 0;
    qint64 mitre = 0;  // la otra forma de la calle
    int partida = 0;

    Caso() {
        // A QVERIFY here would only leave the constructor and let the test go on with a half-built
        // case; qFatal ends the process.
        if (!e.arrancar()) {
            qFatal("No arrancó el entorno de prueba");
        }
        e.agregarLote(1);
        Sesion& s = e.sesion();
        // Lot and operator are set before any window is built on this session. The operator
        // matters for undo, which covers only the user's own unifications.
        s.numeroActual = 1;
        s.operador = QStringLiteral("ana");
        // Numbers 100 to 600 in steps of 100 give SOLER an ordinary range for 99999 to stand out
        // from. All are different, so they add no duplicates.
        for (int i = 0; i < 6; ++i) {
            parcela(QStringLiteral("SOLER"), 100 + 100 * i);
        }
        rara = parcela(QStringLiteral("SOLER"), 99999);
        // Since C++17 the operands of << are evaluated left to right, so the first id in the list
        // belongs to the first row inserted. The tests depend on that order.
        duplicadas << parcela(QStringLiteral("MITRE"), 100)
                   << parcela(QStringLiteral("MITRE"), 100);
        // Its number is 300, not 100, so it adds a second spelling of the street without joining
        // the duplicates.
        mitre = parcela(QStringLiteral("Mitre"), 300);
    }
    qint64 parcela(const QString& calle, int numero) {
        CBaseDatos& b = e.sesion().conexionLocal;
        b.Ejecutar(QStringLiteral("INSERT INTO Parcelas (cuit, numero, par_Planilla, par_Pdo, "
                                  "par_Pda, par_ParN, par_Cargado, par_NoUbicada, par_Enviado, "
                                  "par_Calle, par_Nro, par_CodPo, par_Localidad, par_EstEd) "
                                  "VALUES (?,1,1,55,?,0,1,0,0,?,?,4620,'CENTRO',1)"),
                   {e.sesion().cuitActual.toLongLong(), ++partida, calle, numero});
        // Nothing deletes parcels here, so the highest rowid is that of the row just inserted.
        return b.Escalar(QStringLiteral("SELECT max(rowid) FROM Parcelas")).toLongLong();
    }
    QString calle(qint64 id) {
        return e.sesion()
            .conexionLocal
            .Escalar(QStringLiteral("SELECT par_Calle FROM Parcelas WHERE rowid=?"), {id})
            .toString();
    }
};

QStringList titulos(const frmCalidad& v) {
    // The titles keep their & marks, which set the Alt shortcuts: Alt+P for the duplicates and
    // Alt+F for the unusual numbers.
    return {v.tituloPestana(0), v.tituloPestana(1), v.tituloPestana(2)};
}

}  // namespace

void tst_frmCalidad::listasConCantidades() {
    Caso c;
    frmCalidad v(c.e.sesion());
    v.Cargar();
    QCOMPARE(titulos(v), (QStringList{"&Calles (1)", "Du&plicados (1)", "&Fuera de lo común (1)"}));
    // The top level holds one item per finding and its children are the details: spellings under a
    // street, parcels under a duplicate. Column 2 of the street finding is the proposed spelling.
    QCOMPARE(v.trvCalles()->topLevelItemCount(), 1);
    QTreeWidgetItem* grupo = v.trvCalles()->topLevelItem(0);
    QCOMPARE(grupo->text(2), QStringLiteral("MITRE"));
    QCOMPARE(grupo->childCount(), 2);
    QCOMPARE(grupo->child(0)->text(0), QStringLiteral("\"MITRE\""));
    // Parcels written this way: MITRE appears twice, Mitre once.
    QCOMPARE(grupo->child(0)->text(1), QStringLiteral("2"));
    QCOMPARE(v.trvDuplicados()->topLevelItem(0)->childCount(), 2);
    QTreeWidgetItem* fuera = v.trvFuera()->topLevelItem(0);
    QCOMPARE(fuera->childCount(), 1);
    QCOMPARE(fuera->child(0)->text(5), QStringLiteral("99999"));
    // The row carries the parcel's rowid under kRolParcela, which ties the displayed line to the
    // record it stands for.
    QCOMPARE(fuera->child(0)->data(0, frmCalidad::kRolParcela).toLongLong(), c.rara);
}

void tst_frmCalidad::introAbreLaParcela() {
    Caso c;
    frmCalidad v(c.e.sesion());
    QList<qint64> abiertas;
    // Stands in for opening the parcel, so the test can compare the ids and the order in which
    // they were requested.
    v.abrirParcela = [&](qint64 id) { abiertas << id; };
    v.Cargar();
    v.show();
    activar(v);
    // Alt+P lleva a los duplicados con la primera parcela elegida; la flecha baja a la otra.
    QTest::keyClick(foco(v), Qt::Key_P, Qt::AltModifier);
    // Focus may move only once events have been processed, so this waits for it; keys sent earlier
    // could reach the wrong widget.
    QTRY_COMPARE(QApplication::focusWidget(), v.trvDuplicados());
    QTest::keyClick(v.trvDuplicados(), Qt::Key_Return);
    QTest::keyClick(v.trvDuplicados(), Qt::Key_Down);
    QTest::keyClick(v.trvDuplicados(), Qt::Key_Return);
    // Intro sobre el título del hallazgo no abre nada.
    v.trvDuplicados()->setCurrentItem(v.trvDuplicados()->topLevelItem(0));
    QTest::keyClick(v.trvDuplicados(), Qt::Key_Return);
    // Exactly two ids, in order: the Return on the finding's title added nothing.
    QCOMPARE(abiertas, c.duplicadas);
    QTest::keyClick(foco(v), Qt::Key_F, Qt::AltModifier);
    QTRY_COMPARE(QApplication::focusWidget(), v.trvFuera());
    // Key_Enter is the keypad key, distinct from the Key_Return used above; both must open the
    // parcel.
    QTest::keyClick(v.trvFuera(), Qt::Key_Enter);
    QCOMPARE(abiertas.value(2), c.rara);
}

void tst_frmCalidad::unificarYDeshacerConTeclado() {
    Caso c;
    frmCalidad v(c.e.sesion());
    QStringList propuestas;
    // Replaces the prompt for the destination. It records the proposal it was given and answers
    // with spaces around the name, so the stored MITRE checked below also shows that they are
    // trimmed.
    v.elegirDestino = [&](const calidad::GrupoCalle& g) -> std::optional<QString> {
        propuestas << g.propuesta();
        return QStringLiteral(" MITRE ");
    };
    v.Cargar();
    v.show();
    activar(v);
    v.trvCalles()->setFocus();
    // Queued before the key press, because the confirmation is asked while that key is being
    // handled.
    c.e.mensajes.respuestas << true;
    QTest::keyClick(v.trvCalles(), Qt::Key_Return);
    QCOMPARE(propuestas, QStringList{"MITRE"});
    QCOMPARE(c.calle(c.mitre), QStringLiteral("MITRE"));
    // With a single spelling left the finding disappears, and the tab count shows the list was
    // reloaded. Only 1 parcel is reported, since the other two already read MITRE.
    QCOMPARE(v.tituloPestana(0), QStringLiteral("&Calles (0)"));
    QVERIFY2(c.e.mensajes.textos("informacion").value(0).startsWith("Se unificaron 1 parcelas"),
             qPrintable(c.e.mensajes.textos().join('\n')));
    // Ctrl+Z, con confirmación (propone "No").
    c.e.mensajes.respuestas << true;
    QTest::keyClick(foco(v), Qt::Key_Z, Qt::ControlModifier);
    // Index 1 is the undo question; index 0 was the one for the unification.
    QCOMPARE(c.e.mensajes.opcionesConfirmar.value(1), false);
    QCOMPARE(c.calle(c.mitre), QStringLiteral("Mitre"));
    QCOMPARE(v.tituloPestana(0), QStringLiteral("&Calles (1)"));
    // Nada más que deshacer.
    QTest::keyClick(foco(v), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(c.e.mensajes.textos().last(),
             QStringLiteral("No hay ninguna unificación suya en este Varesta para deshacer."));
}

void tst_frmCalidad::unificarCancelado() {
    Caso c;
    frmCalidad v(c.e.sesion());
    v.Cargar();
    // Cancelar la elección, o contestar "No" a la confirmación, no cambia nada.
    v.elegirDestino = [](const calidad::GrupoCalle&) { return std::optional<QString>(); };
    v.UnificarElegido();
    v.elegirDestino = [](const calidad::GrupoCalle&) {
        return std::optional<QString>(QStringLiteral("MITRE"));
    };
    v.UnificarElegido();
    QCOMPARE(c.calle(c.mitre), QStringLiteral("Mitre"));
    // Two attempts but one question: cancelling the choice stops before the confirmation, and only
    // the second attempt got that far.
    QCOMPARE(c.e.mensajes.textos("confirmar").size(), 1);
    // Una forma que no se puede guardar: el mensaje de la carga, nada cambia.
    c.e.mensajes.respuestas << true;
    v.elegirDestino = [](const calidad::GrupoCalle&) {
        return std::optional<QString>(QStringLiteral("MITRE €"));
    };
    v.UnificarElegido();
    QVERIFY(c.e.mensajes.textos("error").value(0).contains(QStringLiteral("ISO-8859-1")));
    QCOMPARE(c.calle(c.mitre), QStringLiteral("Mitre"));
}

void tst_frmCalidad::desdeLaListaDeLotes() {
    Caso c;
    VentanaLista v(c.e);
    activar(v.lista);
    QCOMPARE(v.lista.cmdMant(13)->text(), QStringLiteral("Ca&lidad"));
    QStringList abiertas;
    // Receives the dialog in place of showing it, so the whole visit to the quality window happens
    // inside this callback, during the Alt+L key press.
    v.lista.abrirVentana = [&](QDialog& ventana) {
        abiertas << ventana.objectName();
        if (auto* calidad = qobject_cast<frmCalidad*>(&ventana)) {
            // The count in the title shows that the window was already loaded when the list handed
            // it over.
            abiertas << calidad->tituloPestana(1);
            // Intro sobre una parcela pasa por la lista hacia la carga.
            calidad->trvDuplicados()->setFocus();
            calidad->trvDuplicados()->setCurrentItem(
                calidad->trvDuplicados()->topLevelItem(0)->child(0));
            calidad->AbrirElegido();
        }
    };
    QList<qint64> parcelas;
    // Set before the key press, because AbrirElegido, called inside the callback above, ends up
    // here.
    v.lista.abrirParcela = [&](qint64 id, QWidget&) { parcelas << id; };
    QTest::keyClick(foco(v.lista), Qt::Key_L, Qt::AltModifier);
    QTRY_COMPARE(abiertas, (QStringList{"frmCalidad", "Du&plicados (1)"}));
    QCOMPARE(parcelas, QList<qint64>{c.duplicadas[0]});
}

void tst_frmCalidad::avisoAntesDeXml_data() {
    QTest::addColumn<bool>("pedido");
    QTest::addColumn<bool>("respuesta");
    QTest::addColumn<bool>("genera");
    // The answer queued is No and yet the results are generated: without the setting nobody is
    // asked.
    QTest::newRow("sin pedirlo en Calix.ini") << false << false << true;
    QTest::newRow("pedido, contesta No") << true << false << false;
    QTest::newRow("pedido, contesta Sí") << true << true << true;
}

void tst_frmCalidad::avisoAntesDeXml() {
    QFETCH(bool, pedido);
    QFETCH(bool, respuesta);
    QFETCH(bool, genera);
    Caso c;
    // The block matters: QSettings writes pending changes to disk when destroyed, so Calix.ini is
    // complete before the list window is built.
    if (pedido) {
        QSettings ini(c.e.sesion().Ruta(QStringLiteral("Calix.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Supervision/avisarCalidad"), 1);
    }
    VentanaLista v(c.e);
    bool generado = false;
    // Records only that generation was reached, without producing any results.
    v.lista.generarResultados = [&] { generado = true; };
    c.e.mensajes.respuestas << respuesta;
    v.pulsar(1);
    QCOMPARE(generado, genera);
    const QStringList preguntas = c.e.mensajes.textos("confirmar");
    if (pedido) {
        // One question sums up all three kinds of finding, with a count of 1 for each from Caso,
        // and it proposes No.
        QCOMPARE(preguntas.size(), 1);
        QVERIFY2(preguntas[0].contains(QStringLiteral("1 calles escritas de varias formas")) &&
                     preguntas[0].contains(QStringLiteral("1 domicilios duplicados")) &&
                     preguntas[0].contains(QStringLiteral("1 números")),
                 qPrintable(preguntas[0]));
        QCOMPARE(c.e.mensajes.opcionesConfirmar.value(0), false);
    } else {
        QVERIFY(preguntas.isEmpty());
    }
}

// Needs the full application object, unlike the command-line tests, because these create widgets
// and depend on keyboard focus.
QTEST_MAIN(tst_frmCalidad)
#include "tst_frmCalidad.moc"
