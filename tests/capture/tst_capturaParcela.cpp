/*
 * Checks on a real base how a parcel is saved, how it is marked as not located and what happens
 * when something goes wrong halfway. Caso starts an Entorno with lotes 1 and 2, chooses lote 1 and
 * adds one imported parcel. The tests read a row with LeerParcela, hand that reading to
 * GuardarParcela and read again to compare. The reading has to be current, because a save is
 * refused when the row has changed since. Tests that provoke a failure also check that the row is
 * as before and that no transaction stays open.
 */
#include <libpq-fe.h>
#include <sqlite3.h>

#include <QtTest>

#include "data/Anotadores.h"
#include "data/general.h"
#include "parcel/CapturaParcela.h"
#include "support/Entorno.h"

using namespace captura;

// Lets QVariant carry a Domicilio, which the addColumn and QFETCH of the guardar test need. The
// macro specialises a Qt template, so it stays outside the anonymous namespace.
Q_DECLARE_METATYPE(captura::Domicilio)

namespace {

// Una parcela recién importada del lote 1, partido 55.
QVariantMap parcelaImportada() {
    // par_Nomen agrees with the other columns: 55 gives 055, 12345 gives 012345, 7 with "A" gives
    // 0007A, and the empty par_SubP gives 000000. Saving this row unchanged therefore leaves the
    // text as it is. The columns written by the capture, such as par_Cargado, are not given and
    // keep what the table sets.
    return {{QStringLiteral("par_Planilla"), 1},
            {QStringLiteral("par_Pdo"), 55},
            {QStringLiteral("par_Pda"), 12345},
            {QStringLiteral("par_ParN"), 7},
            {QStringLiteral("par_ParL"), QStringLiteral("A")},
            {QStringLiteral("par_SubP"), QString()},
            {QStringLiteral("par_Circ"), 2},
            {QStringLiteral("par_Secc"), QStringLiteral("B")},
            {QStringLiteral("par_ChaN"), 0},
            {QStringLiteral("par_ChaL"), QString()},
            {QStringLiteral("par_QtaN"), 12},
            {QStringLiteral("par_QtaL"), QString()},
            {QStringLiteral("par_FraN"), 0},
            {QStringLiteral("par_FraL"), QString()},
            {QStringLiteral("par_MzaN"), 34},
            {QStringLiteral("par_MzaL"), QString()},
            {QStringLiteral("par_Nomen"),
             QStringLiteral("055-012345-0007A-000000-02-B-0000 -0012 -0000 -0034")},
            {QStringLiteral("par_Calle"), QString()},
            {QStringLiteral("par_Nro"), 0},
            {QStringLiteral("par_Localidad"), QString()},
            {QStringLiteral("par_CodPo"), 0},
            {QStringLiteral("fechaImportacion"), QStringLiteral("2008-03-01 09:00:00")}};
}

// Lote 1 elegido, con una parcela importada.
struct Caso {
    // Each Caso owns its environment, so what one data row writes is not carried to the next
    // through this object.
    Entorno e;
    qint64 id = 0;

    Caso() {
        if (!e.arrancar()) {
            // Without a base no check below means anything, so the whole program stops instead of
            // one test failing.
            qFatal("No arrancó el entorno de prueba");
        }
        e.agregarLote(1);
        // Lote 2 exists so that tests can place rows outside the chosen lote and check that they
        // are left alone or refused.
        e.agregarLote(2);
        elegirLote(1);
        id = agregar(parcelaImportada());
    }
    Sesion& s() { return e.sesion(); }
    CBaseDatos& local() { return e.sesion().conexionLocal; }
    void elegirLote(qint32 numero) {
        // The condition is built from the session, so the number has to be set first. Changing one
        // without the other would leave the session pointing at two lotes.
        s().numeroActual = numero;
        s().condicionActual = ArmarCondicion(s());
    }
    // Builds the INSERT from the keys of the map, so a test can leave out a column, which differs
    // from passing it as null. The lote is a parameter and does not have to be the chosen one.
    qint64 agregar(const QVariantMap& columnas, qint32 lote = 1) {
        QStringList nombres{QStringLiteral("cuit"), QStringLiteral("numero")};
        QVariantList valores{s().cuitActual.toLongLong(), lote};
        for (auto it = columnas.cbegin(); it != columnas.cend(); ++it) {
            nombres << it.key();
            valores << it.value();
        }
        // One mark for each name: with cuit, numero and two columns this gives "?,?,?,?". Names go
        // into the SQL text and values are bound, so both lists must grow together.
        const QString marcas = QStringList(nombres.size(), QStringLiteral("?")).join(u',');
        local().Ejecutar(
            QStringLiteral("INSERT INTO Parcelas (%1) VALUES (%2)").arg(nombres.join(u','), marcas),
            valores);
        // Takes the highest rowid as that of the row just inserted, which holds while new rows are
        // numbered upwards and nobody else inserts in between.
        return local().Escalar(QStringLiteral("SELECT max(rowid) FROM Parcelas")).toLongLong();
    }
    // La fila por rowid, sin mirar el lote.
    QVariantMap fila(qint64 rowid) {
        // LeerParcela works within the chosen lote, so the lote of the row is chosen for a moment
        // and the earlier one put back. Without that last step the next save or mark of the test
        // would run against the wrong lote.
        const qint32 lote = s().numeroActual;
        const qint32 suyo =
            local()
                .Escalar(QStringLiteral("SELECT numero FROM Parcelas WHERE rowid=?"), {rowid}, 0)
                .toInt();
        elegirLote(suyo);
        QVariantMap r = LeerParcela(s(), rowid);
        elegirLote(lote);
        return r;
    }
    qint64 cantidad() {
        return local().Escalar(QStringLiteral("SELECT count(*) FROM Parcelas")).toLongLong();
    }
    bool sinTransaccion() {
        // Asks both the depth counted by CBaseDatos and the engine itself, since a rollback missed
        // by one of them would show in the other.
        return local().ProfundidadTransaccion() == 0 && !local().TransaccionEnMotor();
    }
};

// Columnas cuyo valor difiere entre dos lecturas de la misma fila.
QStringList cambiadas(const QVariantMap& antes, const QVariantMap& despues) {
    QStringList r;
    // Walks the columns of the second reading, so a column that is present just in the first one
    // is not reported. A column that the first reading lacks counts as changed when it now holds a
    // value.
    for (auto it = despues.cbegin(); it != despues.cend(); ++it) {
        if (antes.value(it.key()) != it.value()) {
            r << it.key();
        }
    }
    // A fixed order lets callers compare with a literal list, as marcarNoUbicada does with
    // par_Cargado before par_NoUbicada.
    r.sort(Qt::CaseInsensitive);
    return r;
}

// Otra conexión a Calix.mdb, como la de otro Calix o de calix-cli sobre la misma carpeta.
struct OtroPrograma {
    CBaseDatos base;
    explicit OtroPrograma(Entorno& e) {
        // On the server it connects to the same one as the test; otherwise it opens the same file
        // by its path. Either way its changes go through a connection of their own and are not
        // part of the session of the test.
        const int numero = Entorno::EnServidor()
                               ? base.AbrirServidor(e.servidor())
                               : base.Abrir(e.sesion().RutaLocal(), QString(), false, false);
        if (numero != 0) {
            qFatal("No se abrió la segunda conexión");
        }
    }
};

// Se registra después del historial y del trabajo y, si se le pide, falla como un registro que
// no se puede escribir: lo anotado antes debe volver atrás con el cambio.
class AnotadorQueFalla final : public AnotadorCambios {
  public:
    // Off by default, so the anotador does nothing until a test turns it on; anotadores() turns it
    // off again before its final checks.
    bool fallar = false;
    void ParcelaGuardada(Sesion&, const QVariantMap&, const QVariantMap&) override { falla(); }
    void ParcelaNoUbicada(Sesion&, qint64, const QVariantMap&, const QVariantMap&) override {
        falla();
    }
    void LoteBorrado(Sesion&, qint64, qint32, qint64) override { falla(); }

  private:
    void falla() {
        if (fallar) {
            // The exception leaves through GuardarParcela, MarcarNoUbicada or BorrarPorCuitNumero,
            // whichever made the call. anotadores() compares this exact text to be sure that the
            // failure is this one.
            throw ErrorBase(ErroresMotor::Generico, QStringLiteral("registro sin lugar"));
        }
    }
};

}  // namespace

class tst_capturaParcela : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void controles_data();
    void controles();
    void nomenclatura_data();
    void nomenclatura();
    void nomenclaturaComoLaImportacion_data();
    void nomenclaturaComoLaImportacion();
    void guardar_data();
    void guardar();
    void guardarCadaVezFechaDeHoy();
    void falloSinCambios_data();
    void falloSinCambios();
    void textoQueNoSeGuarda_data();
    void textoQueNoSeGuarda();
    void cambioAjeno_data();
    void cambioAjeno();
    void marcarNoUbicada();
    void marcarFueraDelLote_data();
    void marcarFueraDelLote();
    void anotadores_data();
    void anotadores();
};

// ------------------------------------------------------------------ controles de Acep

void tst_capturaParcela::controles_data() {
    // Rows give the four marks and the message expected from ControlarDomicilio; an empty message
    // means that the combination is accepted.
    QTest::addColumn<bool>("baldio");
    QTest::addColumn<bool>("edificado");
    QTest::addColumn<bool>("enConstruccion");
    QTest::addColumn<bool>("actividad");
    QTest::addColumn<QString>("mensaje");
    const QString sinEstado = QStringLiteral("Debe Marcar el Estado de la Parcela");
    const QString conActividad =
        QStringLiteral("Una Parcela Baldía No puede tener Actividad Comercial");
    const QString construida =
        QStringLiteral("Una Parcela Baldía No puede estar Construída o en Construcción a la vez");
    // The missing state is looked at before the activity: with the activity marked and no state,
    // the message is still the one about the state.
    QTest::newRow("sin estado, con actividad") << false << false << false << true << sinEstado;
    QTest::newRow("sin estado, sin actividad") << false << false << false << false << sinEstado;
    QTest::newRow("edificada y en construcción, con actividad")
        << false << true << true << true << QString();
    QTest::newRow("edificada con actividad") << false << true << false << true << QString();
    QTest::newRow("baldía sola") << true << false << false << false << QString();
    QTest::newRow("baldía con actividad") << true << false << false << true << conActividad;
    // Two rules are broken here, baldía with activity and baldía with a building, and just the
    // first message is returned. Swapping the two checks would change what the operator reads.
    QTest::newRow("baldía edificada con actividad: primero la actividad")
        << true << true << false << true << conActividad;
    QTest::newRow("baldía edificada") << true << true << false << false << construida;
    QTest::newRow("baldía en construcción") << true << false << true << false << construida;
    QTest::newRow("las tres") << true << true << true << false << construida;
}

void tst_capturaParcela::controles() {
    QFETCH(bool, baldio);
    QFETCH(bool, edificado);
    QFETCH(bool, enConstruccion);
    QFETCH(bool, actividad);
    QFETCH(QString, mensaje);
    // Street, number and locality are left unset, so the rows with an empty message also show that
    // this control does not reject a Domicilio for lacking them.
    Domicilio d;
    d.baldio = baldio;
    d.edificado = edificado;
    d.enConstruccion = enConstruccion;
    d.actividad = actividad;
    QCOMPARE(ControlarDomicilio(d), mensaje);
}

// ------------------------------------------------------------------ par_Nomen

void tst_capturaParcela::nomenclatura_data() {
    QTest::addColumn<QVariantMap>("partes");
    QTest::addColumn<QString>("texto");
    // Traced piece by piece: 7 gives 007, 12345 gives 012345, 3 without a letter gives "0003 ",
    // the empty par_subp gives 000000, 2 gives 02, each 0 without a letter gives "0000 ", and 45
    // with "a" gives 0045a. The keys are in lowercase while other tests use mixed case; column
    // names in SQL do not distinguish them.
    const QVariantMap ejemplo{{QStringLiteral("par_pdo"), 7},
                              {QStringLiteral("par_pda"), 12345},
                              {QStringLiteral("par_parn"), 3},
                              {QStringLiteral("par_parl"), QString()},
                              {QStringLiteral("par_subp"), QString()},
                              {QStringLiteral("par_circ"), 2},
                              {QStringLiteral("par_secc"), QStringLiteral("B")},
                              {QStringLiteral("par_chan"), 0},
                              {QStringLiteral("par_chal"), QString()},
                              {QStringLiteral("par_qtan"), 0},
                              {QStringLiteral("par_qtal"), QString()},
                              {QStringLiteral("par_fran"), 0},
                              {QStringLiteral("par_fral"), QString()},
                              {QStringLiteral("par_mzan"), 45},
                              {QStringLiteral("par_mzal"), QStringLiteral("a")}};
    // Copies the example and replaces the given columns, so each row of the table shows just what
    // differs. The names must be spelled in lowercase as above, or the map would hold the same
    // column twice.
    auto con = [&](std::initializer_list<std::pair<const char*, QVariant>> cambios) {
        QVariantMap m = ejemplo;
        for (const auto& [c, v] : cambios) {
            m.insert(QString::fromLatin1(c), v);
        }
        return m;
    };
    QTest::newRow("el ejemplo") << ejemplo
                                << "007-012345-0003 -000000-02-B-0000 -0000 -0000 -0045a";
    // A missing letter leaves a blank after the number in the middle pieces, as in "0000 -", but
    // the last piece ends in "0045" with nothing behind it.
    QTest::newRow("manzana sin letra: nada al final")
        << con({{"par_mzal", QString()}}) << "007-012345-0003 -000000-02-B-0000 -0000 -0000 -0045";
    // In SQL, joining text with a null gives null, so a single missing letter would erase the
    // whole nomenclature unless the expression replaces nulls first.
    QVariantMap nulas = ejemplo;
    for (const char* c : {"par_parl", "par_subp", "par_chal", "par_qtal", "par_fral", "par_mzal"}) {
        nulas.insert(QString::fromLatin1(c), QVariant());
    }
    QTest::newRow("letras y subparcela nulas como vacías")
        << nulas << "007-012345-0003 -000000-02-B-0000 -0000 -0000 -0045";
    // Here the columns are not in the INSERT at all, so the result depends on what the table puts
    // in them by itself; it has to read as empty too.
    QVariantMap sinLetras = ejemplo;
    for (const char* c : {"par_parl", "par_subp", "par_chal", "par_qtal", "par_fral", "par_mzal"}) {
        sinLetras.remove(QString::fromLatin1(c));
    }
    QTest::newRow("letras y subparcela ausentes")
        << sinLetras << "007-012345-0003 -000000-02-B-0000 -0000 -0000 -0045";
    // Letters take the place of the blank and may be two: 3 with "AB" gives 0003AB, six characters
    // where "0003 " has five. The pieces therefore have no fixed width.
    QTest::newRow("todas las letras") << con({{"par_parl", "AB"},
                                              {"par_chal", "C"},
                                              {"par_qtal", "DE"},
                                              {"par_fral", "F"},
                                              {"par_mzal", "GH"}})
                                      << "007-012345-0003AB-000000-02-B-0000C-0000DE-0000F-0045GH";
    // A numeric par_subp is treated as a number and filled to six digits: "12" gives 000012. The
    // same holds for "007", which gives 000007 and not a longer text.
    QTest::newRow("subparcela numérica")
        << con({{"par_subp", "12"}}) << "007-012345-0003 -000012-02-B-0000 -0000 -0000 -0045a";
    QTest::newRow("subparcela con ceros")
        << con({{"par_subp", "007"}}) << "007-012345-0003 -000007-02-B-0000 -0000 -0000 -0045a";
    // The sign goes before the six digits, so "-3" gives -000003. After the separator that reads
    // as two dashes in a row.
    QTest::newRow("subparcela negativa")
        << con({{"par_subp", "-3"}}) << "007-012345-0003 --000003-02-B-0000 -0000 -0000 -0045a";
    // What is not a number is copied as it stands, without zeros: "A1" stays A1. A blank in the
    // middle, as in "1 2", is enough to make it text.
    QTest::newRow("subparcela de texto")
        << con({{"par_subp", "A1"}}) << "007-012345-0003 -A1-02-B-0000 -0000 -0000 -0045a";
    QTest::newRow("subparcela con blanco")
        << con({{"par_subp", "1 2"}}) << "007-012345-0003 -1 2-02-B-0000 -0000 -0000 -0045a";
    // The widths are minimums: 1234 in a piece of three digits and 1234567 in one of six are
    // written whole and not cut.
    QTest::newRow("números más largos que el ancho")
        << con({{"par_pdo", 1234}, {"par_pda", 1234567}, {"par_parn", 12345}})
        << "1234-1234567-12345 -000000-02-B-0000 -0000 -0000 -0045a";
    // As with par_subp, the sign is added to the digits: -5 in a piece of two gives -05.
    QTest::newRow("número negativo")
        << con({{"par_circ", -5}}) << "007-012345-0003 -000000--05-B-0000 -0000 -0000 -0045a";
    QTest::newRow("número que falta: ceros en los dos motores")
        << con({{"par_circ", QVariant()}}) << "007-012345-0003 -000000-00-B-0000 -0000 -0000 -0045a";
    // The empty section leaves its two separators together, "02--0000"; no blank or zero is put in
    // its place.
    QTest::newRow("sección vacía")
        << con({{"par_secc", QString()}}) << "007-012345-0003 -000000-02--0000 -0000 -0000 -0045a";
    // The same fifteen parts with their names in capitals must give the same text, which shows
    // that the case of the column names has no effect.
    QVariantMap mayusculas;
    for (auto it = ejemplo.cbegin(); it != ejemplo.cend(); ++it) {
        mayusculas.insert(it.key().toUpper(), it.value());
    }
    QTest::newRow("nombres de columna en mayúsculas")
        << mayusculas << "007-012345-0003 -000000-02-B-0000 -0000 -0000 -0045a";
}

void tst_capturaParcela::nomenclatura() {
    // La misma expresión que usan la importación y el guardado, sobre una fila con esas partes.
    QFETCH(QVariantMap, partes);
    QFETCH(QString, texto);
    Caso c;
    // The parts carry no par_Planilla, so it is added here. The row joins the one that Caso
    // already inserted, and the query below picks it by its rowid.
    partes.insert(QStringLiteral("par_Planilla"), 9);
    const qint64 id = c.agregar(partes);
    QCOMPARE(c.local()
                 .Escalar(QStringLiteral("SELECT ") + ExpresionNomenclatura(c.local().motor()) +
                              QStringLiteral(" FROM Parcelas WHERE rowid=?"),
                          {id})
                 .toString(),
             texto);
}

void tst_capturaParcela::nomenclaturaComoLaImportacion_data() {
    // Each row lists the columns that replace those of parcelaImportada(); an empty map leaves the
    // imported parcel as it is.
    QTest::addColumn<QVariantMap>("cambios");
    QTest::newRow("recién importada") << QVariantMap{};
    QTest::newRow("con letras") << QVariantMap{{QStringLiteral("par_ChaL"), QStringLiteral("X")},
                                               {QStringLiteral("par_QtaL"), QStringLiteral("YZ")},
                                               {QStringLiteral("par_MzaL"), QStringLiteral("C")}};
    QTest::newRow("subparcela numérica")
        << QVariantMap{{QStringLiteral("par_SubP"), QStringLiteral("45")}};
    QTest::newRow("subparcela negativa")
        << QVariantMap{{QStringLiteral("par_SubP"), QStringLiteral("-45")}};
    QTest::newRow("subparcela de texto")
        << QVariantMap{{QStringLiteral("par_SubP"), QStringLiteral("4B")}};
    QTest::newRow("letras nulas") << QVariantMap{{QStringLiteral("par_ParL"), QVariant()},
                                                 {QStringLiteral("par_FraL"), QVariant()}};
    // 9876543 does not fit in six digits and -3 carries a sign, the two cases in which the pieces
    // grow beyond their usual width.
    QTest::newRow("números grandes y negativos")
        << QVariantMap{{QStringLiteral("par_Pda"), 9876543},
                       {QStringLiteral("par_Circ"), -3},
                       {QStringLiteral("par_MzaN"), -12}};
}

void tst_capturaParcela::nomenclaturaComoLaImportacion() {
    // El guardado deja el texto que armó la importación: ni un blanco de más al final.
    QFETCH(QVariantMap, cambios);
    Caso c;
    QVariantMap columnas = parcelaImportada();
    columnas.insert(QStringLiteral("par_Planilla"), 2);
    for (auto it = cambios.cbegin(); it != cambios.cend(); ++it) {
        // insert replaces the value when the key is spelled the same. QVariantMap distinguishes
        // capitals, so another spelling would name the column twice in the INSERT.
        columnas.insert(it.key(), it.value());
    }
    const qint64 id = c.agregar(columnas);
    // The expected text comes from the engine with the shared expression and not from a literal;
    // the literals are covered by nomenclatura().
    QString esperado =
        c.local()
            .Escalar(QStringLiteral("SELECT ") + ExpresionNomenclatura(c.local().motor()) +
                         QStringLiteral(" FROM Parcelas WHERE rowid=?"),
                     {id})
            .toString();
    // Leaves the row as an import would, since the par_Nomen copied from parcelaImportada() may
    // not match the changed parts. It has to come before LeerParcela: a reading taken earlier
    // would no longer match the row and the save would be refused.
    c.local().Ejecutar(QStringLiteral("UPDATE Parcelas SET par_Nomen=? WHERE rowid=?"),
                       {esperado, id});
    GuardarParcela(c.s(), id, LeerParcela(c.s(), id), DomicilioDePrueba());
    QCOMPARE(ValorColumna(LeerParcela(c.s(), id), u"par_Nomen").toString(), esperado);
}

// ------------------------------------------------------------------ grabado

void tst_capturaParcela::guardar_data() {
    QTest::addColumn<Domicilio>("domicilio");
    QTest::addColumn<QVariantMap>("grabado");  // columnas que cambian y su valor

    // What DomicilioDePrueba() leaves in the row on the date of the test clock. par_Nomen is
    // listed although it equals the imported text, so a save that built it differently would fail.
    const QVariantMap comun{
        {QStringLiteral("par_Nomen"),
         QStringLiteral("055-012345-0007A-000000-02-B-0000 -0012 -0000 -0034")},
        {QStringLiteral("par_EstEd"), 1},
        {QStringLiteral("par_Actividad"), 1},
        {QStringLiteral("par_Calle"), QStringLiteral("AV. DEL PUERTO")},
        {QStringLiteral("par_Nro"), 1234},
        {QStringLiteral("par_Localidad"), QStringLiteral("PLAYA TORARIÁN")},
        {QStringLiteral("par_CodPo"), 4620},
        {QStringLiteral("par_CodLoc"), 83},
        {QStringLiteral("par_Fecha"), QStringLiteral("2008-03-14 00:00:00")},
        {QStringLiteral("par_Cargado"), 1}};
    // Starts from comun and replaces or adds columns. An invalid QVariant has a meaning in
    // guardar(): the column is expected to keep the value it had before the save.
    auto mas = [&](std::initializer_list<std::pair<const char*, QVariant>> cambios) {
        QVariantMap m = comun;
        for (const auto& [c, v] : cambios) {
            m.insert(QString::fromLatin1(c), v);
        }
        return m;
    };

    QTest::newRow("edificada con actividad") << DomicilioDePrueba() << comun;

    // With edificado and actividad off, par_EstEd is expected as 0 and par_Actividad as it was
    // after the import, which is what its empty QVariant says.
    Domicilio baldia = DomicilioDePrueba();
    baldia.edificado = false;
    baldia.actividad = false;
    baldia.baldio = true;
    baldia.medio = true;
    QTest::newRow("baldía, y 1/2") << baldia
                                   << mas({{"par_EstEd", 0},
                                           {"par_Actividad", QVariant()},
                                           {"par_EstBa", 1},
                                           {"par_Medio", 1}});

    Domicilio dos = DomicilioDePrueba();
    dos.enConstruccion = true;
    QTest::newRow("edificada y en construcción") << dos << mas({{"par_EstEC", 1}});

    // The number arrives as text and is stored as an integer, so "00012" becomes 12 and the zeros
    // are not kept.
    Domicilio ceros = DomicilioDePrueba();
    ceros.numero = QStringLiteral("00012");
    QTest::newRow("número con ceros a la izquierda") << ceros << mas({{"par_Nro", 12}});

    Domicilio larga = DomicilioDePrueba();
    // par_Calle takes 30 characters and par_Localidad 50. Both cuts fall just after a word, so the
    // blank at the end is part of the stored text.
    larga.calle = QStringLiteral("AVENIDA DE LOS PESCADORES DEL ESTE 1");  // 36
    larga.localidad =
        QStringLiteral("COLONIA AGRÍCOLA Y PASTORIL NUESTRA SEÑORA DE LAS MERCEDES DE BELORIMA");
    QTest::newRow("calle y localidad largas, cortadas a su columna")
        << larga
        << mas({{"par_Calle", QStringLiteral("AVENIDA DE LOS PESCADORES DEL ")},
                {"par_Localidad",
                 QStringLiteral("COLONIA AGRÍCOLA Y PASTORIL NUESTRA SEÑORA DE LAS ")}});

    // The apostrophe, the semicolon and the dashes would end or comment out a statement if the
    // text were pasted into the SQL; the row expects them back unchanged.
    Domicilio comillas = DomicilioDePrueba();
    comillas.calle = QStringLiteral("O'HIGGINS Y ÑANDÚ ; --");
    comillas.localidad = QStringLiteral("COLONIA O'LARARANZO");
    QTest::newRow("comillas y letras latinas tal como se escribieron")
        << comillas << mas({{"par_Calle", comillas.calle}, {"par_Localidad", comillas.localidad}});
}

void tst_capturaParcela::guardar() {
    QFETCH(Domicilio, domicilio);
    QFETCH(QVariantMap, grabado);
    Caso c;
    // Otra parcela del lote y otra del lote 2 en la misma ubicación: no se tocan.
    QVariantMap otra = parcelaImportada();
    // The neighbour in lote 1 differs in its planilla, while the row in lote 2 repeats the
    // imported one entirely. A save that looked for its row by place and not by rowid and lote
    // would reach them.
    otra.insert(QStringLiteral("par_Planilla"), 2);
    const qint64 vecina = c.agregar(otra);
    const qint64 deOtroLote = c.agregar(parcelaImportada(), 2);
    const QVariantMap vecinaAntes = c.fila(vecina);
    const QVariantMap otroLoteAntes = c.fila(deOtroLote);

    const QVariantMap antes = LeerParcela(c.s(), c.id);
    QVERIFY(!antes.isEmpty());
    // Una fila leída con columnas de más, como las calculadas del listado, también vale.
    QVariantMap leida = antes;
    // A column that Parcelas does not have. The save must not take it for a change made by others
    // nor try to write it.
    leida.insert(QStringLiteral("formatoGenero"), QStringLiteral("No"));
    GuardarParcela(c.s(), c.id, leida, domicilio);

    const QVariantMap despues = LeerParcela(c.s(), c.id);
    // The expected row is the earlier one with the listed columns on top, so any column that is
    // not listed has to keep its value.
    QVariantMap esperado = antes;
    for (auto it = grabado.cbegin(); it != grabado.cend(); ++it) {
        if (it.value().isValid()) {
            esperado.insert(it.key(), it.value());
        }
    }
    // Compares first the names of the changed columns, which points to an unexpected one at once.
    // The loop below then compares values as text, because the table of the test and the base may
    // hold the same number in different types.
    QCOMPARE(cambiadas(antes, despues), cambiadas(antes, esperado));
    for (auto it = esperado.cbegin(); it != esperado.cend(); ++it) {
        QVERIFY2(despues.value(it.key()).toString() == it.value().toString(),
                 qPrintable(it.key() + QStringLiteral(": ") + despues.value(it.key()).toString()));
    }
    QCOMPARE(c.fila(vecina), vecinaAntes);
    QCOMPARE(c.fila(deOtroLote), otroLoteAntes);
    QVERIFY(c.sinTransaccion());
}

void tst_capturaParcela::guardarCadaVezFechaDeHoy() {
    // Una parcela no ubicada se graba: pierde la marca y toma la fecha de cada grabado, aunque
    // no cambie nada.
    Caso c;
    // Leaves par_NoUbicada and par_Cargado at 1. The save that follows has to take the first back
    // to 0 and keep the second at 1.
    MarcarNoUbicada(c.s(), c.id);
    GuardarParcela(c.s(), c.id, LeerParcela(c.s(), c.id), DomicilioDePrueba());
    QVariantMap fila = LeerParcela(c.s(), c.id);
    QCOMPARE(fila.value(QStringLiteral("par_NoUbicada")).toInt(), 0);
    QCOMPARE(fila.value(QStringLiteral("par_Cargado")).toInt(), 1);
    QCOMPARE(fila.value(QStringLiteral("par_Fecha")).toString(),
             QStringLiteral("2008-03-14 00:00:00"));
    // One day forward takes the date from 2008-03-14 to 2008-03-15; the time stays at 00:00:00
    // because just the day is stored.
    c.e.reloj.avanzar(24 * 3600);
    // Passes the row read after the first save. The reading from before it would differ from the
    // base and the save would be refused.
    GuardarParcela(c.s(), c.id, fila, DomicilioDePrueba());
    const QVariantMap otraVez = LeerParcela(c.s(), c.id);
    QCOMPARE(cambiadas(fila, otraVez), QStringList{QStringLiteral("par_Fecha")});
    QCOMPARE(otraVez.value(QStringLiteral("par_Fecha")).toString(),
             QStringLiteral("2008-03-15 00:00:00"));
}

void tst_capturaParcela::falloSinCambios_data() {
    // Each row provokes a failure in one of three ways: with a trigger, with numbers in the parcel
    // or with the typed number. The last columns say which error number and which piece of its
    // description are expected.
    QTest::addColumn<QString>("preparar");  // SQL sobre Calix.mdb antes de grabar
    QTest::addColumn<QVariantMap>("parcela");
    QTest::addColumn<QString>("numero");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("texto");  // parte de la descripción

    QTest::newRow("el motor rechaza la fila")
        << QStringLiteral(
               "CREATE TRIGGER rechazo BEFORE UPDATE ON Parcelas BEGIN "
               "SELECT RAISE(ABORT, 'la calle no cumple la regla de la tabla'); END")
        << QVariantMap{} << QStringLiteral("1234") << int(ErroresMotor::Generico)
        << QStringLiteral("la calle no cumple la regla de la tabla");
    // Números de otro formato hacen una nomenclatura más larga que su columna.
    QTest::newRow("nomenclatura más larga que su columna")
        << QString()
        << QVariantMap{{QStringLiteral("par_Pda"), 2147483647},
                       {QStringLiteral("par_ParN"), 2147483647},
                       {QStringLiteral("par_ChaN"), 2147483647},
                       {QStringLiteral("par_QtaN"), 2147483647},
                       {QStringLiteral("par_FraN"), 2147483647}}
        << QStringLiteral("1234") << int(ErroresMotor::CampoPequeno) << QStringLiteral("par_Nomen");
    // The empty and the mixed number give ConversionTipo, and 99999999999, beyond what a 32-bit
    // integer holds, gives Desbordamiento. In all three the description names par_Nro, so the
    // faulty field can be told.
    QTest::newRow("número vacío") << QString() << QVariantMap{} << QString()
                                  << int(ErroresMotor::ConversionTipo) << QStringLiteral("par_Nro");
    QTest::newRow("número con letras")
        << QString() << QVariantMap{} << QStringLiteral("12a") << int(ErroresMotor::ConversionTipo)
        << QStringLiteral("par_Nro");
    QTest::newRow("número que no cabe")
        << QString() << QVariantMap{} << QStringLiteral("99999999999")
        << int(ErroresMotor::Desbordamiento) << QStringLiteral("par_Nro");
}

void tst_capturaParcela::falloSinCambios() {
    SOLO_ARCHIVO("la falla se provoca con un disparador del archivo");
    // Todo o nada: un grabado que falla deja la fila como estaba, también par_Cargado.
    QFETCH(QString, preparar);
    QFETCH(QVariantMap, parcela);
    QFETCH(QString, numero);
    QFETCH(int, error);
    QFETCH(QString, texto);
    if (!preparar.isEmpty()) {
        SOLO_ARCHIVO("el disparador está escrito para SQLite");
    }
    Caso c;
    QVariantMap columnas = parcelaImportada();
    columnas.insert(QStringLiteral("par_Planilla"), 3);
    // In the row with the long nomenclature five numbers have ten digits, which takes the text
    // from 51 characters to 79. The inserted par_Nomen is still the short one, so the INSERT
    // passes and the error comes when the save builds the text again.
    for (auto it = parcela.cbegin(); it != parcela.cend(); ++it) {
        columnas.insert(it.key(), it.value());
    }
    const qint64 id = c.agregar(columnas);
    if (!preparar.isEmpty()) {
        // Created after the parcel is added and before the reading, so the trigger meets just the
        // UPDATE of the save.
        c.local().Ejecutar(preparar);
    }
    const QVariantMap antes = LeerParcela(c.s(), id);
    Domicilio d = DomicilioDePrueba();
    d.numero = numero;
    try {
        GuardarParcela(c.s(), id, antes, d);
        // Reached when nothing was thrown. Without it a save that wrongly succeeds would skip the
        // checks in the catch.
        QFAIL("El grabado debía fallar");
    } catch (const ErrorBase& e) {
        QCOMPARE(e.numero(), error);
        // El servidor nombra la columna en minúsculas.
        QVERIFY2(e.descripcion().contains(texto, Qt::CaseInsensitive), qPrintable(e.descripcion()));
    }
    QCOMPARE(LeerParcela(c.s(), id), antes);
    QVERIFY(c.sinTransaccion());
}

void tst_capturaParcela::textoQueNoSeGuarda_data() {
    // The message is a fragment to look for in the description, so a row may give just its
    // beginning. Positions count from 1: "Calle " has six characters and the € after it is number
    // 7.
    QTest::addColumn<QString>("calle");
    QTest::addColumn<QString>("localidad");
    QTest::addColumn<QString>("mensaje");  // vacío: se guarda
    QTest::newRow("euro y emoji") << QStringLiteral("Calle €uro 😀") << QStringLiteral("PLAYA")
                                  << QStringLiteral(
                                         "El campo \"Calle\" tiene el carácter \"€\" en la "
                                         "posición 7, que no se puede guardar. Use sólo letras, "
                                         "números y signos del juego ISO-8859-1.");
    // The emoji takes two units in a QString; the message has to show it whole and not as half a
    // character.
    QTest::newRow("emoji solo") << QStringLiteral("Calle 😀") << QStringLiteral("PLAYA")
                                << QStringLiteral("El campo \"Calle\" tiene el carácter \"😀\"");
    // Five letters come before the tab, so its position is 6. A control character is announced
    // without being printed.
    QTest::newRow("tabulador") << QStringLiteral("Calle\tMitre") << QStringLiteral("PLAYA")
                               << QStringLiteral(
                                      "El campo \"Calle\" tiene un carácter de control en la "
                                      "posición 6");
    // U+0085 belongs to ISO-8859-1 but is a control character, so being inside that set is not
    // enough to be accepted.
    QTest::newRow("control de Latin-1")
        << QStringLiteral("Mitre\u0085") << QStringLiteral("PLAYA")
        << QStringLiteral("un carácter de control en la posición 6");
    QTest::newRow("localidad") << QStringLiteral("Mitre") << QStringLiteral("VILLA “NUEVA”")
                               << QStringLiteral("El campo \"Localidad\" tiene el carácter \"“\"");
    // Lo que cabe en ISO-8859-1 se guarda tal cual, también pasado el largo de la columna.
    QTest::newRow("letras latinas")
        << QStringLiteral("PEÑA ÑANDÚ ÂÇ ÿ ¼ «»") << QStringLiteral("PLAYA") << QString();
    // The text before the emoji has exactly 30 characters, the width of par_Calle. The emoji is
    // number 31 and is cut off, which shows that the cut comes before the check of the characters.
    QTest::newRow("lo que no cabe en la columna no cuenta")
        << QStringLiteral("AVENIDA DE LOS PESCADORES DEL 😀") << QStringLiteral("PLAYA")
        << QString();
}

void tst_capturaParcela::textoQueNoSeGuarda() {
    // Un carácter fuera de ISO-8859-1 correría el registro de resultados y uno de control lo
    // rompería: el grabado los rechaza con un mensaje claro y no escribe nada.
    QFETCH(QString, calle);
    QFETCH(QString, localidad);
    QFETCH(QString, mensaje);
    Caso c;
    const QVariantMap antes = LeerParcela(c.s(), c.id);
    Domicilio d = DomicilioDePrueba();
    d.calle = calle;
    d.localidad = localidad;
    if (mensaje.isEmpty()) {
        GuardarParcela(c.s(), c.id, antes, d);
        // left(30) repeats the cut of the column; for a shorter street it returns the whole text.
        QCOMPARE(LeerParcela(c.s(), c.id).value(QStringLiteral("par_Calle")).toString(),
                 calle.left(30));
        return;
    }
    try {
        GuardarParcela(c.s(), c.id, antes, d);
        QFAIL("El grabado debía fallar");
    } catch (const ErrorBase& e) {
        QVERIFY2(e.descripcion().contains(mensaje), qPrintable(e.descripcion()));
    }
    QCOMPARE(LeerParcela(c.s(), c.id), antes);
    QVERIFY(c.sinTransaccion());
}

// ------------------------------------------------------------------ otro programa en medio

void tst_capturaParcela::cambioAjeno_data() {
    QTest::addColumn<QString>("sentencia");  // de otro programa; cada ? es el rowid
    QTest::newRow("cambió la calle")
        << "UPDATE Parcelas SET par_Calle='CALLE DEL OTRO' WHERE rowid=?";
    // The mark changes no part of the address, yet it counts as a change by others: the comparison
    // is not limited to the columns that the operator types.
    QTest::newRow("la marcó no ubicada")
        << "UPDATE Parcelas SET par_NoUbicada=1, par_Cargado=1 WHERE rowid=?";
    // With the row gone the UPDATE would simply touch no rows, which is not an error for the
    // engine; the save has to notice it by itself.
    QTest::newRow("la borró") << "DELETE FROM Parcelas WHERE rowid=?";
    QTest::newRow("borró el lote y otra parcela tomó su número de fila")
        << "DELETE FROM Parcelas WHERE rowid=?; "
           "INSERT INTO Parcelas (rowid, cuit, numero, par_Planilla, par_Pdo, par_Pda, par_ParN, "
           "par_Nomen, fechaImportacion) SELECT ?, cuit, 1, 77, 55, 1, 1, 'otra', "
           "'2008-03-02 10:00:00' FROM Varesta WHERE numero=1";
    // The row still exists with the same rowid and data, but outside the chosen lote, so the save
    // may not reach it.
    QTest::newRow("la pasó a otro lote") << "UPDATE Parcelas SET numero=2 WHERE rowid=?";
}

void tst_capturaParcela::cambioAjeno() {
    // Otro Calix o calix-cli cambió la parcela durante la edición: no se escribe nada, ni en
    // ella ni en otra fila.
    QFETCH(QString, sentencia);
    Caso c;
    // Read before the other program acts, as when the operator opens the parcel and takes a while
    // to accept.
    const QVariantMap leida = LeerParcela(c.s(), c.id);
    {
        OtroPrograma otro(c.e);
        // Statements are run one at a time, and each of them has exactly one mark, filled with the
        // rowid. In the row that deletes and inserts, the new parcel gets the same number, so a
        // check by rowid alone would overwrite it.
        for (const QString& sql : sentencia.split(QStringLiteral("; "))) {
            otro.base.Ejecutar(sql, {c.id});
        }
    }
    const qint64 filas = c.cantidad();
    // The picture to compare with is taken after the change of the other program, because that
    // change has to survive. The row may be in lote 2 by now, hence fila() and not LeerParcela().
    const QVariantMap ajena = c.fila(c.id);
    try {
        GuardarParcela(c.s(), c.id, leida, DomicilioDePrueba());
        QFAIL("El grabado debía avisar el cambio ajeno");
    } catch (const ErrorBase& e) {
        QCOMPARE(e.descripcion(), kParcelaCambiada);
    }
    // The count would show an extra row that the refused save had inserted, which comparing the
    // single row would miss.
    QCOMPARE(c.cantidad(), filas);
    QCOMPARE(c.fila(c.id), ajena);
    QVERIFY(c.sinTransaccion());
}

// ------------------------------------------------------------------ no ubicada

void tst_capturaParcela::marcarNoUbicada() {
    // Sólo par_Cargado y par_NoUbicada: el domicilio grabado, la fecha y la nomenclatura quedan.
    Caso c;
    // Saved first, so par_Cargado is already 1 and the mark changes one column; the second part
    // covers the parcel that was not loaded, where two change.
    GuardarParcela(c.s(), c.id, LeerParcela(c.s(), c.id), DomicilioDePrueba());
    const QVariantMap antes = LeerParcela(c.s(), c.id);
    // With the clock still on the same day, a mark that rewrote par_Fecha would leave the same
    // value and go unnoticed.
    c.e.reloj.avanzar(3600 * 24);
    MarcarNoUbicada(c.s(), c.id);
    const QVariantMap marcada = LeerParcela(c.s(), c.id);
    QCOMPARE(cambiadas(antes, marcada), QStringList{QStringLiteral("par_NoUbicada")});
    QCOMPARE(marcada.value(QStringLiteral("par_Cargado")).toInt(), 1);
    QCOMPARE(marcada.value(QStringLiteral("par_NoUbicada")).toInt(), 1);
    // Marcarla otra vez escribe lo mismo.
    MarcarNoUbicada(c.s(), c.id);
    QCOMPARE(LeerParcela(c.s(), c.id), marcada);

    // En una parcela sin cargar cambian las dos marcas y nada más.
    QVariantMap otra = parcelaImportada();
    otra.insert(QStringLiteral("par_Planilla"), 2);
    const qint64 id = c.agregar(otra);
    const QVariantMap sinCargar = LeerParcela(c.s(), id);
    MarcarNoUbicada(c.s(), id);
    QCOMPARE(cambiadas(sinCargar, LeerParcela(c.s(), id)),
             (QStringList{QStringLiteral("par_Cargado"), QStringLiteral("par_NoUbicada")}));
    QVERIFY(c.sinTransaccion());
}

void tst_capturaParcela::marcarFueraDelLote_data() {
    // Both rows expect the same error, kParcelaCambiada: for the mark, a row that is gone and a
    // row of another lote are equally out of reach.
    QTest::addColumn<bool>("borrada");  // si no, es de otro lote
    QTest::newRow("borrada por otro programa") << true;
    QTest::newRow("de otro lote") << false;
}

void tst_capturaParcela::marcarFueraDelLote() {
    QFETCH(bool, borrada);
    Caso c;
    // In the second case the parcel is added to lote 2 while Caso keeps lote 1 chosen.
    const qint64 id = borrada ? c.id : c.agregar(parcelaImportada(), 2);
    if (borrada) {
        c.local().Ejecutar(QStringLiteral("DELETE FROM Parcelas WHERE rowid=?"), {id});
    }
    // Read by the lote of the row itself, so a mark written by mistake in lote 2 would show in the
    // comparison at the end.
    const QVariantMap antes = c.fila(id);
    try {
        MarcarNoUbicada(c.s(), id);
        QFAIL("La marca debía fallar");
    } catch (const ErrorBase& e) {
        QCOMPARE(e.descripcion(), kParcelaCambiada);
    }
    QCOMPARE(c.fila(id), antes);
    QVERIFY(c.sinTransaccion());
}

// ------------------------------------------------------------------ anotadores

void tst_capturaParcela::anotadores_data() {
    QTest::addColumn<QString>("cambio");
    QTest::addColumn<bool>("fallar");
    QTest::addColumn<int>("eventos");  // filas nuevas de HistorialEventos
    QTest::addColumn<int>("cargas");   // filas nuevas de CargaParcela (el trabajo)
    // Each of the three changes appears twice, once normally and once with the failing anotador.
    // With a failure both counts are 0, since what was already noted has to go back too.
    for (const bool fallar : {false, true}) {
        const char* como = fallar ? ", un anotador falla" : "";
        QTest::addRow("guardado%s", como)
            << QStringLiteral("guardado") << fallar << (fallar ? 0 : 1) << (fallar ? 0 : 1);
        QTest::addRow("no ubicada%s", como)
            << QStringLiteral("no ubicada") << fallar << (fallar ? 0 : 1) << (fallar ? 0 : 1);
        // Deleting a lote leaves one event in the history but no row in CargaParcela, even when it
        // succeeds.
        QTest::addRow("borrado del lote%s", como)
            << QStringLiteral("borrado") << fallar << (fallar ? 0 : 1) << 0;
    }
}

void tst_capturaParcela::anotadores() {
    // El arranque registra el historial y el trabajo; el cambio y sus anotaciones se confirman
    // juntos o ninguno.
    QFETCH(QString, cambio);
    QFETCH(bool, fallar);
    QFETCH(int, eventos);
    QFETCH(int, cargas);
    // static keeps the object alive after the function returns, since nothing here takes it off
    // the register.
    static AnotadorQueFalla anotador;
    RegistrarAnotador(anotador);
    anotador.fallar = fallar;
    Caso c;
    // Counts are compared as differences, so the test does not depend on both tables being empty
    // after the start.
    auto contar = [&c](const char* tabla) {
        return c.local()
            .Escalar(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(tabla)))
            .toInt();
    };
    const QVariantMap antes = LeerParcela(c.s(), c.id);
    const int eventosAntes = contar("HistorialEventos");
    const int cargasAntes = contar("CargaParcela");
    bool hecho = true;
    try {
        if (cambio == QLatin1String("guardado")) {
            GuardarParcela(c.s(), c.id, antes, DomicilioDePrueba());
        } else if (cambio == QLatin1String("no ubicada")) {
            MarcarNoUbicada(c.s(), c.id);
        } else {
            // Deletes lote 1, the one that holds the parcel read above, so after a success that
            // parcel can no longer be read.
            BorrarPorCuitNumero(c.s(), c.s().cuitActual, 1);
        }
    } catch (const ErrorBase& e) {
        // Any other error, for example from the save itself, fails here and is not mistaken for
        // the expected one.
        QCOMPARE(e.descripcion(), QStringLiteral("registro sin lugar"));
        hecho = false;
    }
    // The object outlives this data row, so it is left quiet before the remaining checks.
    anotador.fallar = false;
    QCOMPARE(hecho, !fallar);
    QCOMPARE(contar("HistorialEventos") - eventosAntes, eventos);
    QCOMPARE(contar("CargaParcela") - cargasAntes, cargas);
    // The row equals its earlier reading exactly when the anotador failed. After a success it
    // differs: saved, marked or no longer there.
    QCOMPARE(LeerParcela(c.s(), c.id) == antes, fallar);
    QVERIFY(c.sinTransaccion());
}

// As there are no widgets, a QCoreApplication is enough. The include below brings the moc code for
// the Q_OBJECT class declared in this .cpp.
QTEST_GUILESS_MAIN(tst_capturaParcela)
#include "tst_capturaParcela.moc"
