/*
 * Checks the land-parcel listing of the capture window against a real local database, from the
 * query text up to the rows the model shows. A test inserts rows through parcela(), lets cargar()
 * hand the query and its order to a ModeloVentana, and then compares one column read back by
 * columna() or the row numbers returned by Buscar(). Two tests look at the engine's query plan
 * instead, and criterio() compares just the generated SQL and parameters. The session is shared
 * through e_, built on the first call to sesion() and dropped after each data row, so no row sees
 * data left by another. Rows go in inside a Transaccion that must be confirmed before the model
 * loads.
 */
#include <QtTest>

#include "capture/ListadoParcelas.h"
#include "data/general.h"
#include "services/ConsultaInterna.h"
#include "services/ModeloVentana.h"
#include "services/Transaccion.h"
#include "support/Entorno.h"

using captura::Busqueda;
using captura::Criterio;
using captura::Marca;

// El listado de la ventana de carga sobre el modelo por ventanas: la consulta de cada modo,
// los órdenes de columna y el criterio del panel de búsqueda.
class tst_listadoParcelas : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void cleanup();
    void modos_data();
    void modos();
    void columnasCalculadas();
    void ordenes_data();
    void ordenes();
    void ordenesPorIndice_data();
    void ordenesPorIndice();
    void criterio_data();
    void criterio();
    void buscarPorLetraSigueElIndice_data();
    void buscarPorLetraSigueElIndice();
    void buscar_data();
    void buscar();
    void siguienteRecorreLasPendientes_data();
    void siguienteRecorreLasPendientes();
    void nomenclatura();
    void loteVaciadoEntretanto();

  private:
    // Entorno arrancado con los lotes 1 y 2 y el 1 elegido; se arma al primer uso.
    Sesion& sesion();
    // Una parcela del lote con los valores dados; lo que no se nombra toma un valor común.
    void parcela(const QVariantMap& valores);
    // Valores de un campo de cada fila del listado, en su orden.
    static QVariantList columna(const ModeloVentana& m, const QString& campo);
    // Runs the three steps a listing needs in order: build the query for the session and date, fix
    // it in the model with its sort order, load. An empty or blank date asks for the pending
    // parcels, a date and time for those sent at that moment.
    void cargar(ModeloVentana& m, const QString& fecha, const QString& orden);

    // Owns the environment, and with it the session and its connection. Null until sesion() is
    // first called, and null again after cleanup(). References obtained from sesion() die with it,
    // so they must not be kept from one data row to the next.
    std::unique_ptr<Entorno> e_;
};

// Builds the environment once and returns the same session until cleanup() resets it. Tests such
// as criterio() that never call it run without a database.
Sesion& tst_listadoParcelas::sesion() {
    if (!e_) {
        e_ = std::make_unique<Entorno>();
        // Nothing below can work without a started environment, and this function has no way to
        // report failure to its callers, so qFatal ends the whole run instead of letting each test
        // fail on its own.
        if (!e_->arrancar()) {
            qFatal("no arrancó el entorno de prueba");
        }
        e_->agregarLote(1);
        e_->agregarLote(2);
        Sesion& s = e_->sesion();
        s.numeroActual = 1;
        // ArmarCondicion() receives the session itself, so the current lot has to be set first.
        // The condition is stored once here: a test that changed numeroActual later would have to
        // build it again.
        s.condicionActual = ArmarCondicion(s);
    }
    return e_->sesion();
}

// Qt Test calls this after each data row of each test function, even when the row failed. The
// models and transactions are locals of the test and are already destroyed by then, so the
// connection they refer to outlives them.
void tst_listadoParcelas::cleanup() {
    e_.reset();
}

void tst_listadoParcelas::parcela(const QVariantMap& valores) {
    // The defaults place the parcel in lot 1 of the current taxpayer, the one sesion() selects, so
    // a parcel is listed unless the caller overrides a key. The send and load marks are left out
    // on purpose of the INSERT and take whatever the table gives them.
    QVariantMap fila{{QStringLiteral("cuit"), sesion().cuitActual.toLongLong()},
                     {QStringLiteral("numero"), 1},
                     {QStringLiteral("par_Planilla"), 1},
                     {QStringLiteral("par_Pdo"), 55},
                     {QStringLiteral("par_ParN"), 0}};
    for (auto it = valores.cbegin(); it != valores.cend(); ++it) {
        // insert() replaces the value of a key already present, which is how a caller overrides a
        // default such as numero.
        fila.insert(it.key(), it.value());
    }
    // One placeholder per field. QMap returns keys() and values() in the same key order, so each
    // name meets its own value: parcela({{kPda, 2}}) yields six columns, cuit, numero, par_ParN,
    // par_Pda, par_Pdo and par_Planilla, with six marks. Only the values are bound; the names
    // become part of the SQL text and have to be real column names.
    QStringList marcas(fila.size(), QStringLiteral("?"));
    sesion().conexionLocal.Ejecutar(QStringLiteral("INSERT INTO Parcelas (%1) VALUES (%2)")
                                        .arg(fila.keys().join(','), marcas.join(',')),
                                    fila.values());
}

QVariantList tst_listadoParcelas::columna(const ModeloVentana& m, const QString& campo) {
    QVariantList valores;
    // Reads through Valor() row by row, so it also makes the model fetch the whole listing. Tests
    // that count the windows read must not use it.
    for (int i = 0; i < m.rowCount(); ++i) {
        valores << m.Valor(i, campo);
    }
    return valores;
}

void tst_listadoParcelas::cargar(ModeloVentana& m, const QString& fecha, const QString& orden) {
    const captura::ConsultaListado c = captura::Listado(sesion(), fecha);
    m.Fijar(c.sql, c.parametros, orden);
    m.Cargar();
}

namespace {

// Builds the expected lists with qint64 elements, the same integer type the tests expect from the
// database, so that the comparison is not between variants of different types.
QVariantList enteros(std::initializer_list<int> lista) {
    QVariantList v;
    for (int i : lista) {
        v << qint64(i);
    }
    return v;
}

const QString kPda = QStringLiteral("par_Pda");

}  // namespace

// The expected parcels are given in listing order, not insertion order: modos() inserts 2 before 1
// and 4 before 3. The dates use day/month/year while the table stores year-month-day, so a match
// also proves the conversion. Text that is no valid date must give an empty listing, not fall back
// to the pending ones.
void tst_listadoParcelas::modos_data() {
    QTest::addColumn<QString>("fecha");
    QTest::addColumn<QVariantList>("partidas");
    QTest::newRow("pendientes") << "" << enteros({1, 2});
    QTest::newRow("blancos: pendientes") << "   " << enteros({1, 2});
    QTest::newRow("una generación") << "14/03/2008 10:22:33" << enteros({3, 4});
    QTest::newRow("con blancos alrededor") << " 14/03/2008 10:22:33 " << enteros({3, 4});
    QTest::newRow("la otra, un segundo después") << "14/03/2008 10:22:34" << enteros({5});
    QTest::newRow("fecha sin parcelas") << "01/01/2000 00:00:00" << QVariantList{};
    QTest::newRow("fecha que no existe") << "31/02/2008 10:22:33" << QVariantList{};
    QTest::newRow("texto cualquiera") << "Informado" << QVariantList{};
    QTest::newRow("texto SQL") << "' or 1=1 or par_FecEnvio='" << QVariantList{};
}

void tst_listadoParcelas::modos() {
    QFETCH(QString, fecha);
    QFETCH(QVariantList, partidas);
    // One second apart, so that a listing that compared only the day or the minute would mix
    // parcel 5 with 3 and 4.
    const QString f1 = QStringLiteral("2008-03-14 10:22:33");
    const QString f2 = QStringLiteral("2008-03-14 10:22:34");
    auto enviada = [](const QString& f) {
        return QVariantMap{{QStringLiteral("par_Enviado"), 1},
                           {QStringLiteral("par_Cargado"), 1},
                           {QStringLiteral("par_FecEnvio"), f}};
    };
    Transaccion t(sesion().conexionLocal);
    parcela({{kPda, 2}});
    parcela({{kPda, 1}, {QStringLiteral("par_Cargado"), 1}});
    QVariantMap v = enviada(f1);
    for (int pda : {4, 3}) {
        v[kPda] = pda;
        parcela(v);
    }
    v = enviada(f2);
    v[kPda] = 5;
    parcela(v);
    // De otro lote y de otro contribuyente: nunca entran.
    parcela({{kPda, 6}, {QStringLiteral("numero"), 2}});
    // Same send date as parcels 3 and 4 but lot 2: the date alone must not be enough to enter the
    // listing.
    v = enviada(f1);
    v[kPda] = 7;
    v[QStringLiteral("numero")] = 2;
    parcela(v);
    parcela({{kPda, 8}, {QStringLiteral("cuit"), 30712345678LL}});
    t.Confirmar();

    ModeloVentana m(sesion().conexionLocal);
    cargar(m, fecha, captura::kOrdenInicial);
    QCOMPARE(columna(m, kPda), partidas);
    // Two pending, three sent and three foreign parcels make 8. Counting them after the load shows
    // that asking for the listing, also with the SQL text as date, changed nothing in the table.
    QCOMPARE(sesion().conexionLocal.Escalar(QStringLiteral("SELECT count(*) FROM Parcelas")),
             QVariant(qint64(8)));
}

void tst_listadoParcelas::columnasCalculadas() {
    // No mark is given for this first parcel, so it covers the values an untouched row shows: not
    // loaded, and located. The second sets only the load mark and the third both. Ubicada is the
    // inverse of the stored mark: par_NoUbicada 1 reads as No.
    parcela({{kPda, 1}});
    parcela({{kPda, 2}, {QStringLiteral("par_Cargado"), 1}});
    parcela({{kPda, 3}, {QStringLiteral("par_Cargado"), 1}, {QStringLiteral("par_NoUbicada"), 1}});
    ModeloVentana m(sesion().conexionLocal);
    cargar(m, {}, captura::kOrdenInicial);
    QCOMPARE(columna(m, QStringLiteral("formatoGenero")),
             (QVariantList{QStringLiteral("No"), QStringLiteral("Si"), QStringLiteral("Si")}));
    QCOMPARE(columna(m, QStringLiteral("Ubicada")),
             (QVariantList{QStringLiteral("Si"), QStringLiteral("Si"), QStringLiteral("No")}));
    // Las columnas de la tabla siguen todas, con sus nombres.
    QVERIFY(m.Columna(QStringLiteral("par_Nomen")) >= 0);
    QVERIFY(m.Columna(QStringLiteral("par_FecEnvio")) >= 0);
}

// Each row gives a column, a direction and the resulting parcels. The lists also fix the
// tie-breaks, worked out from the table in ordenes(): the initial order is planilla, partido,
// partida, so 15 precedes 30 (both planilla 1, partido 55) although its parcel number is higher.
void tst_listadoParcelas::ordenes_data() {
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("sentido");
    QTest::addColumn<QString>("campo");  // el campo que se compara
    QTest::addColumn<QVariantList>("esperado");
    const QString no = QStringLiteral("No");
    const QString si = QStringLiteral("Si");
    QTest::newRow("inicial") << -1 << 1 << kPda << enteros({15, 30, 20, 25, 10, 5});
    // Entre parcelas de igual valor el orden es el que dé el motor: sólo se mira la columna.
    QTest::newRow("Cargado, ascendente")
        << 0 << 1 << "formatoGenero" << QVariantList{no, no, no, si, si, si};
    QTest::newRow("Cargado, descendente")
        << 0 << -1 << "formatoGenero" << QVariantList{si, si, si, no, no, no};
    QTest::newRow("Planilla") << 1 << 1 << kPda << enteros({15, 30, 20, 25, 10, 5});
    // Direction 0 counts as descending here, just like -1 elsewhere. Only planilla is reversed:
    // within planilla 2 partido still ascends, 25 (54) before 10 (55), and within planilla 1 the
    // order stays 15, 30, 20.
    QTest::newRow("Planilla, descendente") << 1 << 0 << kPda << enteros({5, 25, 10, 15, 30, 20});
    QTest::newRow("Pdo") << 2 << 1 << kPda << enteros({5, 25, 10, 15, 30, 20});
    // The tie-break by partida does not turn with the column: partido 55 gives 10, 15, 30 in both
    // directions.
    QTest::newRow("Pdo, descendente") << 2 << -1 << kPda << enteros({20, 10, 15, 30, 5, 25});
    QTest::newRow("Pda") << 3 << 1 << kPda << enteros({5, 10, 15, 20, 25, 30});
    QTest::newRow("Pda, descendente") << 3 << -1 << kPda << enteros({30, 25, 20, 15, 10, 5});
    QTest::newRow("Nomenclatura") << 4 << 1 << kPda << enteros({20, 30, 10, 25, 5, 15});
    QTest::newRow("Nomenclatura, descendente")
        << 4 << -1 << kPda << enteros({15, 5, 25, 10, 30, 20});
    // Ubicada ordena por la marca guardada, no por el texto que muestra la columna.
    QTest::newRow("Ubicada") << 5 << 1 << kPda << enteros({20, 15, 10, 5, 30, 25});
    // Ascending puts mark 0 first, that is the located parcels, whereas the text would put No
    // before Si. Ties go by descending partida in both directions: 20, 15, 10, 5 among the located
    // and 30, 25 among the others.
    QTest::newRow("Ubicada, descendente") << 5 << -1 << kPda << enteros({30, 25, 20, 15, 10, 5});
}

void tst_listadoParcelas::ordenes() {
    QFETCH(int, col);
    QFETCH(int, sentido);
    QFETCH(QString, campo);
    QFETCH(QVariantList, esperado);
    // (partida, planilla, partido, parcela, nomenclatura, cargada, no ubicada)
    const struct {
        int pda, planilla, pdo, parN;
        const char* nomen;
        int cargada, noUbicada;
    } filas[] = {{10, 2, 55, 1, "C", 0, 0}, {20, 1, 56, 1, "A", 1, 0}, {30, 1, 55, 1, "B", 1, 1},
                 {5, 3, 54, 1, "E", 0, 0},  {25, 2, 54, 1, "D", 1, 1}, {15, 1, 55, 2, "F", 0, 0}};
    Transaccion t(sesion().conexionLocal);
    for (const auto& f : filas) {
        parcela({{kPda, f.pda},
                 {QStringLiteral("par_Planilla"), f.planilla},
                 {QStringLiteral("par_Pdo"), f.pdo},
                 {QStringLiteral("par_ParN"), f.parN},
                 {QStringLiteral("par_Nomen"), QString::fromLatin1(f.nomen)},
                 {QStringLiteral("par_Cargado"), f.cargada},
                 {QStringLiteral("par_NoUbicada"), f.noUbicada}});
    }
    t.Confirmar();
    // A negative column stands for the listing as first opened, which has its own constant;
    // OrdenDeColumna() is only asked for columns 0 to 5.
    const QString orden = col < 0 ? captura::kOrdenInicial
                                  : captura::OrdenDeColumna(col, static_cast<qint16>(sentido));
    ModeloVentana m(sesion().conexionLocal);
    cargar(m, {}, orden);
    QCOMPARE(columna(m, campo), esperado);
}

// Only the rows with sinOrdenar true forbid a sorting step. For the others the test demands just
// the covering index and says nothing about how the rest of the order is obtained.
void tst_listadoParcelas::ordenesPorIndice_data() {
    QTest::addColumn<QString>("orden");
    QTest::addColumn<QString>("indice");
    QTest::addColumn<bool>("sinOrdenar");  // el índice da el orden entero
    QTest::newRow("inicial") << captura::kOrdenInicial << "Parcelas_Listado" << true;
    QTest::newRow("Planilla") << captura::OrdenDeColumna(1, 1) << "Parcelas_Listado" << false;
    QTest::newRow("Planilla, descendente")
        << captura::OrdenDeColumna(1, -1) << "Parcelas_Listado" << false;
    QTest::newRow("Cargado") << captura::OrdenDeColumna(0, 1) << "Parcelas_Cargado" << true;
    QTest::newRow("Cargado, descendente")
        << captura::OrdenDeColumna(0, -1) << "Parcelas_Cargado" << false;
}

void tst_listadoParcelas::ordenesPorIndice() {
    SOLO_ARCHIVO("el plan de consultas del motor");
    // La lista ordenada de las pendientes, como la pide el modelo, sale de un índice sin leer la
    // tabla: si la consulta dejara de repetir la condición del índice parcial, el motor leería y
    // ordenaría todo el lote.
    QFETCH(QString, orden);
    QFETCH(QString, indice);
    QFETCH(bool, sinOrdenar);
    const captura::ConsultaListado c = captura::Listado(sesion(), {});
    // Asks for the row identifier alone, which is what lets an index answer without the table;
    // selecting one more field could lose that. The identifier also closes the ORDER BY, so equal
    // parcels keep a fixed order. arg() with several strings replaces them in one pass, and both
    // uses of %1 receive the same text.
    const QString sql = QStringLiteral("SELECT %1 FROM (%2) ORDER BY %3, %1")
                            .arg(QLatin1String(consulta::kCampoFila),
                                 consulta::ConIdDeFila(c.sql, QStringLiteral("Parcelas")), orden);
    const QString texto =
        PlanDeConsulta(sesion().conexionLocal, sql, c.parametros).join(QLatin1Char('\n'));
    QVERIFY2(texto.contains(QStringLiteral("USING COVERING INDEX ") + indice), qPrintable(texto));
    // TEMP B-TREE is how the engine's plan names a separate sorting step, so its absence means the
    // rows already leave the index in order.
    if (sinOrdenar) {
        QVERIFY2(!texto.contains(QStringLiteral("TEMP B-TREE")), qPrintable(texto));
    }
}

// Fixes the translation from panel to SQL: empty fields add nothing, numbers become one bound
// integer, letters become a pair of bound texts in upper and lower case. With both cases bound, a
// stored Ñ or ñ is matched even where the engine's lower() only folds ASCII. The column siguiente
// is true when a mark is chosen, or when the criterion ends in a text typed exactly as No or So.
void tst_listadoParcelas::criterio_data() {
    QTest::addColumn<QStringList>("textos");
    QTest::addColumn<int>("cargada");
    QTest::addColumn<int>("ubicada");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("parametros");
    QTest::addColumn<bool>("siguiente");
    // Un texto por campo, en el orden del panel: planilla, partido, partida, parcela número y
    // letra, subparcela, circunscripción, sección, chacra, quinta, fracción y manzana.
    auto campos = [](std::initializer_list<std::pair<int, const char*>> llenos) {
        // Sixteen entries, one per panel field. Circumscription is 6 and section 7; from there on
        // number and letter alternate, so the letters of quinta, fracción and manzana are 11, 13
        // and 15. The positions must agree with those CriterioBusqueda() reads.
        QStringList t(16);
        for (const auto& [i, texto] : llenos) {
            t[i] = QString::fromUtf8(texto);
        }
        return t;
    };
    const int ninguna = int(Marca::Ninguna), si = int(Marca::Si), no = int(Marca::No);
    QTest::newRow("nada") << QStringList(16) << ninguna << ninguna << "" << QVariantList{} << false;
    QTest::newRow("sólo blancos") << campos({{0, "  "}, {15, " "}}) << ninguna << ninguna << ""
                                  << QVariantList{} << false;
    QTest::newRow("número, como número") << campos({{0, " 007 "}}) << ninguna << ninguna
                                         << "par_planilla=?" << QVariantList{qint64(7)} << false;
    // The fields are filled in shuffled order (15, 0, 4, 13, 1, 6) yet the SQL must follow the
    // panel. The nine parameters match the nine question marks one by one: one for each number and
    // two for each letter.
    QTest::newRow("todos en el orden del panel")
        << campos({{15, "b"}, {0, "12"}, {4, "A"}, {13, "F"}, {1, "55"}, {6, "3"}}) << ninguna
        << ninguna
        << "par_planilla=? And par_Pdo=? And lower(par_ParL) IN (lower(?),lower(?)) And par_Circ=? "
           "And "
           "lower(par_FraL) IN (lower(?),lower(?)) And lower(par_MzaL) IN (lower(?),lower(?))"
        << QVariantList{qint64(12), qint64(55), "A", "a", qint64(3), "F", "f", "B", "b"} << false;
    // Numbers are trimmed, as 007 with blanks shows above, but the blanks of a letter are kept,
    // because a stored letter may carry one; see the searches for parcel 107 in buscar_data().
    QTest::newRow("la letra con su blanco")
        << campos({{4, "A "}}) << ninguna << ninguna << "lower(par_ParL) IN (lower(?),lower(?))"
        << QVariantList{"A ", "a "} << false;
    // The condition stays, with a null parameter. In SQL a comparison with null is never true, so
    // the search finds nothing; dropping the condition would match every parcel instead.
    QTest::newRow("un número que no es número") << campos({{2, "1a"}}) << ninguna << ninguna
                                                << "par_Pda=?" << QVariantList{QVariant()} << false;
    QTest::newRow("Cargada Si") << QStringList(16) << si << ninguna << "formatoGenero=?"
                                << QVariantList{"Si"} << true;
    QTest::newRow("Ubicada No, tras un número")
        << campos({{1, "55"}}) << ninguna << no << "par_Pdo=? And Ubicada=?"
        << QVariantList{qint64(55), "No"} << true;
    QTest::newRow("los dos pares") << QStringList(16) << no << si << "formatoGenero=? And Ubicada=?"
                                   << QVariantList{"No", "Si"} << true;
    QTest::newRow("la última letra No")
        << campos({{15, "No"}}) << ninguna << ninguna << "lower(par_MzaL) IN (lower(?),lower(?))"
        << QVariantList{"NO", "no"} << true;
    QTest::newRow("la última letra So")
        << campos({{11, "So"}}) << ninguna << ninguna << "lower(par_QtaL) IN (lower(?),lower(?))"
        << QVariantList{"SO", "so"} << true;
    // Ni is not the end of this criterion, since the circumscription follows it and a number comes
    // last, so siguiente is false. The two rows after this one show that case and trailing blanks
    // count as typed, although the bound texts are the same in upper and lower case.
    QTest::newRow("Ni, antes de un número")
        << campos({{4, "Ni"}, {6, "2"}}) << ninguna << ninguna
        << "lower(par_ParL) IN (lower(?),lower(?)) And par_Circ=?"
        << QVariantList{"NI", "ni", qint64(2)} << false;
    QTest::newRow("no, en minúsculas")
        << campos({{15, "no"}}) << ninguna << ninguna << "lower(par_MzaL) IN (lower(?),lower(?))"
        << QVariantList{"NO", "no"} << false;
    QTest::newRow("No con un blanco")
        << campos({{15, "No "}}) << ninguna << ninguna << "lower(par_MzaL) IN (lower(?),lower(?))"
        << QVariantList{"NO ", "no "} << false;
    // Como texto la comilla va doblada: 'a''No' termina en 'No'; 'No''' no.
    QTest::newRow("comilla antes de No")
        << campos({{5, "a'No"}}) << ninguna << ninguna << "lower(par_SubP) IN (lower(?),lower(?))"
        << QVariantList{"A'NO", "a'no"} << true;
    QTest::newRow("comilla después de No")
        << campos({{5, "No'"}}) << ninguna << ninguna << "lower(par_SubP) IN (lower(?),lower(?))"
        << QVariantList{"NO'", "no'"} << false;
    QTest::newRow("texto SQL") << campos({{5, "' or 1=1 --"}}) << ninguna << ninguna
                               << "lower(par_SubP) IN (lower(?),lower(?))"
                               << QVariantList{"' OR 1=1 --", "' or 1=1 --"} << false;
}

void tst_listadoParcelas::criterio() {
    QFETCH(QStringList, textos);
    QFETCH(int, cargada);
    QFETCH(int, ubicada);
    QFETCH(QString, sql);
    QFETCH(QVariantList, parametros);
    QFETCH(bool, siguiente);
    // The marks travel through the data table as int and are turned back into Marca here. The SQL
    // is compared literally, so any change of spacing or capitals in the generator shows up in
    // this test.
    const Criterio c = captura::CriterioBusqueda(
        {textos, static_cast<Marca>(cargada), static_cast<Marca>(ubicada)});
    QCOMPARE(c.sql, sql);
    QCOMPARE(c.parametros, parametros);
    QCOMPARE(c.siguiente, siguiente);
}

void tst_listadoParcelas::buscarPorLetraSigueElIndice_data() {
    QTest::addColumn<QString>("orden");
    QTest::addColumn<QString>("indice");
    QTest::newRow("inicial") << captura::kOrdenInicial << "Parcelas_Listado";
    QTest::newRow("Cargado") << captura::OrdenDeColumna(0, 1) << "Parcelas_Cargado";
}

void tst_listadoParcelas::buscarPorLetraSigueElIndice() {
    SOLO_ARCHIVO("el plan de consultas del motor");
    // Comparar las letras sin mirar mayúsculas no cambia el camino de la búsqueda que recorre el
    // orden: el índice del listado da las filas en orden y la letra sólo las filtra.
    QFETCH(QString, orden);
    QFETCH(QString, indice);
    const captura::ConsultaListado listado = captura::Listado(sesion(), {});
    QStringList textos(16);
    textos[15] = QStringLiteral("b");
    const Criterio c = captura::CriterioBusqueda({textos});
    // Has the form of a search for the first match in listing order: the criterion filters outside
    // the listing query, and LIMIT 1 lets the engine stop at the first hit, which pays off only if
    // no sort comes before.
    const QString sql =
        QStringLiteral("SELECT %1 FROM (%2) WHERE (%3) AND (1) ORDER BY %4, %1 LIMIT 1")
            .arg(QLatin1String(consulta::kCampoFila),
                 consulta::ConIdDeFila(listado.sql, QStringLiteral("Parcelas")), c.sql, orden);
    const QString texto =
        PlanDeConsulta(sesion().conexionLocal, sql, listado.parametros + c.parametros)
            .join(QLatin1Char('\n'));
    // Here the plan says INDEX and not COVERING INDEX, unlike in ordenesPorIndice(): the block
    // letter has to be read from the table row.
    QVERIFY2(texto.contains(QStringLiteral("USING INDEX ") + indice), qPrintable(texto));
    QVERIFY2(!texto.contains(QStringLiteral("TEMP B-TREE")), qPrintable(texto));
}

// campo is the position in the panel's sixteen texts. The expected parcels come from the table in
// buscar(), by ascending partida. The percent sign and underscore rows show that letters are
// compared for equality, not as patterns: % finds only parcel 102, which stores that very
// character.
void tst_listadoParcelas::buscar_data() {
    QTest::addColumn<int>("campo");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QVariantList>("halladas");  // partidas que cumplen, en el orden del listado
    QTest::newRow("partida") << 2 << "103" << enteros({103});
    QTest::newRow("partida con ceros") << 2 << "000103" << enteros({103});
    QTest::newRow("partido: todas las de 56") << 1 << "56" << enteros({102, 105, 107});
    QTest::newRow("comilla") << 15 << "O'N" << enteros({101});
    QTest::newRow("porcentaje, no comodín") << 15 << "%" << enteros({102});
    QTest::newRow("guion bajo, no comodín") << 15 << "_" << QVariantList{};
    // Las letras sin mirar mayúsculas, como el motor original; también las de ISO-8859-1.
    QTest::newRow("eñe minúscula") << 15 << "ñ" << enteros({103, 104});
    QTest::newRow("eñe mayúscula") << 15 << "Ñ" << enteros({103, 104});
    QTest::newRow("acento") << 7 << "É" << enteros({105});
    QTest::newRow("acento en minúscula") << 7 << "é" << enteros({105});
    QTest::newRow("letra en minúscula") << 4 << "a" << enteros({108});
    QTest::newRow("sección en mayúscula")
        << 7 << "A" << enteros({101, 102, 103, 104, 106, 107, 108});
    QTest::newRow("manzana en mayúscula") << 15 << "A" << enteros({108});
    QTest::newRow("comilla en minúsculas") << 15 << "o'n" << enteros({101});
    QTest::newRow("letra con su blanco, en minúscula") << 4 << "b " << enteros({107});
    QTest::newRow("texto SQL") << 5 << "' or 1=1 --" << QVariantList{};
    QTest::newRow("texto SQL guardado tal cual") << 5 << "'--" << enteros({106});
    QTest::newRow("letra con su blanco") << 4 << "B " << enteros({107});
    QTest::newRow("letra sin el blanco") << 4 << "B" << QVariantList{};
}

void tst_listadoParcelas::buscar() {
    QFETCH(int, campo);
    QFETCH(QString, texto);
    QFETCH(QVariantList, halladas);
    const struct {
        int pda, pdo;
        const char *mzaL, *secc, *subP, *parL;
    } filas[] = {{101, 55, "O'N", "A", "", ""}, {102, 56, "%", "A", "", ""},
                 {103, 55, "ñ", "A", "", ""},   {104, 55, "Ñ", "A", "", ""},
                 {105, 56, "", "É", "", ""},    {106, 55, "", "A", "'--", ""},
                 {107, 56, "", "A", "", "B "},  {108, 57, "a", "a", "1", "A"}};
    Transaccion t(sesion().conexionLocal);
    for (const auto& f : filas) {
        parcela({{kPda, f.pda},
                 {QStringLiteral("par_Pdo"), f.pdo},
                 {QStringLiteral("par_MzaL"), QString::fromUtf8(f.mzaL)},
                 {QStringLiteral("par_Secc"), QString::fromUtf8(f.secc)},
                 {QStringLiteral("par_SubP"), QString::fromUtf8(f.subP)},
                 {QStringLiteral("par_ParL"), QString::fromUtf8(f.parL)}});
    }
    t.Confirmar();
    ModeloVentana m(sesion().conexionLocal);
    cargar(m, {}, captura::OrdenDeColumna(3, 1));
    QStringList textos(16);
    textos[campo] = texto;
    const Criterio c = captura::CriterioBusqueda({textos});
    // None of these texts should ask for a repeated search, so the loop below passes the starting
    // row explicitly.
    QVERIFY(!c.siguiente);
    // Buscar la primera y después seguir desde cada hallada da todas las que cumplen.
    QVariantList encontradas;
    // Starting again at fila + 1 is what makes the loop advance; from fila it would find the same
    // row forever. Parcel 108 is row 7, the last, so after it the search starts at 8, one past the
    // end, and must answer with a negative number.
    for (int fila = m.Buscar(c.sql, c.parametros); fila >= 0;
         fila = m.Buscar(c.sql, c.parametros, fila + 1)) {
        encontradas << m.Valor(fila, kPda);
    }
    QCOMPARE(encontradas, halladas);
    // Searching only locates rows: the listing still has all eight, not just the matches.
    QCOMPARE(m.rowCount(), 8);
}

// Both rows expect identical results. They only change how many following rows the model looks at
// before it turns to the ordered search, so each of the two ways is exercised by the same steps.
void tst_listadoParcelas::siguienteRecorreLasPendientes_data() {
    QTest::addColumn<int>("sondeo");  // filas que se miran antes de seguir el orden
    QTest::newRow("mirando las filas que siguen") << int(ModeloVentana::FilasPorSondeo);
    QTest::newRow("siguiendo el orden") << 0;
}

void tst_listadoParcelas::siguienteRecorreLasPendientes() {
    // Cargada No, repetida: cada búsqueda sigue después de la parcela actual y, pasada la
    // última, no encuentra nada (la actual queda donde estaba).
    QFETCH(int, sondeo);
    Transaccion t(sesion().conexionLocal);
    for (int pda = 1; pda <= 10; ++pda) {
        // Parcels 3, 6 and 9 are loaded and the other seven pending. In descending order row 3 is
        // parcel 7, and the pending ones after it are 5, 4, 2 and 1.
        parcela({{kPda, pda}, {QStringLiteral("par_Cargado"), pda % 3 == 0 ? 1 : 0}});
    }
    t.Confirmar();
    ModeloVentana m(sesion().conexionLocal);
    cargar(m, {}, captura::OrdenDeColumna(3, -1));  // 10, 9, ..., 1
    m.LimitarSondeo(sondeo);
    Busqueda b{QStringList(16), Marca::No, Marca::Ninguna};
    const Criterio c = captura::CriterioBusqueda(b);
    QVERIFY(c.siguiente);
    int actual = 3;  // la partida 7
    QCOMPARE(m.Valor(actual, kPda), QVariant(qint64(7)));
    QVariantList visitadas;
    // actual moves only after a successful search, since the increment is skipped when the
    // condition fails. The last search, from row 10, finds nothing and leaves actual on row 9,
    // parcel 1.
    for (int fila; (fila = m.Buscar(c.sql, c.parametros, actual + 1)) >= 0; actual = fila) {
        visitadas << m.Valor(fila, kPda);
    }
    QCOMPARE(visitadas, enteros({5, 4, 2, 1}));
    QCOMPARE(m.Valor(actual, kPda), QVariant(qint64(1)));
    // Desde la primera fila también cuenta la actual: la búsqueda primera la encuentra.
    QCOMPARE(m.Valor(m.Buscar(c.sql, c.parametros, 0), kPda), QVariant(qint64(10)));
    // Loaded and not located: no parcel here has the second mark, so even a search from the first
    // row has to return -1.
    b.cargada = Marca::Si;
    b.ubicada = Marca::No;
    const Criterio ninguna = captura::CriterioBusqueda(b);
    QCOMPARE(m.Buscar(ninguna.sql, ninguna.parametros, 0), -1);
}

void tst_listadoParcelas::nomenclatura() {
    Transaccion t(sesion().conexionLocal);
    // Enough rows that the one sought lies far from the start. The number is padded to six digits
    // so that text order equals numeric order; in descending order parcel 600 is row 0 and parcel
    // 2 is row 600 - 2 = 598.
    for (int pda = 1; pda <= 600; ++pda) {
        parcela({{kPda, pda},
                 {QStringLiteral("par_Nomen"),
                  QStringLiteral("055-%1").arg(pda, 6, 10, QLatin1Char('0'))}});
    }
    t.Confirmar();
    ModeloVentana m(sesion().conexionLocal);
    cargar(m, {}, captura::OrdenDeColumna(4, -1));
    const Criterio c = captura::CriterioNomenclatura(QStringLiteral("055-000002"));
    QVERIFY(!c.siguiente);
    const int fila = m.Buscar(c.sql, c.parametros);
    QCOMPARE(fila, 598);
    QCOMPARE(m.Valor(fila, kPda), QVariant(qint64(2)));
    // Encontrar no lee las filas de antes: a lo sumo la ventana de la hallada.
    QCOMPARE(m.VentanasLeidas(), 1);
    // The quote and the condition after it are part of the value being looked for, and no parcel
    // has such a nomenclature.
    const Criterio otra = captura::CriterioNomenclatura(QStringLiteral("055-000002' or '1'='1"));
    QCOMPARE(m.Buscar(otra.sql, otra.parametros), -1);
}

void tst_listadoParcelas::loteVaciadoEntretanto() {
    Sesion& s = sesion();
    Transaccion t(s.conexionLocal);
    // The list has to be longer than what the model keeps after reading row 0: the check on row
    // 299 further down needs a row that was not read before the deletion.
    for (int pda = 1; pda <= 300; ++pda) {
        parcela({{kPda, pda}});
    }
    // Confirmed before the second connection opens, so that it sees the rows and does not meet an
    // open write transaction.
    t.Confirmar();
    ModeloVentana m(s.conexionLocal);
    cargar(m, {}, captura::kOrdenInicial);
    QCOMPARE(m.rowCount(), 300);
    QCOMPARE(m.Valor(0, kPda), QVariant(qint64(1)));
    // Otro programa borra el lote con la ventana abierta.
    CBaseDatos otro;
    QCOMPARE(AbrirOtraConexion(s, otro), 0);
    otro.Ejecutar(QStringLiteral("DELETE FROM Parcelas WHERE numero=1"));
    otro.Cerrar();
    // Lo que ya no está se ve vacío y no se encuentra; nada falla.
    QVERIFY(!m.Valor(299, kPda).isValid());
    // The model still believes it has 300 rows. The searches that follow cover a start from the
    // middle, a start from the top and a lookup by nomenclature, and each must answer -1.
    Busqueda b{QStringList(16), Marca::No, Marca::Ninguna};
    const Criterio c = captura::CriterioBusqueda(b);
    QCOMPARE(m.Buscar(c.sql, c.parametros, 10), -1);
    QCOMPARE(m.Buscar(c.sql, c.parametros), -1);
    const Criterio n = captura::CriterioNomenclatura(QStringLiteral("x"));
    QCOMPARE(m.Buscar(n.sql, n.parametros), -1);
    // La lectura siguiente da el listado vacío.
    m.Cargar();
    QCOMPARE(m.rowCount(), 0);
    QVERIFY(!m.Valor(0, 0).isValid());
}

// Runs with a QCoreApplication, without windows or a display, since the model is tested on its
// own. The .moc include below is needed because the Q_OBJECT class is defined in this source and
// not in a header.
QTEST_GUILESS_MAIN(tst_listadoParcelas)
#include "tst_listadoParcelas.moc"
