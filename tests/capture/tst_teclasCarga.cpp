#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QtTest>

#include "VentanaCarga.h"
#include "capture/frmControl.h"
#include "parcel/CapturaParcela.h"
#include "services/CRegistros.h"
#include "support/Entorno.h"

// Las teclas de la carga que siguen de una ventana a otra: el último domicilio al volver a abrir
// la carga, la calle conocida que trae su código postal y su localidad, el foco al volver de la
// importación y la medida de la ventana de cada operador.
class tst_teclasCarga : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void repetirTrasReabrir_data();
    void repetirTrasReabrir();
    void calleConocida_data();
    void calleConocida();
    void focoAlVolverDeImportar();
    void medidaPorOperador_data();
    void medidaPorOperador();
};

namespace {

// Dos pares de código postal y localidad del partido 55, de códigos distintos.
struct Codigos {
    explicit Codigos(CBaseDatos& sistema) {
        auto c = sistema.AbrirConsulta(
            QStringLiteral("SELECT min(id_cpostal) AS cp, min(id_localidad) AS loc FROM "
                           "CPostal_lnk_pdos WHERE id_partido=55 GROUP BY id_cpostal ORDER BY "
                           "id_cpostal LIMIT 2"),
            CBaseDatos::Instantanea);
        for (c->MoverPrimero(); !c->Fin(); c->MoverSiguiente()) {
            pares << std::pair{c->Valor(0).toInt(), c->Valor(1).toInt()};
        }
    }
    QList<std::pair<qint32, qint32>> pares;
};

qint32 elegido(const QComboBox* lista) {
    return lista->currentIndex() >= 0 ? lista->currentData().toInt() : 0;
}

}  // namespace

void tst_teclasCarga::repetirTrasReabrir_data() {
    QTest::addColumn<QString>("operador");  // quien abre la carga la segunda vez
    QTest::addColumn<bool>("repite");
    QTest::newRow("el mismo operador") << "ana" << true;
    QTest::newRow("otro operador") << "beto" << false;
}

void tst_teclasCarga::repetirTrasReabrir() {
    // Ctrl+D en la primera parcela después de cerrar y volver a abrir la carga repite el último
    // domicilio que el operador guardó en el lote: está en la base, no en la ventana.
    QFETCH(QString, operador);
    QFETCH(bool, repite);
    Lote l(tresPendientes());
    l.e.sesion().operador = QStringLiteral("ana");
    qint32 codigo = 0;
    qint32 localidad = 0;
    {
        Ventana v(l);
        activarVentana(&v.f);
        editar(v, 0);
        v.llenarDomicilio(QStringLiteral("O'Higgins"));
        codigo = elegido(v.f.cboCPostal());
        localidad = elegido(v.f.cboLocalidad());
        QVERIFY(codigo > 0 && localidad > 0);
        v.estado(1)->setChecked(true);
        v.pulsar(3);
        QCOMPARE(v.f.estado(), frmControl::Editado);
        v.pulsar(5);
    }
    l.e.sesion().operador = operador;
    Ventana v(l);
    activarVentana(&v.f);
    editar(v, v.f.filaActual());
    ctrl(Qt::Key_D);
    QLineEdit* calle = v.campo(QStringLiteral("txtCalle"));
    if (!repite) {
        QCOMPARE(l.e.mensajes.textos(QStringLiteral("advertencia")).size(), 1);
        QCOMPARE(calle->text(), QString());
        return;
    }
    QVERIFY(l.e.mensajes.mostrados.isEmpty());
    QCOMPARE(calle->text(), QStringLiteral("O'Higgins"));
    QCOMPARE(elegido(v.f.cboCPostal()), codigo);
    QCOMPARE(elegido(v.f.cboLocalidad()), localidad);
    QCOMPARE(nombreDelFoco(), QStringLiteral("txtNro"));
}

void tst_teclasCarga::calleConocida_data() {
    QTest::addColumn<QString>("antes");  // lo que hay en la parcela o eligió el operador
    QTest::addColumn<QString>("calle");  // lo escrito; "Sar>" toma lo completado con Fin
    QTest::addColumn<int>("par");        // el par propuesto: 0 o 1; -1 ninguno
    QTest::newRow("conocida, escrita entera") << ""
                                              << "sarmiento" << 0;
    QTest::newRow("conocida, tomada de la completación") << ""
                                                         << "Sar>" << 0;
    QTest::newRow("la más usada de dos") << ""
                                         << "mitre" << 1;
    QTest::newRow("desconocida") << ""
                                 << "lavalle" << -1;
    QTest::newRow("elegida por el operador") << "elegida 1"
                                             << "sarmiento" << 1;
    QTest::newRow("guardada en la parcela") << "guardada 1"
                                            << "sarmiento" << 1;
}

void tst_teclasCarga::calleConocida() {
    // Una calle ya cargada en el partido trae el código postal y la localidad más usados con
    // ella; Tab pasa por ellos sin cambiarlos. Lo elegido o guardado para la parcela no se toca
    // y una calle desconocida no cambia nada.
    QFETCH(QString, antes);
    QFETCH(QString, calle);
    QFETCH(int, par);
    Lote l({{1, 55, 10}, {2, 55, 20}});
    CBaseDatos& b = l.e.sesion().conexionLocal;
    const Codigos codigos(l.e.sesion().conexionSistema);
    QCOMPARE(codigos.pares.size(), 2);
    qint32 partida = 100;
    auto cargada = [&](const QString& texto, int cual, int veces) {
        for (int i = 0; i < veces; ++i) {
            l.agregar({9, 55, ++partida, 1, {}, true});
            b.Ejecutar(QStringLiteral("UPDATE Parcelas SET par_Calle=?, par_CodPo=?, "
                                      "par_CodLoc=? WHERE par_Pda=?"),
                       {texto, codigos.pares[cual].first, codigos.pares[cual].second, partida});
        }
    };
    cargada(QStringLiteral("Sarmiento"), 0, 2);
    cargada(QStringLiteral("Mitre"), 0, 1);
    cargada(QStringLiteral("Mitre"), 1, 2);
    if (antes.startsWith(QLatin1String("guardada"))) {
        b.Ejecutar(QStringLiteral("UPDATE Parcelas SET par_Cargado=1, par_Calle='Otra', "
                                  "par_Nro=5, par_CodPo=?, par_CodLoc=?, par_Localidad='X', "
                                  "par_Fecha='2008-03-14 00:00:00' WHERE par_Pda=10"),
                   {codigos.pares[1].first, codigos.pares[1].second});
    }
    Ventana v(l);
    activarVentana(&v.f);
    editar(v, 0);
    QCOMPARE(v.partidaActual(), 10);
    if (antes.startsWith(QLatin1String("elegida"))) {
        QLineEdit* cp = v.f.cboCPostal()->lineEdit();
        cp->setFocus();
        QTest::keyClicks(cp, QString::number(codigos.pares[1].first));
        const int i = v.f.cboLocalidad()->findData(codigos.pares[1].second);
        v.f.cboLocalidad()->setCurrentIndex(i);
        emit v.f.cboLocalidad()->activated(i);
    }
    QLineEdit* txtCalle = v.campo(QStringLiteral("txtCalle"));
    txtCalle->setFocus();
    txtCalle->selectAll();
    if (calle.endsWith(QLatin1Char('>'))) {
        escribir(txtCalle, calle.chopped(1));
        QTest::keyClick(txtCalle, Qt::Key_End);
        QCOMPARE(txtCalle->text(), QStringLiteral("Sarmiento"));
        // Lo tomado de la completación ya trae el código, antes de salir de la calle.
        QCOMPARE(elegido(v.f.cboCPostal()), codigos.pares[par].first);
    } else {
        escribir(txtCalle, calle);
    }
    QTest::keyClick(txtCalle, Qt::Key_Tab);
    QCOMPARE(nombreDelFoco(), QStringLiteral("txtNro"));
    const qint32 codigo = par < 0 ? 0 : codigos.pares[par].first;
    const qint32 localidad = par < 0 ? 0 : codigos.pares[par].second;
    QCOMPARE(elegido(v.f.cboCPostal()), codigo);
    QCOMPARE(elegido(v.f.cboLocalidad()), localidad);
    if (par < 0) {
        QCOMPARE(v.f.cboCPostal()->currentText(), QString());
        return;
    }
    // Tab pasa por el código y la localidad sin cambiarlos, y se guarda lo propuesto.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12"));
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(nombreDelFoco(), QStringLiteral("chkEstado(0)"));
    QCOMPARE(elegido(v.f.cboCPostal()), codigo);
    QCOMPARE(elegido(v.f.cboLocalidad()), localidad);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_E);
    ctrl(Qt::Key_Return);
    QVERIFY2(l.e.mensajes.mostrados.isEmpty(), qPrintable(l.e.mensajes.textos().join('|')));
    QCOMPARE(l.valor(10, QStringLiteral("par_CodPo")).toInt(), codigo);
    QCOMPARE(l.valor(10, QStringLiteral("par_CodLoc")).toInt(), localidad);
}

void tst_teclasCarga::focoAlVolverDeImportar() {
    // Al cerrar la importación el foco vuelve a la grilla: Intro edita sin buscarla.
    Lote l;
    Ventana v(l);
    activarVentana(&v.f);
    v.f.abrirImportacion = [&] {
        l.agregar({1, 55, 10});
        v.f.cmdMant(5)->setFocus();
    };
    QVERIFY(v.visible(2));
    v.pulsar(2);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(v.f.dbgParcela()));
    QTest::keyClick(v.f.dbgParcela(), Qt::Key_Return);
    QCOMPARE(v.f.estado(), frmControl::Editando);
}

void tst_teclasCarga::medidaPorOperador_data() {
    QTest::addColumn<QString>("operador");  // quien la abre después
    QTest::addColumn<bool>("maximizada");
    QTest::addColumn<bool>("recuerda");
    QTest::newRow("agrandada, el mismo operador") << "ana" << false << true;
    QTest::newRow("maximizada, el mismo operador") << "ana" << true << true;
    QTest::newRow("agrandada, otro operador") << "beto" << false << false;
}

void tst_teclasCarga::medidaPorOperador() {
    // La ventana de carga se abre como la dejó cada operador: su medida y si estaba maximizada.
    QFETCH(QString, operador);
    QFETCH(bool, maximizada);
    QFETCH(bool, recuerda);
    Lote l(tresPendientes());
    l.e.sesion().operador = QStringLiteral("ana");
    QSize inicial;
    QSize dejada;
    {
        Ventana v(l);
        inicial = v.f.size();
        if (maximizada) {
            v.f.setWindowState(Qt::WindowMaximized);
            QTRY_VERIFY(v.f.isMaximized());
        } else {
            v.f.resize(inicial + QSize(120, 80));
            QTRY_COMPARE(v.f.size(), inicial + QSize(120, 80));
        }
        dejada = v.f.size();
        v.pulsar(5);
    }
    l.e.sesion().operador = operador;
    Ventana v(l);
    if (!recuerda) {
        QCOMPARE(v.f.size(), inicial);
        QVERIFY(!v.f.isMaximized());
        return;
    }
    QTRY_COMPARE(v.f.isMaximized(), maximizada);
    if (!maximizada) {
        QCOMPARE(v.f.size(), dejada);
    }
}

QTEST_MAIN(tst_teclasCarga)
#include "tst_teclasCarga.moc"
