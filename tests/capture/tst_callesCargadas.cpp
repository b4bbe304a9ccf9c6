/*
 * Tests which streets CallesParecidas offers for a typed beginning, and which postal code and
 * locality CodigoDeLaCalle proposes for a whole street name. Both ignore case and accents, and the
 * key of ClaveCalle is checked against the SQL expression that must give the same text.
 * initTestCase fills one shared base in which the repetitions of a street decide the expected
 * order; the tests of the offered streets read it without changing it. codigoDeLaCalle fills an
 * Entorno of its own, so its counts stay apart from the shared ones. Loaded amounts and expected
 * rows have to be changed together.
 */
#include <QtTest>

#include "capture/CallesCargadas.h"
#include "data/ClaveCalle.h"
#include "data/general.h"
#include "support/Entorno.h"

using namespace captura;

// Las calles que ofrece la completación de la calle: comienzo sin mayúsculas ni acentos, las
// más usadas primero, sólo del partido y de la entidad, por el índice de las calles cargadas.
class tst_callesCargadas : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase();
    void clave_data();
    void clave();
    void ofrecidas_data();
    void ofrecidas();
    void usaElIndice();
    void codigoDeLaCalle_data();
    void codigoDeLaCalle();

  private:
    // Started in initTestCase, which Qt Test runs once before the other tests; if that fails, they
    // are not run.
    Entorno e_;
};

void tst_callesCargadas::initTestCase() {
    QVERIFY(e_.arrancar());
    e_.agregarLote(1);
    CBaseDatos& b = e_.sesion().conexionLocal;
    const qint64 cuit = e_.sesion().cuitActual.toLongLong();
    // Grows with each inserted row through all the cargar calls, so rows that repeat a street
    // still differ in their partida.
    qint32 partida = 0;
    auto cargar = [&](qint64 deCuit, qint32 partido, const QString& calle, int veces) {
        for (int i = 0; i < veces; ++i) {
            b.Ejecutar(QStringLiteral(
                           "INSERT INTO Parcelas (cuit, numero, par_Planilla, par_Pdo, par_Pda, "
                           "par_ParN, par_Calle, par_Cargado) VALUES (?,1,1,?,?,0,?,1)"),
                       {deCuit, partido, ++partida, calle});
        }
    };
    // These two spellings share the key "san martin" but are offered as separate streets, with 3
    // uses and 1. Together with the 5 of Sarmiento, the order for "sa" is 5, 3, 1.
    cargar(cuit, 55, QStringLiteral("San Martín"), 3);
    cargar(cuit, 55, QStringLiteral("SAN MARTIN"), 1);
    cargar(cuit, 55, QStringLiteral("Sarmiento"), 5);
    cargar(cuit, 55, QStringLiteral("O'Higgins"), 1);
    cargar(cuit, 55, QStringLiteral("Peña"), 2);
    cargar(cuit, 55, QStringLiteral("Ñandubay"), 1);
    cargar(cuit, 55, QStringLiteral("Âncora"), 1);
    cargar(cuit, 55, QStringLiteral("50%"), 1);
    cargar(cuit, 55, QStringLiteral("5_0"), 1);
    // Mitre Bis has more uses than Mitre, 3 against 1. That lets the tests tell the order by use
    // from the precedence of a street typed whole.
    cargar(cuit, 55, QStringLiteral("Mitre Bis"), 3);
    cargar(cuit, 55, QStringLiteral("Mitre"), 1);
    cargar(cuit, 55, QString(), 4);  // importadas sin calle: no cuentan
    // Santa Fe and Santiago begin with "sa" and have 9 uses each. If the filter by partido or by
    // cuit were lost, they would come before Sarmiento in the list of partido 55.
    cargar(cuit, 14, QStringLiteral("Santa Fe"), 9);
    cargar(cuit + 1, 55, QStringLiteral("Santiago"), 9);  // de otra entidad
}

void tst_callesCargadas::clave_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("clave");
    QTest::newRow("mayúsculas") << "SAN Martin"
                                << "san martin";
    // The ñ folds to n like an accented vowel, so "pen" finds Peña and "ña" finds Ñandubay.
    QTest::newRow("acentos y eñe")
        << QStringLiteral("ÁÉÍÓÚÜÑ áéíóúüñ àÈç") << QStringLiteral("aeiouun aeiouun aec");
    QTest::newRow("apóstrofo y cifras") << "O'Higgins 25"
                                        << "o'higgins 25";
    // Â is outside the fold and keeps even its capital. That is why ofrecidas_data finds Âncora
    // with "ÂN" and gets nothing with "ân".
    QTest::newRow("otras letras quedan")
        << QStringLiteral("Âncora ß") << QStringLiteral("Âncora ß");
}

void tst_callesCargadas::clave() {
    QFETCH(QString, texto);
    QFETCH(QString, clave);
    // The search takes folded text as its bounds, as usaElIndice shows. If C++ and the engine
    // folded a letter differently, streets containing it could be missed.
    QCOMPARE(ClaveCalle(texto), clave);
    // El motor da la misma clave que C++.
    QCOMPARE(
        e_.sesion()
            .conexionLocal
            .Escalar(QStringLiteral("SELECT ") + ExpresionClaveCalle(QStringLiteral("?")), {texto})
            .toString(),
        clave);
}

void tst_callesCargadas::ofrecidas_data() {
    QTest::addColumn<qint32>("partido");
    QTest::addColumn<QString>("comienzo");
    QTest::addColumn<QStringList>("calles");
    const QStringList sa{QStringLiteral("Sarmiento"), QStringLiteral("San Martín"),
                         QStringLiteral("SAN MARTIN")};
    QTest::newRow("las más usadas primero") << 55 << "sa" << sa;
    QTest::newRow("mayúsculas") << 55 << "SA" << sa;
    // "SÁN M" becomes "san m", which leaves Sarmiento out and keeps both spellings of San Martín.
    QTest::newRow("acento escrito")
        << 55 << QStringLiteral("SÁN M")
        << QStringList{QStringLiteral("San Martín"), QStringLiteral("SAN MARTIN")};
    QTest::newRow("sin acento escrito")
        << 55 << "san marti"
        << QStringList{QStringLiteral("San Martín"), QStringLiteral("SAN MARTIN")};
    // La escrita entera primero, aunque otra más larga se use más: Tab no la alarga.
    QTest::newRow("la escrita entera primero")
        << 55 << "MITRE" << QStringList{QStringLiteral("Mitre"), QStringLiteral("Mitre Bis")};
    QTest::newRow("sin la entera, la más usada")
        << 55 << "mit" << QStringList{QStringLiteral("Mitre Bis"), QStringLiteral("Mitre")};
    QTest::newRow("apóstrofo") << 55 << "o'h" << QStringList{QStringLiteral("O'Higgins")};
    QTest::newRow("eñe por ene") << 55 << "pen" << QStringList{QStringLiteral("Peña")};
    QTest::newRow("eñe al comienzo")
        << 55 << QStringLiteral("ña") << QStringList{QStringLiteral("Ñandubay")};
    QTest::newRow("letra latina sin pliegue")
        << 55 << QStringLiteral("ÂN") << QStringList{QStringLiteral("Âncora")};
    QTest::newRow("letra latina sin pliegue: otra") << 55 << QStringLiteral("ân") << QStringList{};
    QTest::newRow("porcentaje") << 55 << "50%" << QStringList{QStringLiteral("50%")};
    // As a LIKE pattern "5%" would match both "50%" and "5_0"; taken letter by letter it begins
    // neither of them.
    QTest::newRow("comodines de LIKE son letras") << 55 << "5%" << QStringList{};
    QTest::newRow("guion bajo") << 55 << "5_" << QStringList{QStringLiteral("5_0")};
    QTest::newRow("otro partido") << 14 << "sa" << QStringList{QStringLiteral("Santa Fe")};
    QTest::newRow("sin calles en el partido") << 26 << "sa" << QStringList{};
    QTest::newRow("nada escrito") << 55 << "" << QStringList{};
    // One letter gives an empty list although several loaded streets begin with s; two letters, as
    // in "sa", are enough.
    QTest::newRow("una sola letra") << 55 << "s" << QStringList{};
    QTest::newRow("texto SQL") << 55 << "' or 1=1 --" << QStringList{};
    QTest::newRow("fuera de ISO-8859-1") << 55 << QStringLiteral("S€") << QStringList{};
}

void tst_callesCargadas::ofrecidas() {
    QFETCH(qint32, partido);
    QFETCH(QString, comienzo);
    QFETCH(QStringList, calles);
    // QStringList compares position by position, so this checks the order as well as the names.
    QCOMPARE(CallesParecidas(e_.sesion(), partido, comienzo), calles);
}

void tst_callesCargadas::usaElIndice() {
    SOLO_ARCHIVO("el plan de consultas del motor");
    // The beginning travels as a range of keys: "sa" opens it and "sb", with the last letter
    // raised by one, closes it. The last value is the limit of offered streets.
    const QString plan =
        PlanDeConsulta(e_.sesion().conexionLocal, ConsultaCallesParecidas(),
                       {e_.sesion().cuitActual.toLongLong(), 55, QStringLiteral("sa"),
                        QStringLiteral("sb"), kCallesOfrecidas})
            .join(QLatin1Char('\n'));
    // COVERING INDEX is how SQLite says that the index alone answers the query, without visiting
    // the rows of the table. A column used by the query and absent from the index would make this
    // check fail.
    QVERIFY2(plan.contains(QLatin1String("COVERING INDEX Parcelas_Calles")), qPrintable(plan));
    QVERIFY2(!plan.contains(QLatin1String("SCAN Parcelas")), qPrintable(plan));
    // Con un límite de dos, las dos más usadas.
    QCOMPARE(CallesParecidas(e_.sesion(), 55, QStringLiteral("sa"), 2),
             QStringList({QStringLiteral("Sarmiento"), QStringLiteral("San Martín")}));
}

void tst_callesCargadas::codigoDeLaCalle_data() {
    QTest::addColumn<qint32>("partido");
    QTest::addColumn<QString>("calle");
    QTest::addColumn<qint32>("codigo");  // 0: no propone nada
    QTest::addColumn<qint32>("localidad");
    // Sus formas cuentan juntas: 4621 con 3 contra 4620 con 2.
    QTest::newRow("el más usado de todas las formas") << 55 << "san martin" << 4621 << 84;
    QTest::newRow("mayúsculas y acentos") << 55 << QStringLiteral("SAN MARTÍN") << 4621 << 84;
    // There is one row with 4630 and one with 4620. With equal counts the lower code wins,
    // although 4630 was inserted first.
    QTest::newRow("empate: el menor") << 55 << "Sarmiento" << 4620 << 83;
    // The three rows with code 0 outnumber the single one with 4630 and are still left out of the
    // count.
    QTest::newRow("sin código no cuenta") << 55 << "Mitre" << 4630 << 90;
    // With code 4630, locality 90 appears once and 91 twice, so 91 is proposed.
    QTest::newRow("el mismo código con otra localidad") << 55 << "Alsina" << 4630 << 91;
    QTest::newRow("calle desconocida") << 55 << "Lavalle" << 0 << 0;
    // Here the whole key has to match, unlike in CallesParecidas, where a beginning is enough.
    QTest::newRow("sólo el comienzo de una conocida") << 55 << "San" << 0 << 0;
    QTest::newRow("de otro partido") << 55 << "Belgrano" << 0 << 0;
    QTest::newRow("del partido") << 14 << "Belgrano" << 4700 << 7;
    QTest::newRow("de otra entidad") << 55 << "Alem" << 0 << 0;
    QTest::newRow("vacía") << 55 << "" << 0 << 0;
    QTest::newRow("fuera de ISO-8859-1") << 55 << QStringLiteral("San Martín €") << 0 << 0;
}

void tst_callesCargadas::codigoDeLaCalle() {
    // Una calle conocida trae el código postal y la localidad que más se usaron con ella en
    // el partido.
    QFETCH(qint32, partido);
    QFETCH(QString, calle);
    QFETCH(qint32, codigo);
    QFETCH(qint32, localidad);
    Entorno e;
    QVERIFY(e.arrancar());
    e.agregarLote(1);
    CBaseDatos& b = e.sesion().conexionLocal;
    const qint64 cuit = e.sesion().cuitActual.toLongLong();
    qint32 partida = 0;
    auto cargar = [&](qint64 deCuit, qint32 pdo, const QString& texto, qint32 cp, qint32 loc,
                      int veces) {
        for (int i = 0; i < veces; ++i) {
            b.Ejecutar(QStringLiteral("INSERT INTO Parcelas (cuit, numero, par_Planilla, par_Pdo, "
                                      "par_Pda, par_ParN, par_Calle, par_CodPo, par_CodLoc, "
                                      "par_Cargado) VALUES (?,1,1,?,?,0,?,?,?,1)"),
                       {deCuit, pdo, ++partida, texto, cp, loc});
        }
    };
    // Under the key "san martin" 4620 has 2 rows and 4621 has 1 + 2 = 3. Counting by exact
    // spelling, "San Martín" alone would give 4620 instead.
    cargar(cuit, 55, QStringLiteral("San Martín"), 4620, 83, 2);
    cargar(cuit, 55, QStringLiteral("San Martín"), 4621, 84, 1);
    cargar(cuit, 55, QStringLiteral("SAN MARTIN"), 4621, 84, 2);
    cargar(cuit, 55, QStringLiteral("Sarmiento"), 4630, 90, 1);
    cargar(cuit, 55, QStringLiteral("Sarmiento"), 4620, 83, 1);
    cargar(cuit, 55, QStringLiteral("Mitre"), 0, 0, 3);
    cargar(cuit, 55, QStringLiteral("Mitre"), 4630, 90, 1);
    cargar(cuit, 55, QStringLiteral("Alsina"), 4630, 90, 1);
    cargar(cuit, 55, QStringLiteral("Alsina"), 4630, 91, 2);
    cargar(cuit, 14, QStringLiteral("Belgrano"), 4700, 7, 2);
    cargar(cuit + 1, 55, QStringLiteral("Alem"), 4620, 83, 4);
    const std::optional<CodigoDeCalle> hallado = CodigoDeLaCalle(e.sesion(), partido, calle);
    // In the table codigo 0 means that nothing is proposed, so the optional must be empty there;
    // its fields are read just when it holds a value.
    QCOMPARE(hallado.has_value(), codigo != 0);
    if (hallado) {
        QCOMPARE(hallado->codigoPostal, codigo);
        QCOMPARE(hallado->codigoLocalidad, localidad);
    }
}

// This main creates a QCoreApplication, enough for tests without widgets. The moc file is included
// below it because the Q_OBJECT class is declared in a .cpp.
QTEST_GUILESS_MAIN(tst_callesCargadas)
#include "tst_callesCargadas.moc"
