/*
 * Checks the result documents from the smallest piece up: padding to fixed width, the choice of a
 * base name in a folder, the XML header, the parcel records and the errors raised when a document
 * cannot be written. The database tests start their own Entorno, add a lote, insert parcels with
 * paquete::parcela and only then write, since the records come from the session's local
 * connection. Most write into a QBuffer in memory and read the XML back with the paquete helpers;
 * one goes through GenerarResultados and opens the finished package. The small helpers at the top
 * hold the fixed run data and the field layout that the tests share.
 */
#include <QBuffer>
#include <QDir>
#include <QtTest>

#include "Paquete.h"
#include "output/FallaSalida.h"
#include "output/Generacion.h"
#include "output/GeneradorXml.h"
#include "output/Relleno.h"
#include "support/FailDevice.h"

// Los documentos de resultados: campos de ancho fijo, registro de cada parcela (campo por campo,
// leído del paquete con unzip), encabezado y nombre base de la corrida.
class tst_generadorXml : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Qt Test pairs a slot with the one of the same name ending in _data: that one fills the table
    // and the test body then runs once per row, reading it with QFETCH. Renaming one of the two
    // without the other breaks the pair.
    void rellenar_data();
    void rellenar();
    void nombreBase_data();
    void nombreBase();
    void nombreBaseLibre_data();
    void nombreBaseLibre();
    void encabezado();
    void registrosCampoPorCampo();
    void registroLiteral();
    void numerosComoElMotor_data();
    void numerosComoElMotor();
    void parcelasQueSeEnvian();
    void valoresLargosYCaracteres();
    void caracteresIntransmisibles_data();
    void caracteresIntransmisibles();
    void discoLleno();
};

using salida::Corrida;

namespace {

// CUIT and company name come from the session, but the moment is fixed, so the header dates can be
// compared as literals: 14 March 2008, 9:30:15 gives 14032008 and 093015. The data size is left
// for the caller to set.
Corrida corrida(Entorno& e, qint32 lote = 1) {
    Corrida c;
    c.carpeta = e.carpeta();
    c.cuit = e.sesion().cuitActual;
    c.razonSocial = e.sesion().razonSocial;
    c.numero = lote;
    c.momento = QDateTime(QDate(2008, 3, 14), QTime(9, 30, 15));
    return c;
}

// Writes the data document into memory and returns its raw bytes. A FallaSalida is not caught here
// but reaches the caller, which the tests for bad characters rely on; in that case registros keeps
// whatever value it had.
QByteArray escribirDatos(Entorno& e, const Corrida& c, qint64* registros = nullptr) {
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    const qint64 n = salida::EscribirXmlDatos(e.sesion().conexionLocal, c, b, QStringLiteral("x"));
    if (registros) {
        *registros = n;
    }
    // The byte array is returned by value, so it outlives the local buffer.
    return b.data();
}

// Archivos vacíos y carpetas con esos nombres.
bool crearEn(const QString& carpeta, const QStringList& archivos, const QStringList& carpetas) {
    // Opening for writing is enough to create the file, and the QFile closes it at the end of each
    // turn. The first failure ends the function with false, which callers check with QVERIFY so
    // that a badly prepared folder is not taken for a wrong name.
    for (const QString& a : archivos) {
        QFile f(QDir(carpeta).filePath(a));
        if (!f.open(QIODevice::WriteOnly)) {
            return false;
        }
    }
    for (const QString& c : carpetas) {
        if (!QDir(carpeta).mkdir(c)) {
            return false;
        }
    }
    return true;
}

// Posición (desde 1), ancho y forma de cada campo del registro, tal como se entrega.
struct Campo {
    // Counted from 1, so readers must subtract 1 before calling QString::mid.
    int desde;
    int ancho;
    const char* columna;
    // Selects how the expected text is built: 'c' goes through RellenarCeros, 'e' through
    // RellenarEspacios, and what is left is treated as a mark, "1" or "0".
    char forma;  // 'c' ceros, 'e' espacios, 'm' marca
};
// The fields are contiguous: each start equals the previous start plus the previous width, as in 1
// + 6 = 7 and 7 + 3 = 10. The last one starts at 106 with width 1, which gives the record length
// of 106. Changing one width means moving every later start and the lengths and offsets written as
// numbers in the tests below.
const Campo kCampos[] = {
    {1, 6, "par_Planilla", 'c'},    {7, 3, "par_Pdo", 'c'},         {10, 6, "par_Pda", 'c'},
    {16, 4, "par_ParN", 'c'},       {20, 3, "par_ParL", 'e'},       {23, 3, "par_SubP", 'e'},
    {26, 2, "par_Circ", 'c'},       {28, 2, "par_Secc", 'e'},       {30, 4, "par_ChaN", 'c'},
    {34, 2, "par_ChaL", 'e'},       {36, 4, "par_QtaN", 'c'},       {40, 3, "par_QtaL", 'e'},
    {43, 4, "par_FraN", 'c'},       {47, 3, "par_FraL", 'e'},       {50, 4, "par_MzaN", 'c'},
    {54, 3, "par_MzaL", 'e'},       {57, 30, "par_Calle", 'e'},     {87, 5, "par_Nro", 'c'},
    {92, 1, "par_Medio", 'm'},      {93, 5, "par_CodLoc", 'c'},     {98, 4, "par_CodPo", 'c'},
    {102, 1, "par_NoUbicada", 'm'}, {103, 1, "par_EstBa", 'm'},     {104, 1, "par_EstEd", 'm'},
    {105, 1, "par_EstEC", 'm'},     {106, 1, "par_Actividad", 'm'},
};

}  // namespace

// The rows fix three cases by length. Shorter than the width: blanks are trimmed, then the text is
// padded, zeros on the left or spaces on the right. Equal to the width: returned untouched, blanks
// included. Longer: returned whole, never cut.
void tst_generadorXml::rellenar_data() {
    QTest::addColumn<bool>("ceros");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("ancho");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("planilla 17") << true << "17" << 6 << "000017";
    QTest::newRow("partida 123") << true << "123" << 6 << "000123";
    QTest::newRow("vacío en ceros") << true << "" << 3 << "000";
    // " 5" has 2 characters, fewer than 3, so it is trimmed to "5" and gets two zeros. The next
    // row, " 5 ", already has 3 and keeps its blanks.
    QTest::newRow("blancos se recortan") << true << " 5" << 3 << "005";
    QTest::newRow("tan largo como el ancho: sin recortar") << true << " 5 " << 3 << " 5 ";
    QTest::newRow("exacto") << true << "123" << 3 << "123";
    QTest::newRow("más largo en ceros: entero") << true << "12345" << 3 << "12345";
    // Padding treats the text as plain characters, so the zero lands before the sign.
    QTest::newRow("negativo: ceros antes del signo") << true << "-5" << 3 << "0-5";
    QTest::newRow("letra A en 3") << false << "A" << 3 << "A  ";
    QTest::newRow("vacío en espacios") << false << "" << 3 << "   ";
    QTest::newRow("blanco adelante se recorta") << false << " A" << 3 << "A  ";
    QTest::newRow("largo exacto con blancos: sin recortar") << false << " AB" << 3 << " AB";
    QTest::newRow("más largo en espacios: entero") << false << "UF12" << 3 << "UF12";
    // Ñ takes two bytes in UTF-8 but is one character in the QString, so one space is still needed
    // to reach width 2.
    QTest::newRow("ancho en caracteres, no en bytes") << false << "Ñ" << 2 << "Ñ ";
    QTest::newRow("ancho en caracteres, con ceros") << true << "Ñ" << 3 << "00Ñ";
}

void tst_generadorXml::rellenar() {
    QFETCH(bool, ceros);
    QFETCH(QString, texto);
    QFETCH(int, ancho);
    QFETCH(QString, esperado);
    QCOMPARE(ceros ? RellenarCeros(texto, ancho) : RellenarEspacios(texto, ancho), esperado);
}

// The expected names follow one sum: the sequence of the first file of that day, in name order
// ignoring case, plus the number of files of that day. With 03 and 04 present that is 3 + 2 = 05;
// with none it is 00.
void tst_generadorXml::nombreBase_data() {
    QTest::addColumn<QStringList>("archivos");
    QTest::addColumn<QStringList>("carpetas");
    QTest::addColumn<QString>("esperado");
    const QString hoy = QStringLiteral("Calix-20080314#");
    QTest::newRow("carpeta vacía") << QStringList() << QStringList() << hoy + "00";
    QTest::newRow("00 y 01 de hoy")
        << QStringList{hoy + "00-(CUIT20123456789)_a.zip", hoy + "01-(CUIT20123456789)_b.zip"}
        << QStringList() << hoy + "02";
    QTest::newRow("empieza en 03, hay 03 y 04")
        << QStringList{hoy + "03-(CUIT1)_a.zip", hoy + "04-(CUIT1)_b.zip"} << QStringList()
        << hoy + "05";
    QTest::newRow("sin mirar mayúsculas")
        << QStringList{"calix-20080314#00-(cuit1)_a.ZIP", "CALIX-20080314#01.zip"} << QStringList()
        << hoy + "02";
    QTest::newRow("orden de nombre sin mayúsculas: el primero es #02")
        << QStringList{"calix-20080314#03.zip", "CALIX-20080314#02.zip"} << QStringList()
        << hoy + "04";
    // Two files share the date prefix, so both count although neither looks like a finished
    // package: 0 + 2 = 02.
    QTest::newRow("cualquier cosa que siga a la fecha cuenta")
        << QStringList{hoy + "00x.xml", "Calix-20080314-otro.txt"} << QStringList() << hoy + "02";
    QTest::newRow("nombre corto: la secuencia vacía vale 0")
        << QStringList{"Calix-20080314"} << QStringList() << hoy + "01";
    QTest::newRow("secuencia que no empieza con cifra vale 0")
        << QStringList{"Calix-20080314#x5.zip"} << QStringList() << hoy + "01";
    QTest::newRow("de otro día no cuenta")
        << QStringList{"Calix-20080313#00.zip", "Calix-20080315#04.zip"} << QStringList()
        << hoy + "00";
    QTest::newRow("carpetas no cuentan") << QStringList() << QStringList{hoy + "00"} << hoy + "00";
    // Two digits are a minimum and not a limit: 99 + 1 gives 100, with no wrap to 00.
    QTest::newRow("desde 100, tres cifras")
        << QStringList{hoy + "99.zip"} << QStringList() << hoy + "100";
}

void tst_generadorXml::nombreBase() {
    QFETCH(QStringList, archivos);
    QFETCH(QStringList, carpetas);
    QFETCH(QString, esperado);
    QTemporaryDir dir;
    QVERIFY(crearEn(dir.path(), archivos, carpetas));
    // The date is passed in rather than read from the clock, so the rows hold on any day. Each row
    // gets a new temporary folder, so files from one row cannot add to the count of another.
    QCOMPARE(salida::NombreBaseSalida(dir.path(), QDate(2008, 3, 14)), esperado);
}

// Here the question is whether one complete name, base plus suffix, is already taken, not how many
// files there are. That is why the first row expects 00 although 01 exists.
void tst_generadorXml::nombreBaseLibre_data() {
    QTest::addColumn<QStringList>("archivos");
    QTest::addColumn<QStringList>("carpetas");
    QTest::addColumn<QString>("esperado");
    const QString resto = QStringLiteral("-(CUIT1)_a.zip");
    const QString hoy = QStringLiteral("Calix-20080314#");
    QTest::newRow("libre") << QStringList{hoy + "01" + resto} << QStringList() << hoy + "00";
    QTest::newRow("tomado, con otras mayúsculas: la siguiente")
        << QStringList{"CALIX-20080314#00-(cuit1)_A.ZIP"} << QStringList() << hoy + "01";
    QTest::newRow("tomadas la suya y la siguiente")
        << QStringList{hoy + "00" + resto, hoy + "01" + resto} << QStringList() << hoy + "02";
    // A folder with the full name blocks it, unlike in the NombreBaseSalida rows, where folders
    // are left out of the count.
    QTest::newRow("tomado por una carpeta")
        << QStringList() << QStringList{hoy + "00" + resto} << hoy + "01";
}

void tst_generadorXml::nombreBaseLibre() {
    QFETCH(QStringList, archivos);
    QFETCH(QStringList, carpetas);
    QFETCH(QString, esperado);
    QTemporaryDir dir;
    QVERIFY(crearEn(dir.path(), archivos, carpetas));
    // The starting base is 00 in every row; when it is taken, the sequence moves up until the full
    // name is free, so 00 and 01 both taken gives 02.
    QCOMPARE(salida::NombreBaseLibre(dir.path(), "Calix-20080314#00", "-(CUIT1)_a.zip"), esperado);
}

void tst_generadorXml::encabezado() {
    Entorno e;
    QVERIFY(e.arrancar());
    e.agregarLote(1);
    paquete::parcela(e, 1);
    Corrida c = corrida(e);
    // Set by hand and unrelated to the real length of the data document, which shows that TAMANIO
    // is copied from the run and not measured.
    c.tamanioDatos = 4321;

    QBuffer control;
    control.open(QIODevice::WriteOnly);
    salida::EscribirXmlControl(c, control, QStringLiteral("Control.XML"));
    const QByteArray datos = escribirDatos(e, c);

    const QByteArray declaracion = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>";
    QCOMPARE(control.data().left(declaracion.size()), declaracion);
    QCOMPARE(datos.left(declaracion.size()), declaracion);

    // The leading spaces give the depth of each element, one per level, so the comparison covers
    // nesting and order as well as names. Both documents share this list and differ in the last
    // entry: TAMANIO inside DATOS-WEB for the control one, DATOS directly under the root for the
    // data one.
    const QStringList comun{"DDJJ-CALIX",
                            " DATOS-CONTROL",
                            "  NUMERO-COMPROBANTE",
                            "  FECHA-CARGA",
                            "  HORA-CARGA",
                            "  MARCA-TRANSFERIDO",
                            "  FECHA-TRANSFERIDO",
                            " DATOS-APLICATIVO",
                            "  APLICATIVO",
                            "  VERSION",
                            "  RELEASE",
                            " DATOS-WEB",
                            "  N-CUIT",
                            "  C-RAZON-SOCIAL",
                            "  FECHA-GENERADA",
                            "  HORA-GENERADA",
                            "  C-CONCEP",
                            "  TIPO-REGIMEN",
                            "  C-DESCRIP-REGIMEN"};
    QCOMPARE(paquete::estructura(control.data()), comun + QStringList{"  TAMANIO"});
    // One DATOS is expected because a single parcel was added; there is one such element per
    // record.
    QCOMPARE(paquete::estructura(datos), comun + QStringList{" DATOS"});
    QVERIFY(control.data().contains("<DDJJ-CALIX TipoXml=\"XML_\">"));

    const QList<QPair<QString, QString>> textos{
        {"NUMERO-COMPROBANTE", ""},
        {"APLICATIVO", "Calix"},
        // Mayor.menor y revisión de la única versión del proyecto (1.0 y 5 para 1.0.5).
        {"VERSION", QString::fromLatin1(CALIX_VERSION).section(QLatin1Char('.'), 0, 1)},
        {"RELEASE", QString::fromLatin1(CALIX_VERSION).section(QLatin1Char('.'), 2, 2)},
        {"N-CUIT", "20123456789"},
        {"C-RAZON-SOCIAL", "Relevamientos del Sur S.A."},
        {"FECHA-GENERADA", "14032008"},
        {"HORA-GENERADA", "093015"},
        {"C-CONCEP", "001"},
        {"TIPO-REGIMEN", "98"},
        {"C-DESCRIP-REGIMEN", ""},
    };
    for (const auto& [elemento, texto] : textos) {
        // Comparing with a list of one text also proves that the element appears exactly once. For
        // the empty values this matters: a present but empty element gives a list with one empty
        // string, while an absent one gives an empty list, as in the TAMANIO check below.
        QCOMPARE(paquete::textos(control.data(), elemento), QStringList{texto});
        QCOMPARE(paquete::textos(datos, elemento), QStringList{texto});
    }
    QCOMPARE(paquete::textos(control.data(), "TAMANIO"), QStringList{"4321"});
    QCOMPARE(paquete::textos(datos, "TAMANIO"), QStringList());
}

// Derives every expected field from the same row that was inserted, using kCampos for position and
// form. Since it calls the same padding functions that rellenar() tests on their own, what it
// proves is that each column lands in its place with the right form.
void tst_generadorXml::registrosCampoPorCampo() {
    Entorno e;
    QVERIFY(e.arrancar());
    e.agregarLote(1);
    // Filas variadas: cada campo con un valor que se distingue de los de al lado.
    QList<QVariantMap> filas;
    for (int i = 0; i < 6; ++i) {
        // par_Planilla grows with i, and records come out sorted by it first, so record i can be
        // compared with row i. Values that change with the parity of i alternate between filled
        // and empty or between one and two letters, which exercises the padding.
        filas << QVariantMap{{"par_Planilla", 10 + i},
                             {"par_Pdo", 100 + i},
                             {"par_Pda", 200000 + i},
                             {"par_ParN", 30 + i},
                             {"par_ParL", i % 2 ? "B" : "CD"},
                             {"par_SubP", i % 3 ? "7" : ""},
                             {"par_Circ", i},
                             {"par_Secc", i % 2 ? "E" : "FG"},
                             {"par_ChaN", 40 + i},
                             {"par_ChaL", i % 2 ? "H" : ""},
                             {"par_QtaN", 50 + i},
                             {"par_QtaL", "IJ"},
                             {"par_FraN", 60 + i},
                             {"par_FraL", i % 2 ? "" : "K"},
                             {"par_MzaN", 70 + i},
                             {"par_MzaL", "lm"},
                             {"par_Calle", QStringLiteral("Avenida %1 Ñandú").arg(i)},
                             {"par_Nro", 1000 + i},
                             {"par_Medio", i % 2},
                             {"par_CodLoc", 12345 - i},
                             {"par_CodPo", 1900 + i},
                             {"par_NoUbicada", i == 5},
                             {"par_EstBa", i == 1},
                             {"par_EstEd", i == 2},
                             {"par_EstEC", i == 3},
                             {"par_Actividad", i % 2 == 0}};
        paquete::parcela(e, 1, filas.last());
    }
    // De punta a punta: el paquete que arma la generación, leído con unzip.
    Sesion& s = e.sesion();
    // The generation takes the lote from the session, so this must match the one added above
    // before GenerarResultados is called.
    s.numeroActual = 1;
    QTemporaryDir destino;
    const salida::Generado g = salida::GenerarResultados(s, destino.path());
    // On failure the test prints the texts gathered in e.cajas, which tell more than a bare false.
    QVERIFY2(g.hecho, qPrintable(e.cajas.textos().join('\n')));
    QCOMPARE(g.parcelas, filas.size());
    const paquete::Leido leido = paquete::leer(g.paquete);
    QVERIFY2(leido.error.isEmpty(), qPrintable(leido.error));
    const QStringList registros = paquete::textos(leido.datos, "DATOS");
    QCOMPARE(registros.size(), filas.size());
    for (int i = 0; i < filas.size(); ++i) {
        const QString& r = registros[i];
        // Holds because no value in these rows exceeds its width; a longer one would lengthen the
        // record and shift the fields after it.
        QCOMPARE(r.size(), 106);
        for (const Campo& campo : kCampos) {
            // The value is taken from the inserted row and not from the database. For row 3,
            // par_Circ is 3 with width 2, so the expected text is "03", looked for at mid(25, 2).
            const QVariant v = filas[i].value(QLatin1String(campo.columna));
            QString esperado;
            switch (campo.forma) {
                case 'c':
                    esperado = RellenarCeros(v.toString(), campo.ancho);
                    break;
                case 'e':
                    esperado = RellenarEspacios(v.toString(), campo.ancho);
                    break;
                default:
                    esperado = v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
            }
            QVERIFY2(r.mid(campo.desde - 1, campo.ancho) == esperado,
                     qPrintable(QStringLiteral("fila %1, %2: '%3' en lugar de '%4'")
                                    .arg(i)
                                    .arg(QLatin1String(campo.columna),
                                         r.mid(campo.desde - 1, campo.ancho), esperado)));
        }
    }
}

// The expected record is written out by hand, without the padding functions, so it catches an
// error in them that the field by field test would repeat on both sides. Columns not given here,
// such as par_SubP or par_ChaN, must come out as blanks or zeros.
void tst_generadorXml::registroLiteral() {
    Entorno e;
    QVERIFY(e.arrancar());
    e.agregarLote(1);
    paquete::parcela(e, 1,
                     {{"par_Planilla", 17},
                      {"par_Pdo", 5},
                      {"par_Pda", 123},
                      {"par_ParN", 7},
                      {"par_ParL", "A"},
                      {"par_Circ", 3},
                      {"par_Secc", "B"},
                      {"par_MzaN", 12},
                      {"par_MzaL", "c"},
                      {"par_Calle", "San Martín"},
                      {"par_Nro", 742},
                      {"par_Medio", 1},
                      {"par_CodLoc", 48},
                      {"par_CodPo", 7600},
                      {"par_EstEd", 1}});
    const QStringList r = paquete::textos(escribirDatos(e, corrida(e)), "DATOS");
    // The pieces follow the order of kCampos. The street has 10 characters and needs 20 blanks to
    // fill its 30.
    const QString esperado = QStringLiteral("000017") + "005" + "000123" + "0007" + "A  " + "   " +
                             "03" + "B " + "0000" + "  " + "0000" + "   " + "0000" + "   " +
                             "0012" + "c  " + "San Martín" + QString(20, QLatin1Char(' ')) +
                             "00742" + "1" + "00048" + "7600" + "0" + "0" + "1" + "0" + "0";
    // Checks the hand-made text itself first, so a miscounted blank here is not blamed on the
    // writer.
    QCOMPARE(esperado.size(), 106);
    QCOMPARE(r, QStringList{esperado});
}

// The rows go into par_Nro, of width 5. The text of the number is padded as it is: -42 has 3
// characters and becomes 00-42, a null counts as empty text and gives five zeros, and 2147483647
// keeps its 10 digits.
void tst_generadorXml::numerosComoElMotor_data() {
    QTest::addColumn<QVariant>("numero");
    QTest::addColumn<QString>("campo");
    QTest::newRow("entero") << QVariant(742) << "00742";
    QTest::newRow("cero") << QVariant(0) << "00000";
    QTest::newRow("negativo") << QVariant(-42) << "00-42";
    QTest::newRow("más largo que el ancho") << QVariant(2147483647) << "2147483647";
    QTest::newRow("nulo") << QVariant() << "00000";
}

void tst_generadorXml::numerosComoElMotor() {
    // Un número se escribe como su texto en el motor, sea cual sea el tipo que guardó.
    QFETCH(QVariant, numero);
    QFETCH(QString, campo);
    Entorno e;
    QVERIFY(e.arrancar());
    e.agregarLote(1);
    // par_Medio comes right after par_Nro in the record, so setting it to 1 gives a visible marker
    // of where the number ends.
    paquete::parcela(e, 1, {{"par_Pda", 1}, {"par_Nro", numero}, {"par_Medio", 1}});
    const QStringList r = paquete::textos(escribirDatos(e, corrida(e)), "DATOS");
    QCOMPARE(r.size(), 1);
    // The other fields add up to 106 - 5 = 101 characters. A number of 5 gives 106 and the one of
    // 10 digits gives 111.
    QCOMPARE(r[0].size(), 101 + campo.size());
    // par_Nro starts at position 87, that is, index 86. The next check expects the mark straight
    // after it, which shows that a long number pushes the later fields instead of covering them.
    QCOMPARE(r[0].mid(86, campo.size()), campo);
    QCOMPARE(r[0].mid(86 + campo.size(), 1), QStringLiteral("1"));
}

// Covers which parcels are chosen and in what order. A parcel goes out when it belongs to the
// lote, has not been sent, and is either loaded or marked as not located; meeting both last
// conditions must not duplicate it.
void tst_generadorXml::parcelasQueSeEnvian() {
    Entorno e;
    QVERIFY(e.arrancar());
    e.agregarLote(1);
    e.agregarLote(2);
    // Desordenadas a propósito: salen por planilla, partido y partida.
    paquete::parcela(e, 1, {{"par_Planilla", 2}, {"par_Pdo", 1}, {"par_Pda", 5}});
    paquete::parcela(e, 1, {{"par_Planilla", 1}, {"par_Pdo", 9}, {"par_Pda", 1}});
    paquete::parcela(e, 1, {{"par_Planilla", 1}, {"par_Pdo", 3}, {"par_Pda", 8}});
    paquete::parcela(e, 1, {{"par_Planilla", 1}, {"par_Pdo", 3}, {"par_Pda", 2}});
    // No ubicada sin cargar: va. Cargada y no ubicada: un solo registro.
    paquete::parcela(
        e, 1, {{"par_Planilla", 3}, {"par_Pda", 1}, {"par_Cargado", 0}, {"par_NoUbicada", 1}});
    paquete::parcela(
        e, 1, {{"par_Planilla", 3}, {"par_Pda", 2}, {"par_Cargado", 1}, {"par_NoUbicada", 1}});
    // Pendiente, ya enviada, o de otro lote: no van.
    paquete::parcela(e, 1, {{"par_Planilla", 3}, {"par_Pda", 3}, {"par_Cargado", 0}});
    paquete::parcela(e, 1, {{"par_Planilla", 3}, {"par_Pda", 4}, {"par_Enviado", 1}});
    paquete::parcela(e, 2, {{"par_Planilla", 1}, {"par_Pda", 9}});

    QStringList claves;
    for (const QString& r : paquete::textos(escribirDatos(e, corrida(e)), "DATOS")) {
        // The first 15 characters hold the whole sort key: planilla (6), partido (3) and partida
        // (6). So 000001003000002 reads as planilla 1, partido 3, partida 2.
        claves << r.left(15);
    }
    QCOMPARE(claves, (QStringList{"000001003000002", "000001003000008", "000001009000001",
                                  "000002001000005", "000003055000001", "000003055000002"}));

    // Un lote sin nada que enviar da el encabezado solo.
    e.sesion().conexionLocal.Ejecutar(QStringLiteral("UPDATE Parcelas SET par_Enviado=1"));
    // Starts at -1 so that the 0 checked below has to come from the writer and not from the
    // initial value.
    qint64 n = -1;
    const QByteArray vacio = escribirDatos(e, corrida(e), &n);
    QCOMPARE(n, 0);
    QCOMPARE(paquete::textos(vacio, "DATOS"), QStringList());
    QCOMPARE(paquete::textos(vacio, "N-CUIT"), QStringList{"20123456789"});
}

void tst_generadorXml::valoresLargosYCaracteres() {
    Entorno e;
    QVERIFY(e.arrancar());
    e.agregarLote(1);
    // Subparcela de 4 en un campo de 3: el registro crece en uno. Calle sin valor: blancos.
    paquete::parcela(e, 1, {{"par_Pda", 1}, {"par_SubP", "UF12"}});
    paquete::parcela(e, 1, {{"par_Pda", 2}, {"par_Calle", QVariant()}, {"par_ParL", QVariant()}});
    // Lo que se escapa en XML y lo que no entra en ISO-8859-1 vuelve tal cual.
    paquete::parcela(e, 1, {{"par_Pda", 3}, {"par_Calle", "A&B <C> \"D\" Ñandú"}});
    // The raw bytes are kept because the last check looks at the encoding, which the decoded texts
    // no longer show. Its literal is split in two since a hexadecimal escape takes every hex digit
    // that follows, and the "a" of "and" would become part of \xd1.
    const QByteArray doc = escribirDatos(e, corrida(e));
    const QStringList r = paquete::textos(doc, "DATOS");
    QCOMPARE(r.size(), 3);
    QCOMPARE(r[0].size(), 107);
    // par_SubP starts at position 23, index 22. All 4 characters are there, and the fields after
    // it move one place to the right, hence the 107 above.
    QCOMPARE(r[0].mid(22, 4), QStringLiteral("UF12"));
    QCOMPARE(r[1].size(), 106);
    QCOMPARE(r[1].mid(19, 3), QStringLiteral("   "));
    QCOMPARE(r[1].mid(56, 30), QString(30, QLatin1Char(' ')));
    // The width is measured on the original text and not on its escaped form: the street has 17
    // characters and gets 13 blanks, even though & and < take more bytes in the document.
    QCOMPARE(r[2].mid(56, 30), RellenarEspacios(QStringLiteral("A&B <C> \"D\" Ñandú"), 30));
    // Un solo byte por carácter: Ñ y ú van como ISO-8859-1.
    QVERIFY(
        doc.contains("\xd1"
                     "and\xfa"));
}

// Fitting in one byte is not enough to be accepted: U+0085 exists in ISO-8859-1 but is a control
// character, and the tab is refused too although XML allows it. The euro sign fails for the other
// reason, having no code in ISO-8859-1.
void tst_generadorXml::caracteresIntransmisibles_data() {
    QTest::addColumn<QString>("columna");
    QTest::addColumn<QString>("valor");
    QTest::newRow("control en la calle") << "par_Calle" << QStringLiteral("San\u0001Martín");
    QTest::newRow("tabulador en la calle") << "par_Calle" << QStringLiteral("San\tMartín");
    QTest::newRow("fuera de ISO-8859-1") << "par_Calle" << QStringLiteral("Calle €");
    QTest::newRow("control C1 en la manzana") << "par_MzaL" << QStringLiteral("A\u0085");
}

void tst_generadorXml::caracteresIntransmisibles() {
    QFETCH(QString, columna);
    QFETCH(QString, valor);
    Entorno e;
    QVERIFY(e.arrancar());
    e.agregarLote(1);
    paquete::parcela(e, 1, {{"par_Planilla", 7}, {"par_Pda", 1}});
    // The first parcel is valid and shares the planilla, so the message has to name partida 42,
    // the one that really holds the character.
    paquete::parcela(e, 1, {{"par_Planilla", 7}, {"par_Pda", 42}, {columna, valor}});
    try {
        escribirDatos(e, corrida(e));
        // Reached only when nothing was thrown; without it, a writer that let the character
        // through would pass the test.
        QFAIL("se escribió un registro con un carácter que no se puede transmitir");
    } catch (const salida::FallaSalida& f) {
        // Only the start of the message is fixed: planilla, partida and column. The wording after
        // that can change without breaking the test.
        QVERIFY2(
            f.texto().startsWith(QStringLiteral("La parcela de la planilla 7, partida 42 tiene "
                                                "en %1 un carácter")
                                     .arg(columna)),
            qPrintable(f.texto()));
    }
}

void tst_generadorXml::discoLleno() {
    Entorno e;
    QVERIFY(e.arrancar());
    e.agregarLote(1);
    // 200 records of at least 106 characters make more than 21,000 bytes, far beyond the 5000
    // given to the device, so the failure comes while writing and not from a document that happens
    // to fit.
    for (int i = 1; i <= 200; ++i) {
        paquete::parcela(e, 1, {{"par_Pda", i}});
    }
    FailDevice lleno(5000);
    lleno.open(QIODevice::WriteOnly);
    try {
        // Nothing is written to this path: the bytes go to the device, and the name is there to be
        // quoted in the error message, which is compared whole below.
        salida::EscribirXmlDatos(e.sesion().conexionLocal, corrida(e), lleno,
                                 QStringLiteral("/destino/DJCalix.xml"));
        QFAIL("un disco lleno no cortó la escritura");
    } catch (const salida::FallaSalida& f) {
        QCOMPARE(f.texto(), QStringLiteral("No se pudo escribir el archivo '/destino/DJCalix.xml' "
                                           "(No hay espacio suficiente en el disco.)."));
    }
}

// Runs the tests with a QCoreApplication and no graphical environment. The .moc included after it
// is needed because the Q_OBJECT class is declared in this .cpp and not in a header.
QTEST_GUILESS_MAIN(tst_generadorXml)
#include "tst_generadorXml.moc"
