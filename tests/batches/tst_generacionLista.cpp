/*
 * Exercises the "Xml" button of the batch list window from the click to the reread list. A test
 * fills an Entorno with lots and parcels, opens a VentanaLista on it, presses the button with
 * pulsar(1), then checks the boxes shown, the tree, the totals and the grid. The list's two hooks,
 * elegirDestino and generar, are replaced where a test needs to control the answer and left alone
 * where the real window or generator must run. Setup comes before the window opens, because the
 * list reads its lots at that point.
 */
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>

#include "VentanaLista.h"
#include "output/FrmRutaXml.h"
#include "support/Entorno.h"

// El botón "Xml" de la lista de lotes después de sus controles: destino, generación y relectura.
class tst_generacionLista : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // QtTest calls generacion_data once and then runs generacion for each row it added. Every run
    // builds its own Entorno, so no marks or shown boxes carry over.
    void generacion_data();
    void generacion();
    void destinoEnVentanaModal_data();
    void destinoEnVentanaModal();
    void dosGeneracionesReales();
    void loteBorradoPorOtroPrograma();
};

namespace {

// Lo que el núcleo deja hecho al generar: parcelas y lote marcados con el mismo momento.
void marcarEnviadas(Sesion& s, const QString& momento) {
    // The par_Enviado=0 filter keeps the date of parcels sent in an earlier generation. Pending
    // parcels, neither loaded nor marked as not located, stay unsent.
    s.conexionLocal.Ejecutar(
        QStringLiteral("UPDATE Parcelas SET par_Enviado=1, par_FecEnvio=? WHERE cuit=? AND "
                       "numero=? AND (par_Cargado=1 OR par_NoUbicada=1) AND par_Enviado=0"),
        {momento, s.cuitActual.toLongLong(), s.numeroActual});
    // The lot needs its own mark: the grid's "Si" depends on this row, while the tree node comes
    // from the parcels' date.
    s.conexionLocal.Ejecutar(
        QStringLiteral("UPDATE Varesta SET genero=1, par_fecha=? WHERE cuit=? AND numero=?"),
        {momento, s.cuitActual.toLongLong(), s.numeroActual});
}

}  // namespace

// Three rows cover the two flags: cancelling the destination and still finishing a generation is
// not a possible outcome.
void tst_generacionLista::generacion_data() {
    QTest::addColumn<bool>("acepta");
    QTest::addColumn<bool>("hecho");  // la generación terminó y marcó lo enviado
    QTest::newRow("cancela el destino") << false << false;
    QTest::newRow("genera") << true << true;
    QTest::newRow("la generación falla") << true << false;
}

void tst_generacionLista::generacion() {
    QFETCH(bool, acepta);
    QFETCH(bool, hecho);
    Entorno e;
    QVERIFY(e.arrancar());
    e.agregarLote(1);
    e.agregarLote(2);
    e.agregarParcela(1, 7, 1, true);
    e.agregarParcela(1, 7, 2, true, true);
    // Sheet 8 holds only this pending parcel, so it does not block generation. The total in box 6
    // is 2: the two loaded parcels of lot 1, without the one of lot 2.
    e.agregarParcela(1, 8, 3);
    e.agregarParcela(2, 7, 1, true);
    VentanaLista v(e);
    QCOMPARE(v.lista.txtInfo(6)->text(), QStringLiteral("2"));
    int elecciones = 0;
    QStringList llamadas;
    v.lista.elegirDestino = [&](QString& ruta) {
        ++elecciones;
        // The path is filled in even when the answer is false, so the cancel row proves that the
        // list obeys the returned value and not the path.
        ruta = e.carpeta() + QStringLiteral("/pendrive");
        return acepta;
    };
    v.lista.generar = [&](Sesion& s, const QString& ruta) {
        // Lot and path are recorded together, as in "1|<folder>/pendrive", so one comparison
        // proves both which lot was current and that there was a single call.
        llamadas << QString::number(s.numeroActual) + QLatin1Char('|') + ruta;
        if (!hecho) {
            return salida::Generado{};
        }
        marcarEnviadas(s, QStringLiteral("2008-03-14 10:22:33"));
        return salida::Generado{
            true, ruta + QStringLiteral("/paquete.zip"), 2, e.reloj.momento, {}};
    };
    v.pulsar(1);
    QCOMPARE(elecciones, 1);
    QCOMPARE(llamadas,
             acepta ? QStringList{QStringLiteral("1|") + e.carpeta() + QStringLiteral("/pendrive")}
                    : QStringList{});
    // No box is expected even on success: the "Archivo Generado" notice comes with the real
    // generator, which is replaced here.
    QVERIFY(e.cajas.mostradas.isEmpty());
    QVERIFY(e.mensajes.mostrados.isEmpty());
    // La lista se relee y el árbol muestra la generación nueva con sus totales.
    QCOMPARE(v.lista.estado(), frmListaDDJJ::ConLotes);
    QCOMPARE(v.filaGrilla(), 0);
    // The node key is "Cl" plus the moment with its date dashes removed: 2008-03-14 10:22:33 gives
    // Cl20080314 10:22:33.
    QCOMPARE(v.nodo(QStringLiteral("Cl20080314 10:22:33")) != nullptr, hecho);
    QCOMPARE(v.lista.txtInfo(6)->text(), hecho ? QStringLiteral("0") : QStringLiteral("2"));
    QCOMPARE(v.lista.grdDatos()->model()->index(0, 1).data().toString(),
             hecho ? QStringLiteral("Si") : QStringLiteral("No"));
}

void tst_generacionLista::destinoEnVentanaModal_data() {
    QTest::addColumn<int>("boton");  // 4 Acep, 5 Canc
    QTest::newRow("acepta") << 4;
    QTest::newRow("cancela") << 5;
}

void tst_generacionLista::destinoEnVentanaModal() {
    QFETCH(int, boton);
    Entorno e;
    QVERIFY(e.arrancar());
    e.agregarLote(1);
    e.agregarParcela(1, 7, 1, true);
    VentanaLista v(e);
    QStringList rutas;
    // elegirDestino keeps its default here, so the real window opens. The empty result makes the
    // generation count as failed, and nothing is written.
    v.lista.generar = [&](Sesion&, const QString& ruta) {
        rutas << ruta;
        return salida::Generado{};
    };
    // La ventana de destino se abre modal: un temporizador la atiende como lo haría el usuario.
    QString titulo;
    bool padreCorrecto = false;
    QTimer atender;
    connect(&atender, &QTimer::timeout, &atender, [&] {
        auto* destino = qobject_cast<FrmRutaXml*>(QApplication::activeModalWidget());
        if (destino && destino->isVisible()) {
            // Stopping before the click prevents a later tick from clicking a second time. Title
            // and parent are saved first and compared after pulsar returns, since a QCOMPARE
            // inside the lambda would only leave the lambda.
            atender.stop();
            titulo = destino->windowTitle();
            padreCorrecto = destino->parentWidget() == &v.lista;
            QTest::mouseClick(destino->cmdMant(boton), Qt::LeftButton);
        }
    });
    // Must start before pulsar, which does not return while the modal window is open.
    atender.start(10);
    v.pulsar(1);
    atender.stop();
    QCOMPARE(titulo, QStringLiteral("Seleccione destino"));
    QVERIFY(padreCorrecto);
    // Accepting without editing gives the suggested path, a folder named after the CUIT.
    // Cancelling must leave generar uncalled.
    QCOMPARE(rutas, boton == 4 ? QStringList{e.carpeta() + QStringLiteral("/20123456789")}
                               : QStringList{});
}

namespace {

// Reads the first column of the first row, so the query must return one; a count(*) does, even
// over no parcels.
qint64 contar(Entorno& e, const QString& sql) {
    std::unique_ptr<CRegistros> r = e.sesion().conexionLocal.AbrirConsulta(sql);
    return r->Valor(0).toLongLong();
}

QStringList archivos(const QString& carpeta) {
    return QDir(carpeta).entryList(QDir::Files, QDir::Name);
}

}  // namespace

void tst_generacionLista::dosGeneracionesReales() {
    Entorno e;
    QVERIFY(e.arrancar());
    e.agregarLote(1);
    e.agregarParcela(1, 7, 1, true);
    e.agregarParcela(1, 7, 2, true, true);
    e.agregarParcela(1, 8, 3);
    const QString carpeta = e.carpeta() + QStringLiteral("/destino con blancos");
    QVERIFY(QDir().mkpath(carpeta));
    VentanaLista v(e);
    v.lista.elegirDestino = [&](QString& ruta) {
        ruta = carpeta;
        return true;
    };
    // La generación corre con la ventana de avance, modal y con su padre.
    bool conAvance = false;
    QTimer mirar;
    connect(&mirar, &QTimer::timeout, &mirar, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        // The result accumulates with "or" because later ticks may find the progress window closed
        // and would otherwise erase the sighting.
        conAvance = conAvance || (modal && modal->objectName() == QStringLiteral("frmGenerando") &&
                                  modal->parentWidget() == &v.lista);
    });
    // A zero interval fires on every pass of the event loop, so even a brief progress window is
    // seen.
    mirar.start(0);
    v.pulsar(1);
    mirar.stop();
    QVERIFY(conAvance);
    QCOMPARE(e.cajas.mostradas.size(), 1);
    QCOMPARE(e.cajas.mostradas[0].titulo, QStringLiteral("Archivo Generado"));
    QCOMPARE(e.cajas.mostradas[0].icono, CajaSistema::Icono::Informacion);
    QVERIFY2(e.cajas.mostradas[0].texto.startsWith(
                 QStringLiteral("Se ha Generado el Documento XML en la Carpeta: ") + carpeta),
             qPrintable(e.cajas.mostradas[0].texto));
    QCOMPARE(archivos(carpeta).size(), 1);
    QVERIFY2(archivos(carpeta)[0].contains(QStringLiteral("-(CUIT20123456789)_")),
             qPrintable(archivos(carpeta)[0]));
    QCOMPARE(v.nodo(QStringLiteral("Cl20080314 10:22:33"))->text(0),
             QStringLiteral("Informado 14/03/2008 10:22:33"));
    QCOMPARE(v.lista.txtInfo(3)->text(), QStringLiteral("2"));
    QCOMPARE(v.lista.txtInfo(6)->text(), QStringLiteral("0"));
    QCOMPARE(v.lista.grdDatos()->model()->index(0, 1).data().toString(), QStringLiteral("Si"));
    QCOMPARE(v.lista.grdDatos()->model()->index(0, 2).data().toString(),
             QStringLiteral("14/03/2008 10:22:33"));

    // La parcela que faltaba se carga y un minuto después se genera otra vez: sólo ella sale.
    e.sesion().conexionLocal.Ejecutar(
        QStringLiteral("UPDATE Parcelas SET par_Cargado=1 WHERE par_Pda=3"));
    // Sixty seconds turn 10:22:33 into 10:23:33. Without the step both generations would share a
    // moment, and so a tree node.
    e.reloj.avanzar(60);
    // Clearing makes the count of one below refer to the second run alone.
    e.cajas.mostradas.clear();
    v.pulsar(1);
    QCOMPARE(e.cajas.mostradas.size(), 1);
    QCOMPARE(e.cajas.mostradas[0].titulo, QStringLiteral("Archivo Generado"));
    QCOMPARE(archivos(carpeta).size(), 2);
    QVERIFY(v.nodo(QStringLiteral("Cl20080314 10:22:33")));
    QCOMPARE(v.nodo(QStringLiteral("Cl20080314 10:23:33"))->text(0),
             QStringLiteral("Informado 14/03/2008 10:23:33"));
    // One parcel with the new date proves that the first two kept theirs, while the informed total
    // grows from 2 to 3.
    QCOMPARE(contar(e, QStringLiteral("SELECT count(*) FROM Parcelas WHERE "
                                      "par_FecEnvio='2008-03-14 10:23:33'")),
             1);
    QCOMPARE(v.lista.txtInfo(3)->text(), QStringLiteral("3"));
    QCOMPARE(v.lista.grdDatos()->model()->index(0, 2).data().toString(),
             QStringLiteral("14/03/2008 10:23:33"));
}

void tst_generacionLista::loteBorradoPorOtroPrograma() {
    Entorno e;
    QVERIFY(e.arrancar());
    e.agregarLote(1);
    e.agregarParcela(1, 7, 1, true);
    VentanaLista v(e);
    // Otro programa borra el lote con la lista abierta; sus parcelas quedan.
    e.sesion().conexionLocal.Ejecutar(QStringLiteral("DELETE FROM Varesta WHERE numero=1"));
    v.lista.elegirDestino = [&](QString& ruta) {
        // The destination is accepted, so a cancelled choice cannot explain why nothing is
        // generated.
        ruta = e.carpeta();
        return true;
    };
    // The folder may already hold files of the environment, so it is compared with its earlier
    // contents instead of with an empty list.
    const QStringList antes = archivos(e.carpeta());
    v.pulsar(1);
    QCOMPARE(e.cajas.textos(), QStringList{QStringLiteral("No Hay Registros Activos")});
    QCOMPARE(e.cajas.mostradas[0].titulo, QStringLiteral("ERROR !!!"));
    QCOMPARE(e.cajas.mostradas[0].icono, CajaSistema::Icono::Exclamacion);
    QCOMPARE(contar(e, QStringLiteral("SELECT count(*) FROM Parcelas WHERE par_Enviado=1")), 0);
    QCOMPARE(archivos(e.carpeta()), antes);
    // Rereading after the rejection finds no lot left, and the window moves to its empty state.
    QCOMPARE(v.lista.estado(), frmListaDDJJ::SinLotes);
}

// The widgets need the QApplication that this macro creates. The .moc include follows because the
// Q_OBJECT class is declared in a .cpp.
QTEST_MAIN(tst_generacionLista)
#include "tst_generacionLista.moc"
