/*
 * Checks the queries and rules behind the batch list directly on the database: totals, rejection
 * messages, query plans, tree data, adding lots and sorting. A test fills an Entorno, makes a lot
 * current with elegirLote where the function works on the current lot, calls the function and
 * compares its result with values worked out from the rows added. The current lot lives in the
 * session as a number and a condition, and both have to change together. Neighbouring lots are
 * added in several tests to show that their parcels do not leak into the results.
 */
#include <QtTest>

#include "batches/ListaVaresta.h"
#include "data/general.h"
#include "support/Entorno.h"

// Consultas de la lista de lotes, sin ventanas.
class tst_listaVaresta : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void totales();
    void formatoTotal_data();
    void formatoTotal();
    void rechazoResultados_data();
    void rechazoResultados();
    void controlesPorIndice_data();
    void controlesPorIndice();
    void arbol_data();
    void arbol();
    void generacionesEnOrden();
    void agregar_data();
    void agregar();
    void ordenConservaSeleccion();
};

namespace {

void elegirLote(Sesion& s, qint32 numero) {
    // The number goes first because ArmarCondicion builds the condition from the session; in the
    // other order the condition would still name the previous lot.
    s.numeroActual = numero;
    s.condicionActual = ArmarCondicion(s);
}

// Sets par_Cargado as well, so the parcel is a normal sent one. Values are bound in the order of
// the marks: date, lot, parcel.
void fijarEnvio(Sesion& s, qint32 numero, qint32 partida, const QString& fecha) {
    s.conexionLocal.Ejecutar(QStringLiteral("UPDATE Parcelas SET par_Enviado=1, par_Cargado=1, "
                                            "par_FecEnvio=? WHERE numero=? AND par_Pda=?"),
                             {fecha, numero, partida});
}

qint64 lotes(Sesion& s) {
    return s.conexionLocal.Escalar(QStringLiteral("SELECT count(*) FROM Varesta")).toLongLong();
}

}  // namespace

void tst_listaVaresta::totales() {
    Entorno e;
    QVERIFY(e.arrancar());
    Sesion& s = e.sesion();
    e.agregarLote(1);
    e.agregarLote(2);
    // (lote, planilla, partida, cargada, no ubicada, enviada, partido)
    e.agregarParcela(1, 10, 1, false, false, false, 55);  // importada, pendiente
    e.agregarParcela(1, 10, 2, true, false, false, 56);   // identificada, sin informar
    e.agregarParcela(1, 10, 3, true, true, false, 55);    // no ubicada, sin informar
    e.agregarParcela(1, 11, 4, true, false, true, 57);    // identificada e informada
    e.agregarParcela(1, 11, 5, true, true, true, 57);     // no ubicada e informada
    // Its district, 99, appears nowhere else, so a leak from lot 2 would raise the district count
    // to 4 as well as the parcel count to 7.
    e.agregarParcela(2, 10, 1, true, false, false, 99);   // de otro lote: no cuenta
    // Cargada sin nombrar par_Enviado (como la deja una importación): un Sí/No nunca es nulo,
    // así que vale Falso y cuenta como cargada y no informada.
    s.conexionLocal.Ejecutar(QStringLiteral(
        "INSERT INTO Parcelas (cuit, numero, par_Planilla, par_Pdo, par_Pda, par_ParN, "
        "par_Cargado, par_NoUbicada) VALUES (20123456789, 1, 12, 55, 6, 0, 1, 0)"));
    elegirLote(s, 1);
    const TotalesVaresta t = CalcularTotales(s);
    QCOMPARE(t[Importadas], 6);
    // Loaded and located: parcels 2, 4 and 6, whether sent or not. The not located 3 and 5 are
    // counted apart, so 3 + 2 + 1 pending gives the 6 imported.
    QCOMPARE(t[Identificadas], 3);
    QCOMPARE(t[PendientesDeCarga], 1);
    QCOMPARE(t[Informadas], 2);
    // Counts distinct districts: 55, 56 and 57, although 55 and 57 repeat.
    QCOMPARE(t[Partidos], 3);
    QCOMPARE(t[NoUbicadas], 2);
    // Parcels 2, 3 and 6. A not located parcel still has to be reported, so 3 counts here although
    // it is not among the identified ones.
    QCOMPARE(t[CargadasNoInformadas], 3);

    // An SQL sum over no rows is null, so a lot without parcels checks that every total still
    // comes out as zero.
    elegirLote(s, 3);  // lote sin parcelas
    QCOMPARE(CalcularTotales(s), TotalesVaresta{});
}

void tst_listaVaresta::formatoTotal_data() {
    QTest::addColumn<QString>("regional");
    QTest::addColumn<qint64>("valor");
    QTest::addColumn<QString>("esperado");
    // The qint64 casts are required: QtTest checks each value against the type of its column, and
    // a plain int would not match.
    QTest::newRow("cero") << "pt_BR" << qint64(0) << "0";
    QTest::newRow("sin miles") << "pt_BR" << qint64(999) << "999";
    QTest::newRow("miles con punto") << "pt_BR" << qint64(1234) << "1.234";
    QTest::newRow("millones") << "es_AR" << qint64(1234567) << "1.234.567";
    QTest::newRow("miles con coma") << "en_US" << qint64(1234) << "1,234";
    // Qt's C locale omits group separators by default, so this row requires the function to turn
    // them on.
    QTest::newRow("C también separa") << "C" << qint64(1234) << "1,234";
}

void tst_listaVaresta::formatoTotal() {
    QFETCH(QString, regional);
    QFETCH(qint64, valor);
    QFETCH(QString, esperado);
    QCOMPARE(FormatoTotal(QLocale(regional), valor), esperado);
}

void tst_listaVaresta::rechazoResultados_data() {
    // planilla:estado, c=cargada, p=pendiente, e=enviada, x=enviada sin cargar (de otro programa)
    QTest::addColumn<QString>("parcelas");
    QTest::addColumn<QString>("esperado");
    // Two rules apply in order. With no loaded and unsent parcel there is nothing to inform.
    // Otherwise, the lowest sheet that has such a parcel and also one not loaded is named in the
    // message. An empty text means the lot can be generated.
    QTest::newRow("lote vacío") << ""
                                << "No Existen Datos A Informar";
    QTest::newRow("todo enviado") << "12:e 12:e"
                                  << "No Existen Datos A Informar";
    QTest::newRow("sólo pendientes") << "12:p 13:p"
                                     << "No Existen Datos A Informar";
    QTest::newRow("planilla 12 incompleta")
        << "12:c 12:p"
        << "Debe Completar la Información de Varesta de la Planilla 12";
    // Sheets 30 and 12 are both incomplete. 12 is named because the sheet number decides, not the
    // order in which the parcels were added; 5 is complete and is passed over.
    QTest::newRow("la primera incompleta en orden")
        << "30:c 30:p 5:c 12:c 12:p"
        << "Debe Completar la Información de Varesta de la Planilla 12";
    // Sheet 9 has not been started, so its pending parcel does not hold back sheet 5.
    QTest::newRow("pendiente en planilla sin cargadas") << "5:c 9:p"
                                                        << "";
    // Sheet 7 has a pending parcel, but its loaded one is already sent, so nothing in that sheet
    // is about to go out and it is not considered incomplete.
    QTest::newRow("enviada y pendiente no impiden") << "5:c 7:e 7:p"
                                                    << "";
    QTest::newRow("todo cargado") << "5:c 6:c"
                                  << "";
    // Incomplete means not loaded, whatever the sent mark says: 7:x blocks sheet 7 because 7:c is
    // waiting to be sent.
    QTest::newRow("enviada sin cargar también cuenta")
        << "5:c 7:c 7:x"
        << "Debe Completar la Información de Varesta de la Planilla 7";
    QTest::newRow("sólo enviadas sin cargar") << "7:x 8:x"
                                              << "No Existen Datos A Informar";
}

void tst_listaVaresta::rechazoResultados() {
    QFETCH(QString, parcelas);
    QFETCH(QString, esperado);
    Entorno e;
    QVERIFY(e.arrancar());
    e.agregarLote(1);
    int partida = 0;
    // SkipEmptyParts makes the empty row add no parcels; without it, one parcel with sheet 0 would
    // be created.
    for (const QString& p : parcelas.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const int planilla = p.section(QLatin1Char(':'), 0, 0).toInt();
        const QString estado = p.section(QLatin1Char(':'), 1);
        // The counter runs across sheets, so each parcel gets its own number. "e" sets both loaded
        // and sent, "x" only sent, "c" only loaded, and "p" neither.
        e.agregarParcela(1, planilla, ++partida, estado == QLatin1String("c") || estado == "e",
                         false, estado == QLatin1String("e") || estado == "x");
    }
    elegirLote(e.sesion(), 1);
    QCOMPARE(RechazoResultados(e.sesion()), esperado);
}

void tst_listaVaresta::controlesPorIndice_data() {
    QTest::addColumn<QString>("consulta");
    QTest::addColumn<QString>("indice");
    const QString condicion = QStringLiteral("cuit=20123456789 and numero=1");
    // The plan is asked of the same query text the program builds. SQLite uses a partial index
    // only when the WHERE clause implies the index's own condition, so rewording a query can lose
    // the index without changing its results.
    QTest::newRow("hay para informar")
        << ConsultaHayParaInformar(condicion) << "INDEX Parcelas_Cargado";
    QTest::newRow("planilla incompleta")
        << ConsultaPlanillaIncompleta(condicion) << "INDEX Parcelas_SinCargar";
}

void tst_listaVaresta::controlesPorIndice() {
    SOLO_ARCHIVO("el plan de consultas del motor");
    // Con un lote de un millón, leer el lote entero (o peor, todas las cargadas por cada
    // planilla) es la diferencia entre nada y segundos: cada control sale de su índice parcial,
    // la planilla se confirma por la clave y nada se ordena aparte.
    QFETCH(QString, consulta);
    QFETCH(QString, indice);
    Entorno e;
    QVERIFY(e.arrancar());
    const QStringList pasos = PlanDeConsulta(e.sesion().conexionLocal, consulta);
    const QString texto = pasos.join(QLatin1Char('\n'));
    // Finding the name is not enough: "SCAN Parcelas USING INDEX Parcelas_Cargado" would pass here
    // and fail in the loop, because it walks the whole index.
    QVERIFY2(texto.contains(indice), qPrintable(texto));
    for (const QString& paso : pasos) {
        // sqlite_autoindex is the name SQLite gives to the index behind a primary key or unique
        // constraint. It is accepted only when the search also fixes the sheet; with less of the
        // key it would read much more of the lot.
        const bool porClave = paso.contains(QStringLiteral("INDEX sqlite_autoindex_Parcelas")) &&
                              paso.contains(QStringLiteral("par_Planilla=?"));
        // "SCAN CONSTANT ROW" reads no table, so it is let through.
        const bool recorre = paso.startsWith(QStringLiteral("SCAN")) &&
                             !paso.contains(QStringLiteral("CONSTANT ROW"));
        const bool otroIndice = paso.contains(QStringLiteral("INDEX")) && !paso.contains(indice);
        // "TEMP B-TREE" in a step means that SQLite sorts or groups rows apart, which would
        // require reading them all before the first answer.
        QVERIFY2(
            !recorre && !paso.contains(QStringLiteral("TEMP B-TREE")) && (!otroIndice || porClave),
            qPrintable(texto));
    }
}

void tst_listaVaresta::arbol_data() {
    QTest::addColumn<int>("cargadas");
    QTest::addColumn<int>("pendientes");
    QTest::addColumn<QString>("imagen");
    // "lleno" needs at least one parcel and none pending. A lot with no parcels has none pending
    // either, so this row keeps that case from passing as complete.
    QTest::newRow("lote vacío") << 0 << 0 << "vacio";
    QTest::newRow("todo cargado") << 3 << 0 << "lleno";
    QTest::newRow("cargado en parte") << 2 << 1 << "vacio";
    QTest::newRow("nada cargado") << 0 << 2 << "vacio";
}

void tst_listaVaresta::arbol() {
    QFETCH(int, cargadas);
    QFETCH(int, pendientes);
    QFETCH(QString, imagen);
    Entorno e;
    QVERIFY(e.arrancar());
    e.agregarLote(4);
    int partida = 0;
    for (int i = 0; i < cargadas; ++i) {
        e.agregarParcela(4, 1, ++partida, true);
    }
    for (int i = 0; i < pendientes; ++i) {
        e.agregarParcela(4, 1, ++partida, false);
    }
    e.agregarParcela(5, 1, 1, false);  // otro lote no cambia la imagen
    elegirLote(e.sesion(), 4);
    QCOMPARE(ImagenDetalle(e.sesion()), imagen);
    // Loaded and pending parcels both count as unsent: 2 and 1 give 3.
    QCOMPARE(ParcelasSinEnviar(e.sesion()), cargadas + pendientes);
}

void tst_listaVaresta::generacionesEnOrden() {
    Entorno e;
    QVERIFY(e.arrancar());
    Sesion& s = e.sesion();
    e.agregarLote(1);
    for (int partida = 1; partida <= 4; ++partida) {
        e.agregarParcela(1, 1, partida, true);
    }
    // Already sent, so it would show up as a further generation if the lot were not filtered.
    e.agregarParcela(2, 1, 1, true, false, true);  // envío de otro lote
    // Dos generaciones con un segundo de diferencia, grabada primero la más nueva.
    fijarEnvio(s, 1, 1, QStringLiteral("2008-03-14 10:22:34"));
    fijarEnvio(s, 1, 2, QStringLiteral("2008-03-14 10:22:33"));
    fijarEnvio(s, 1, 3, QStringLiteral("2008-03-14 10:22:34"));
    elegirLote(s, 1);
    const QList<GeneracionInformada> g = GeneracionesInformadas(s);
    // Parcels 1 and 3 share 10:22:34 and form one generation; parcel 2 forms the other. The oldest
    // comes first although it was stored second.
    QCOMPARE(g.size(), 2);
    QCOMPARE(g[0].clave, QStringLiteral("Cl20080314 10:22:33"));
    QCOMPARE(g[0].texto, QStringLiteral("Informado 14/03/2008 10:22:33"));
    QCOMPARE(g[1].clave, QStringLiteral("Cl20080314 10:22:34"));
    QCOMPARE(g[1].texto, QStringLiteral("Informado 14/03/2008 10:22:34"));
    // Only parcel 4 was left without a sending date.
    QCOMPARE(ParcelasSinEnviar(s), 1);
}

void tst_listaVaresta::agregar_data() {
    QTest::addColumn<QString>("numero");
    QTest::addColumn<bool>("agrega");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("mensaje");
    QTest::newRow("nuevo") << "7" << true << ""
                           << "";
    // 32767 is the largest signed 16-bit value, the last number accepted; 32768 below must already
    // be refused.
    QTest::newRow("límite del campo") << "32767" << true << ""
                                      << "";
    // Lot 3 is the one the test adds beforehand. A duplicate is a warning, while a number that
    // cannot be stored is an error.
    QTest::newRow("repetido") << "3" << false << "advertencia"
                              << "El Varesta ya existe.";
    QTest::newRow("uno más que el límite") << "32768" << false << "error"
                                           << "Desbordamiento del campo numérico 'numero'.";
    QTest::newRow("sobre 32767") << "40000" << false << "error"
                                 << "Desbordamiento del campo numérico 'numero'.";
    // Twenty digits do not fit even in 64 bits, so a plain integer conversion fails. The answer
    // must still be overflow and not the type mismatch given to text that is no number.
    QTest::newRow("demasiados dígitos") << "99999999999999999999" << false << "error"
                                        << "Desbordamiento del campo numérico 'numero'.";
    QTest::newRow("vacío") << "" << false << "error"
                           << "No coinciden los tipos.";
    // The whole text has to be a number: the leading 1 must not be taken as lot 1, nor the rest
    // reach the SQL.
    QTest::newRow("con comilla") << "1' OR '1'='1" << false << "error"
                                 << "No coinciden los tipos.";
}

void tst_listaVaresta::agregar() {
    QFETCH(QString, numero);
    QFETCH(bool, agrega);
    QFETCH(QString, tipo);
    QFETCH(QString, mensaje);
    Entorno e;
    QVERIFY(e.arrancar());
    e.agregarLote(3);
    // A recognisable starting value shows whether the function wrote to criterio; on rejection it
    // must come back untouched, so the caller keeps its current selection.
    QString criterio = QStringLiteral("sin cambio");
    Avisos avisos;
    QCOMPARE(AgregarVaresta(e.sesion(), numero, criterio, avisos), agrega);
    // Quien llama muestra el motivo, como la lista de lotes.
    MostrarAvisos(avisos, e.sesion().mensajes, e.sesion().cajas);
    // Lot 3 is already there, so a success leaves two lots and a rejection one.
    QCOMPARE(lotes(e.sesion()), agrega ? 2 : 1);
    if (agrega) {
        QVERIFY(e.mensajes.mostrados.isEmpty());
        QCOMPARE(criterio, QStringLiteral("cuit=20123456789 AND numero=") + numero);
        const QVariant genero = e.sesion().conexionLocal.Escalar(
            QStringLiteral("SELECT genero FROM Varesta WHERE numero=?"), {numero.toInt()});
        // A new lot starts with genero 0, which the list shows as "No" in the informed column.
        QCOMPARE(genero.toInt(), 0);
    } else {
        QCOMPARE(e.mensajes.textos(tipo), QStringList{mensaje});
        QCOMPARE(criterio, QStringLiteral("sin cambio"));
    }
}

void tst_listaVaresta::ordenConservaSeleccion() {
    Entorno e;
    QVERIFY(e.arrancar());
    Sesion& s = e.sesion();
    // Added out of order, so the first check proves that the list sorts by number and does not
    // rely on insertion order.
    for (int n : {3, 1, 2}) {
        e.agregarLote(n);
    }
    s.conexionLocal.Ejecutar(QStringLiteral(
        "UPDATE Varesta SET genero=1, par_fecha='2008-03-14 10:22:33' WHERE numero=1"));
    ListaVaresta lista(s);
    lista.Cargar(QString());
    // Reads the rows anew at each call, since Cargar replaces them.
    auto numeros = [&] {
        QList<qint32> r;
        for (const auto& f : lista.Filas()) {
            r << f.numero;
        }
        return r;
    };
    QCOMPARE(numeros(), (QList<qint32>{1, 2, 3}));
    QCOMPARE(lista.Filas()[0].informada, QStringLiteral("Si"));
    QCOMPARE(lista.Filas()[0].ultimaFecha, QStringLiteral("14/03/2008 10:22:33"));
    QCOMPARE(lista.Filas()[1].informada, QStringLiteral("No"));
    QCOMPARE(lista.Filas()[1].ultimaFecha, QString());

    // IrA takes a zero-based position in the current order, not a lot number.
    lista.IrA(1);  // lote 2
    lista.OrdenarPorColumna(0, -1);
    // The new order takes effect on loading. Passing the current criterion lets Cargar find the
    // same lot again wherever it ends up.
    lista.Cargar(lista.CriterioActual());
    QCOMPARE(numeros(), (QList<qint32>{3, 2, 1}));
    QCOMPARE(lista.NumeroActual(), 2);

    lista.IrA(2);                    // lote 1
    lista.OrdenarPorColumna(1, -1);  // informadas primero
    // Lot 1 moves from position 2 to position 0. Keeping the position instead of the criterion
    // would leave lot 3 selected.
    lista.Cargar(lista.CriterioActual());
    // Lots 2 and 3 tie on genero, so the number, ascending again, decides between them; the
    // earlier descending order is not kept.
    QCOMPARE(lista.Orden(), QStringLiteral("genero DESC,numero"));
    QCOMPARE(numeros(), (QList<qint32>{1, 2, 3}));
    QCOMPARE(lista.NumeroActual(), 1);

    lista.OrdenarPorColumna(2, 1);  // la fecha no cambia el orden
    lista.Cargar(lista.CriterioActual());
    // Sorting by the date column leaves the previous order in force instead of going back to the
    // default one.
    QCOMPARE(lista.Orden(), QStringLiteral("genero DESC,numero"));
    QCOMPARE(lista.NumeroActual(), 1);
}

// The guiless variant creates only a QCoreApplication, so these tests need no display; a widget
// created here would abort the program.
QTEST_GUILESS_MAIN(tst_listaVaresta)
#include "tst_listaVaresta.moc"
