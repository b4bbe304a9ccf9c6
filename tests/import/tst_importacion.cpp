/*
 * Runs the parcel import from text on disk to database row and compares what it leaves behind:
 * rows, staged lines, message boxes, status texts and the written result. The small parsing
 * helpers are checked first by themselves; after that the tests hand a whole file to the control
 * and follow its stages, first a pass over the line format, then one over the index lists, one
 * over the field types, and at last the reading and insertion of the rows. A failure or an ESC in
 * a stage must leave no parcels and no open transaction. Texts are compared letter by letter,
 * accents and line ends included, so a change of wording in the importer has to be repeated here.
 */
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QtTest>

#include "Fixtura.h"
#include "import/CorteCampos.h"
#include "import/FormatoImportacion.h"
#include "import/Valores.h"

using namespace fixtura;

namespace {

// Closing line of the result text. Tests match it with endsWith or as the tail of a longer string,
// which also proves that nothing is written after it.
const QString kFin = QStringLiteral("- - - - - - - - - - - - -   FIN   - - - - - - - - - - - - -");
// Heading that opens the result. Its date and hour are literal, so the comparisons hold only while
// the fixture gives the session the moment 14/03/2008 10:22.
const QString kEncabezado = QStringLiteral("- Día: 14/03/2008 - - - - - - - - Hora:10:22\r\n\r\n");
// Expected when the same whole line appears twice in one file. Lines that differ but share a key
// get the next message instead.
const QString kDuplicada = QStringLiteral("Error: Línea duplicada en el archivo de importación");
// Expected when the key is repeated although the lines differ. The spelling has to stay equal to
// the importer's, since the tests search for this exact text.
const QString kYaImportado = QStringLiteral(
    "Error: Ya fué Importado anteriormente el archivo seleccionado o algunas de sus líneas");

}  // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data fills the table for the slot
// of the same name without it. The class has no data members, so tests pass nothing to each other
// through it; each builds the environment it needs in local variables. A new slot must be declared
// here or it will not run.
class tst_importacion : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void valores_data();
    void valores();
    void corteCampos_data();
    void corteCampos();
    void finesDeLinea_data();
    void finesDeLinea();
    void exitoEnBloques();
    void resultadoExitoso57();
    void nomenclatura_data();
    void nomenclatura();
    void nomenclaturaNegativa();
    void duplicadosSoloSiNoValida();
    void lineasDuplicadas();
    void mismaClaveOtraLetra();
    void archivoVacio();
    void erroresDeLinea_data();
    void erroresDeLinea();
    void falloAlGuardar();
    void inconsistenciasSeReemplazan();
    void cancelarDuranteLectura();
    void cancelarDuranteInsercion();
    void cancelarEnTipos();
    void pasadaFormato_data();
    void pasadaFormato();
    void pasadaTipos_data();
    void pasadaTipos();
    void tipoDesconocido();
    void posicionesImposibles();
    void archivosMalos_data();
    void archivosMalos();
    void lineaEnorme();
    void grillaFormato();
};

// ------------------------------------------------------------------ valores

void tst_importacion::valores_data() {
    // The first column picks the helper under test, so a single table serves six functions. For
    // the yes/no helpers the expected text is "1" or "0".
    QTest::addColumn<QString>("funcion");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("bool si") << "bool"
                             << " si "
                             << "1";
    QTest::newRow("bool Verdadero") << "bool"
                                    << "Verdadero"
                                    << "1";
    // "1" means that the text is recognised as a boolean, not that its value is true. That is why
    // "0" and "falso" also expect "1", while "X" and an empty text expect "0".
    QTest::newRow("bool 0") << "bool"
                            << "0"
                            << "1";
    QTest::newRow("bool falso") << "bool"
                                << "falso"
                                << "1";
    QTest::newRow("bool X") << "bool"
                            << "X"
                            << "0";
    QTest::newRow("bool vacío") << "bool"
                                << ""
                                << "0";
    // Three shapes are accepted: with hyphens, with blanks, or eleven digits together. Ten or
    // twelve digits fail, and blanks around the number do not matter.
    QTest::newRow("cuit guiones") << "cuit"
                                  << "99-99999999-9"
                                  << "1";
    QTest::newRow("cuit blancos") << "cuit"
                                  << "99 99999999 9"
                                  << "1";
    QTest::newRow("cuit junto") << "cuit"
                                << " 99999999999 "
                                << "1";
    QTest::newRow("cuit diez") << "cuit"
                               << "9999999999"
                               << "0";
    QTest::newRow("cuit doce") << "cuit"
                               << "999999999999"
                               << "0";
    QTest::newRow("decimal punto") << "dec"
                                   << "12.5"
                                   << "12,5";
    // Just the first point becomes a comma: "1.234.5" gives "1,234.5" and the second point stays.
    QTest::newRow("decimal dos puntos") << "dec"
                                        << "1.234.5"
                                        << "1,234.5";
    // A text that already has a comma is returned unchanged, so here the point is kept as a
    // thousands separator.
    QTest::newRow("decimal coma") << "dec"
                                  << "1.234,5"
                                  << "1.234,5";
    QTest::newRow("num coma") << "num"
                              << "12,7"
                              << "1";
    // Point and comma are both accepted between digits, as are a sign and outer blanks. A point
    // with no digit after it, as in "12.", is refused.
    QTest::newRow("num miles") << "num"
                               << "1.234"
                               << "1";
    QTest::newRow("num signo") << "num"
                               << " -32768 "
                               << "1";
    QTest::newRow("num vacío") << "num"
                               << ""
                               << "0";
    QTest::newRow("num 1A") << "num"
                            << "1A"
                            << "0";
    QTest::newRow("num punto suelto") << "num"
                                      << "12."
                                      << "0";
    // Reading stops at the first character that cannot continue the number. The comma is one of
    // them, so "12,7" gives 12, whereas a point does count as the decimal mark.
    QTest::newRow("inicial coma") << "val"
                                  << "12,7"
                                  << "12";
    // Blanks are skipped even between digits: " 1 2.5x" is read as 12.5 and the reading ends at
    // the x. With no leading number at all the answer is 0.
    QTest::newRow("inicial blancos") << "val"
                                     << " 1 2.5x"
                                     << "12.5";
    QTest::newRow("inicial nada") << "val"
                                  << "abc"
                                  << "0";
    QTest::newRow("fecha barras") << "fecha"
                                  << "31/12/2000"
                                  << "1";
    QTest::newRow("fecha guiones corta") << "fecha"
                                         << "31-12-00"
                                         << "1";
    QTest::newRow("fecha mes 13") << "fecha"
                                  << "01/13/2000"
                                  << "0";
    // Both separators of a date must be the same character. Slashes or hyphens are fine, with a
    // year of two or four digits, but not one of each.
    QTest::newRow("fecha mezclada") << "fecha"
                                    << "01/12-2000"
                                    << "0";
}

// Sends the text of each row to the helper named in it and turns the answer into a string, so that
// one comparison at the end serves them all.
void tst_importacion::valores() {
    QFETCH(QString, funcion);
    QFETCH(QString, texto);
    QFETCH(QString, esperado);
    QString r;
    if (funcion == QLatin1String("bool")) {
        r = esBooleano(texto) ? "1" : "0";
    } else if (funcion == QLatin1String("cuit")) {
        r = esCuit(texto) ? "1" : "0";
    } else if (funcion == QLatin1String("dec")) {
        // Work buffer passed by reference to the helper. The result is turned into a QString
        // inside this branch, while the buffer is still alive.
        QString copia;
        r = normalizarDecimal(texto, copia).toString();
    } else if (funcion == QLatin1String("num")) {
        r = EsNumerico(texto) ? "1" : "0";
    } else if (funcion == QLatin1String("val")) {
        r = QString::number(NumeroInicial(texto));
    } else {
        // Whatever name was not matched above ends here, so a mistyped function name in the table
        // would be tested as a date.
        r = EsFecha(texto) ? "1" : "0";
    }
    QCOMPARE(r, esperado);
}

void tst_importacion::corteCampos_data() {
    // Filas del formato como "orden:desde:hasta" y lo que queda en cada orden pedido.
    QTest::addColumn<QStringList>("filas");
    QTest::addColumn<QString>("linea");
    QTest::addColumn<QStringList>("esperado");  // "orden=texto"
    // Columns count from 1 and include both ends. Columns 1 to 5 hold " 12  " and give "12";
    // columns 6 to 10 hold a tab, "ab" and two blanks, and lose just the blanks, because trimming
    // does not touch the tab.
    QTest::newRow("blancos a los lados, tabulación adentro")
        << QStringList{"1:1:5", "5:6:10"} << QStringLiteral(" 12  \tab  ")
        << QStringList{"1=12", "5=\tab"};
    // Order 8 keeps its letters and order 9 is the first to be capitalised. The ÿ stays as it is
    // even there: its capital form does not exist in ISO-8859-1.
    QTest::newRow("mayúsculas desde el orden 9")
        << QStringList{"8:1:3", "9:4:6", "16:7:9"} << QStringLiteral("ñaañbbyÿz")
        << QStringList{"8=ñaa", "9=ÑBB", "16=YÿZ"};
    // A field that runs past the end yields what there is: 3 to 8 of "abcd" gives "cd", and 20 to
    // 25 gives an empty text. An end one below the start, 4 to 3, has length zero and is empty
    // too, not an error.
    QTest::newRow("más allá del final de la línea")
        << QStringList{"1:3:8", "2:20:25", "3:4:3"} << QStringLiteral("abcd")
        << QStringList{"1=cd", "2=", "3="};
    // Orders 0 and 17 have no slot and must be ignored. Slots 1 and 16 are checked as empty to
    // show that the cuts did not spill into the nearest valid places.
    QTest::newRow("órdenes fuera de 1 a 16 no cortan")
        << QStringList{"0:1:2", "17:1:2", "4:1:2"} << QStringLiteral("xy")
        << QStringList{"4=xy", "1=", "16="};
}

// Builds the format from the "orden:desde:hasta" strings, cuts the line once and then looks at the
// slots the row names. The last part feeds positions that cannot be cut.
void tst_importacion::corteCampos() {
    QFETCH(QStringList, filas);
    QFETCH(QString, linea);
    QFETCH(QStringList, esperado);
    QList<CampoFormato> formato;
    for (const QString& f : filas) {
        const QStringList p = f.split(QLatin1Char(':'));
        CampoFormato campo;
        campo.orden = p[0].toInt();
        campo.desde = p[1].toInt();
        campo.hasta = p[2].toInt();
        formato << campo;
    }
    CamposLinea corte;
    CortarCampos(formato, linea, corte);
    for (const QString& e : esperado) {
        const int orden = e.section(QLatin1Char('='), 0, 0).toInt();
        // Orders start at 1 and the array at 0, hence the subtraction. Text after the first "=" is
        // taken whole, so an expected value can be empty.
        QCOMPARE(corte.campos[orden - 1].toString(), e.section(QLatin1Char('='), 1));
    }
    // Posiciones imposibles: el error del corte de un texto con esos argumentos.
    for (const auto& [desde, hasta] : {std::pair{0, 3}, std::pair{5, 3}}) {
        // A start of 0 lies before the first column, and 5 to 3 has a length of -1. Both must
        // throw, unlike 4 to 3 in the table, whose length is 0.
        CampoFormato malo;
        malo.orden = 1;
        malo.desde = desde;
        malo.hasta = hasta;
        QVERIFY_THROWS_EXCEPTION(ErrorBase, CortarCampos({malo}, linea, corte));
    }
}

// ------------------------------------------------------------------ importaciones correctas

void tst_importacion::finesDeLinea_data() {
    QTest::addColumn<QByteArray>("contenido");
    // The three lines carry different parcel numbers. With equal ones the import would stop at the
    // duplicate check and say nothing about line ends.
    const QByteArray a = linea({});
    Parcela p2;
    p2.pda = 2;
    Parcela p3;
    p3.pda = 3;
    const QByteArray b = linea(p2);
    const QByteArray c = linea(p3);
    QTest::newRow("CR LF") << a + "\r\n" + b + "\r\n" + c + "\r\n";
    QTest::newRow("LF") << a + "\n" + b + "\n" + c + "\n";
    QTest::newRow("sin salto final") << a + "\r\n" + b + "\r\n" + c;
    // The CR after the last line has no LF, but it stands at the very end of the file and is still
    // accepted as part of the line end. A CR in the middle of the text is a different case,
    // refused in pasadaFormato.
    QTest::newRow("mezclados") << a + "\n" + b + "\r\n" + c + "\r";
}

// Whatever the line ends, the import must read three lines and add three parcels: neither a
// missing final break nor a trailing one may change the count. On failure the result and the boxes
// are printed.
void tst_importacion::finesDeLinea() {
    QFETCH(QByteArray, contenido);
    Caso r;
    QVERIFY2(r.importar(contenido), qPrintable(r.c.Resultados() + r.e.cajas.textos().join("|")));
    QCOMPARE(r.parcelas(), 3);
    QCOMPARE(r.c.lineasLeidas, 3);
    QVERIFY(sinTransaccion(r.e));
}

// Imports 250 lines, which fill two blocks of 100 and leave a third one half full, so the last
// partial block has to be stored as well. It also fixes what the user sees in a run without
// problems.
void tst_importacion::exitoEnBloques() {
    Caso r;
    QVERIFY(r.importar(lineas(250)));
    QCOMPARE(r.parcelas(), 250);
    QCOMPARE(contar(r.e, QStringLiteral("SELECT count(DISTINCT fechaImportacion) FROM Parcelas "
                                        "WHERE fechaImportacion='2008-03-14 10:22:33'")),
             1);
    // One box in the whole run. Its two sentences are separated by a lone CR, unlike the written
    // result, which uses CR LF.
    QCOMPARE(r.e.cajas.mostradas.size(), 1);
    QCOMPARE(r.e.cajas.mostradas[0].texto,
             QStringLiteral("Importación Correcta\rCantidad de Lineas Leidas: 250"));
    QCOMPARE(r.e.cajas.mostradas[0].titulo, QStringLiteral("Aviso"));
    // After a correct import the staging table is empty again, and the text of inconsistencies
    // too.
    QCOMPARE(r.enPaso(), 0);
    QCOMPARE(r.incon(), QString());
    QVERIFY(r.e.sesion().importacionValida);
    // The order of the stages. "Leyendo registros ..." and "Verificando carga..." appear twice,
    // once for the checking pass and once for the real import; the cancellation tests count these
    // texts to know which pass is running, so adding or removing one here affects them.
    QCOMPARE(r.c.estados,
             (QStringList{"Leyendo registros ...", "Verificando carga...", "Verificando formato...",
                          "Verificando índices...", "Verificando tipos...", "Leyendo registros ...",
                          "Verificando carga...", "Proceso de Importacion Finalizado....",
                          "Cerrando..."}));
    QCOMPARE(r.c.paneles, QStringList{"Presione ESC para cancelar el proceso"});
    QVERIFY(r.c.salirHabilitado);
    QVERIFY(sinTransaccion(r.e));
}

// Compares the complete success text, from heading to closing line, with both counts at 57. The
// file path is part of it, so the file is written first to learn its path.
void tst_importacion::resultadoExitoso57() {
    Caso r;
    const QString ruta = escribir(r.e, QStringLiteral("57.txt"), lineas(57));
    QVERIFY(r.c.Importar(ruta));
    QCOMPARE(r.c.Resultados(),
             kEncabezado + QStringLiteral(" - RESULTADO: La importación del archivo ") + ruta +
                 QStringLiteral(" ha sido exitosa.\r\n -                      Se han importado 57 "
                                "de 57 registro(s).\r\n\r\n") +
                 kFin);
}

void tst_importacion::nomenclatura_data() {
    QTest::addColumn<QByteArray>("linea");
    QTest::addColumn<QString>("nomen");
    // Reads as district, parcel number, number and letter of the parcel, subparcel,
    // circumscription, section and four pairs of number and letter. Numbers are padded with zeros
    // (55 gives 055), and an empty letter leaves a blank inside the text.
    QTest::newRow("ejemplo") << linea({}) << "055-012345-0007A-000000-02-B-0000 -0012 -0000 -0034C";
    Parcela p;
    p.parL = QString();
    p.subP = QStringLiteral("12");
    p.secc = QString();
    p.chaL = QStringLiteral("d");
    p.qtaL = QStringLiteral("ñ");
    p.fraN = 9;
    p.fraL = QStringLiteral("F");
    p.mzaL = QString();
    // A numeric subparcel is padded to six digits, 12 giving 000012. The empty section leaves two
    // hyphens together, "02--0000D", and the last empty letter adds no blank at the end. The small
    // d and ñ come out as D and Ñ.
    QTest::newRow("letras vacías y subparcela numérica")
        << linea(p) << QStringLiteral("055-012345-0007 -000012-02--0000D-0012Ñ-0009F-0034");
    Parcela q;
    // A subparcel that is not a number goes in as written, without zeros, so its part can be
    // shorter than six characters.
    q.subP = QStringLiteral("UF1");
    q.pdo = 1;
    q.pda = 1;
    QTest::newRow("subparcela de texto")
        << linea(q) << "001-000001-0007A-UF1-02-B-0000 -0012 -0000 -0034C";
    // Con todas las letras del formato llenas la nomenclatura mide 62 y entra entera.
    Parcela llena;
    llena.pdo = 999;
    llena.pda = 999999;
    llena.parN = 9999;
    llena.parL = QStringLiteral("ABC");
    llena.subP = QStringLiteral("123");
    llena.circ = 99;
    llena.secc = QStringLiteral("XY");
    llena.chaN = 9999;
    llena.chaL = QStringLiteral("DE");
    llena.qtaN = 9999;
    llena.qtaL = QStringLiteral("FGH");
    llena.fraN = 9999;
    llena.fraL = QStringLiteral("IJK");
    llena.mzaN = 9999;
    llena.mzaL = QStringLiteral("LMN");
    QTest::newRow("todas las letras llenas")
        << linea(llena) << "999-999999-9999ABC-000123-99-XY-9999DE-9999FGH-9999IJK-9999LMN";
}

// Imports a file of one line and reads the nomenclature from the stored row, so what is checked
// has passed through the format, the cut and the column of the table.
void tst_importacion::nomenclatura() {
    QFETCH(QByteArray, linea);
    QFETCH(QString, nomen);
    Caso r;
    QVERIFY(r.importar(linea + "\r\n"));
    QCOMPARE(r.e.sesion().conexionLocal.Escalar(QStringLiteral("SELECT par_Nomen FROM Parcelas")),
             QVariant(nomen));
    // Las letras de la parcela y la sección quedan como vienen; las demás, en mayúsculas.
    QCOMPARE(contar(r.e, QStringLiteral("SELECT count(*) FROM Parcelas WHERE par_Estba=0 AND "
                                        "par_Cargado=0 AND par_Calle='' AND par_Fecha IS NULL")),
             1);
}

void tst_importacion::nomenclaturaNegativa() {
    // Format(-5, "0000") da "-0005": el signo va delante de las cifras completas.
    Caso r;
    QList<FilaFormato> formato = formatoEntregado();
    // The limits of the district and of the block number are removed. With them the pass over the
    // types could refuse -3 and -5 before any nomenclature is built.
    formato[1].valorMi = formato[1].valorMa = QVariant();
    formato[14].valorMi = formato[14].valorMa = QVariant();
    usarFormato(r.e, formato);
    Parcela p;
    p.pdo = -3;
    p.mzaN = -5;
    // A negative subparcel still counts as a number: "-7" gives "-000007". Together with the
    // hyphen that separates the parts, the result shows two in a row.
    p.subP = QStringLiteral("-7");
    QVERIFY(r.importar(linea(p) + "\r\n"));
    QCOMPARE(r.e.sesion().conexionLocal.Escalar(QStringLiteral("SELECT par_Nomen FROM Parcelas")),
             QVariant(QStringLiteral("-003-012345-0007A--000007-02-B-0000 -0012 -0000 --0005C")));
}

void tst_importacion::duplicadosSoloSiNoValida() {
    // Un fallo de formato no habla de planillas duplicadas, tampoco tras otra importación.
    Caso r;
    QVERIFY(r.importar(lineas(2)));
    // A second control over the same session, so whatever the first import left in the session is
    // still there when the second one fails.
    ControlPrueba otra(r.e.sesion());
    QVERIFY(!otra.Importar(escribir(r.e, QStringLiteral("corta.txt"), "corta\r\n")));
    QVERIFY(
        otra.Resultados().contains(QStringLiteral("ha fracasado, ningun registro se ha "
                                                  "importado.\r\n")));
    // The blank line before the message closes the result paragraph, so nothing about the file's
    // content may come between that paragraph and the first error.
    QVERIFY(otra.Resultados().contains(QStringLiteral("\r\n\r\nError en línea 1")));
    QVERIFY(!otra.Resultados().contains(QStringLiteral("planillas duplicados")));
}

// ------------------------------------------------------------------ fallos del archivo

void tst_importacion::lineasDuplicadas() {
    // Both lines pass the format and the types, reach the staging table and are refused there.
    // Hence the two staged rows and the valid flag, although the import returns false.
    Caso r;
    const QByteArray l = linea({});
    QVERIFY(!r.importar(l + "\r\n" + l + "\r\n"));
    QVERIFY(r.c.Resultados().contains(kDuplicada + QStringLiteral("\r\n")));
    QVERIFY(
        r.c.Resultados().contains(QStringLiteral("ha fracasado, ningun registro se ha "
                                                 "importado.\r\n\r\n")));
    QCOMPARE(r.c.paneles,
             (QStringList{"Presione ESC para cancelar el proceso", "Cancelando importación...",
                          "Ultima importación cancelada"}));
    QCOMPARE(r.parcelas(), 0);
    QCOMPARE(r.enPaso(), 2);  // la tabla de paso conserva las líneas
    // This flag tells that the lines were read without errors, not that the import succeeded.
    // After errors in the lines or while saving, other tests expect it to be false.
    QVERIFY(r.e.sesion().importacionValida);
    QVERIFY(sinTransaccion(r.e));
}

void tst_importacion::mismaClaveOtraLetra() {
    Caso r;
    // Only the letter of the parcel changes, so the lines are different texts with the same key.
    // That letter is not part of what identifies a parcel, and the second row is refused.
    Parcela otra;
    otra.parL = QStringLiteral("B");
    QVERIFY(!r.importar(linea({}) + "\r\n" + linea(otra) + "\r\n"));
    QVERIFY(r.c.Resultados().contains(kYaImportado + QStringLiteral("\r\n")));
    QVERIFY(!r.c.Resultados().contains(kDuplicada));
    QCOMPARE(r.c.paneles.last(), QStringLiteral("Ultima importación cancelada"));
    QCOMPARE(r.parcelas(), 0);
    QVERIFY(sinTransaccion(r.e));
}

void tst_importacion::archivoVacio() {
    // Sin ninguna línea no hay nada que revisar: se dice eso, sin copia de respaldo.
    Caso r;
    QVERIFY(!r.importar(QByteArray()));
    QVERIFY(!r.c.estados.contains(QStringLiteral("Verificando formato...")));
    QCOMPARE(r.parcelas(), 0);
    QVERIFY(r.c.Resultados().contains(
        QStringLiteral("ha fracasado, ningun registro se ha importado.\r\nEl archivo está vacío: "
                       "no tiene ninguna línea.\r\n\r\n")));
    QVERIFY(r.c.Resultados().endsWith(kFin));
    // No backup may be made when there is nothing to import. A folder that was never created also
    // gives an empty list, so both situations are accepted.
    QCOMPARE(QDir(r.e.carpeta() + QStringLiteral("/respaldos")).entryList(QDir::Files),
             QStringList());
}

// Each row gives the width of the format, the type declared for the district, the damaged line
// that goes in the middle and the message it must cause.
void tst_importacion::erroresDeLinea_data() {
    QTest::addColumn<int>("ancho");  // ancho del formato: el entregado más un campo final
    QTest::addColumn<QString>("tipoPartido");
    QTest::addColumn<QByteArray>("malo");
    QTest::addColumn<QString>("mensaje");  // vacío: la línea se acepta
    const QByteArray base = linea({});
    QTest::newRow("61 caracteres") << 61 << "Numerico(Entero)" << base + "12345"
                                   << "- Longitud de registro Erronea";
    // The limit lies between 60 and 61 characters: a line of 60 is still imported and one of 61 is
    // not, even though the format declares that width.
    QTest::newRow("60 caracteres") << 60 << "Numerico(Entero)" << base + "1234"
                                   << "";
    QByteArray punto = base;
    // Three characters replace three, which keeps the line at 56. A replacement of another size
    // would shift the following fields and cause a different error.
    punto.replace(53, 3, "1.5");  // letra de la manzana
    QTest::newRow("punto en un texto")
        << 56 << "Numerico(Entero)" << punto
        << "- El separador decimal debe ser la coma, o hay algun punto en el archivo de "
           "importación";
    QByteArray punto2 = base;
    // The point is looked for before the number is judged: "12.5" gets the message about the
    // separator, not the one about a field that is not numeric.
    punto2.replace(42, 4, "12.5");  // número de la fracción
    QTest::newRow("12.5 en un número")
        << 56 << "Numerico(Entero)" << punto2
        << "- El separador decimal debe ser la coma, o hay algun punto en el archivo de "
           "importación";
    QByteArray vacio = base;
    vacio.replace(6, 3, "   ");
    // The district is declared as text so that the blanks get past the pass over the types, which
    // would refuse an empty integer. The import pass is then the one that finds it is not a
    // number. The row with 1A uses the same way through.
    QTest::newRow("número vacío") << 56 << "Texto" << vacio
                                  << "- Existe un Campo que no es Numérico";
    QByteArray unoA = base;
    unoA.replace(6, 3, " 1A");
    QTest::newRow("número 1A") << 56 << "Texto" << unoA << "- Existe un Campo que no es Numérico";
}

void tst_importacion::erroresDeLinea() {
    QFETCH(int, ancho);
    QFETCH(QString, tipoPartido);
    QFETCH(QByteArray, malo);
    QFETCH(QString, mensaje);
    Caso r;
    QList<FilaFormato> formato = formatoEntregado();
    formato[1].tipo = tipoPartido;
    // Without limits on the district, its range cannot stop the damaged line before the import
    // pass sees it.
    formato[1].valorMi = formato[1].valorMa = QVariant();
    if (ancho > 56) {
        // A field of order 17 from column 57 to the end covers the extra width. For 61 it has 5
        // characters, for 60 it has 4.
        formato << FilaFormato{
            17, 57, ancho, ancho - 56, QStringLiteral("Texto"), QStringLiteral("Relleno")};
    }
    usarFormato(r.e, formato);
    // The good lines are filled up to the width of the format. At 56 the filler is empty and they
    // stay as they were.
    const QByteArray relleno(ancho - 56, 'x');
    Parcela p2;
    p2.pda = 2;
    Parcela p3;
    p3.pda = 3;
    // La línea mala va en el medio: las demás se siguen examinando.
    const QByteArray contenido =
        linea(p2) + relleno + "\r\n" + malo + "\r\n" + linea(p3) + relleno + "\r\n";
    // The three lines have different parcel numbers, so an error here cannot come from a repeated
    // key.
    const bool ok = r.importar(contenido);
    if (mensaje.isEmpty()) {
        QVERIFY(ok);
        QCOMPARE(r.parcelas(), 3);
        QCOMPARE(r.incon(), QString());
        return;
    }
    QVERIFY(!ok);
    // Con un formato de 61 caracteres todas las líneas son largas; si no, sólo la segunda.
    QString esperado;
    for (int n = 1; n <= 3; ++n) {
        if (ancho > 60 || n == 2) {
            esperado +=
                QStringLiteral("Error en reg. %1 ").arg(n) + mensaje + QStringLiteral("\r\n");
        }
    }
    QCOMPARE(r.incon(), esperado);
    QVERIFY(r.c.Resultados().contains(esperado));
    QCOMPARE(r.parcelas(), 0);
    // Errors in the lines clear the staging table, in contrast with duplicated lines, which stay
    // there.
    QCOMPARE(r.enPaso(), 0);
    QVERIFY(!r.e.sesion().importacionValida);
    QVERIFY(r.c.estados.contains(QStringLiteral("Hubo Error en la Importación ....")));
    // Los errores de cada línea dicen qué tiene el archivo: no hay planillas duplicadas.
    QVERIFY(!r.c.Resultados().contains(QStringLiteral("planillas duplicados")));
    QVERIFY(sinTransaccion(r.e));
}

void tst_importacion::falloAlGuardar() {
    // Una letra de parcela de 5 caracteres no cabe en su columna (4): falla al guardar.
    Caso r;
    QList<FilaFormato> formato = formatoEntregado();
    // Columns 20 to 24 now belong to the letter, and the next field is reduced to column 23,
    // inside the same stretch. With "ABCDE" written there, the letter is "ABCDE" and the subparcel
    // is "D".
    formato[4] = FilaFormato{5, 20, 24, 5, QStringLiteral("Texto"), QStringLiteral("Larga")};
    formato[5] = FilaFormato{6, 23, 23, 1, QStringLiteral("Texto"), QStringLiteral("Sub")};
    usarFormato(r.e, formato);
    // Splitting at LF leaves an empty piece after the last line break, removed below; if it
    // stayed, the file would get one more line made of just five letters.
    QList<QByteArray> filas = lineas(150).split('\n');
    filas.removeLast();
    QByteArray contenido;
    for (QByteArray f : filas) {
        // Offset 19 is column 20. Five characters take the place of five, so the rest of the line
        // does not move.
        contenido += f.replace(19, 5, "ABCDE") + "\n";
    }
    QVERIFY(!r.importar(contenido));
    // Only the first line is reported although all 150 have the same defect: the saving stops at
    // the first failure. The list of inconsistencies keeps its general wording, while the result
    // gives the real reason.
    QCOMPARE(r.incon(), QStringLiteral("Error en reg. 1 - No se puede repetir la planilla para el "
                                       "Trimestre\r\n"));
    // No es una planilla repetida: el resultado dice qué falló al guardar.
    QVERIFY2(r.c.Resultados().contains(QStringLiteral("importado.\r\nLa línea 1 no se pudo "
                                                      "guardar: ")),
             qPrintable(r.c.Resultados()));
    QVERIFY(!r.c.Resultados().contains(QStringLiteral("planillas duplicados")));
    QCOMPARE(r.parcelas(), 0);
    QCOMPARE(r.enPaso(), 0);
    QVERIFY(!r.e.sesion().importacionValida);
    QVERIFY(sinTransaccion(r.e));
}

// The first import fails with a line of 56 + 5 = 61 characters and leaves its error noted. The
// second one, with the delivered format, must erase that note and not add to it.
void tst_importacion::inconsistenciasSeReemplazan() {
    Caso r;
    QList<FilaFormato> formato = formatoEntregado();
    formato << FilaFormato{17, 57, 61, 5, QStringLiteral("Texto"), QStringLiteral("Relleno")};
    usarFormato(r.e, formato);
    QVERIFY(!r.importar(linea({}) + "xxxxx\r\n"));
    QVERIFY(r.incon().contains(QStringLiteral("Longitud de registro Erronea")));
    usarFormato(r.e, formatoEntregado());
    QVERIFY(r.importar(lineas(3)));
    QCOMPARE(r.incon(), QString());
}

// ------------------------------------------------------------------ cancelación

void tst_importacion::cancelarDuranteLectura() {
    // ESC en la línea 150 de la pasada de importación: el primer bloque de 100 ya se confirmó,
    // el bloque abierto se deshace y no se agrega ninguna parcela.
    Caso r;
    int lineasImportacion = 0;
    r.c.alCorrerEventos = [&](ControlPrueba& c) {
        // The order of the two conditions matters: lines are counted only once the reading text
        // has appeared for the second time, so the events of the checking pass do not move the
        // counter. ESC then comes at 150, with 100 lines confirmed and the second block open.
        if (c.estados.count(QStringLiteral("Leyendo registros ...")) == 2 &&
            ++lineasImportacion == 150) {
            c.teclaEscape();
        }
    };
    QVERIFY(!r.importar(lineas(250)));
    QCOMPARE(r.parcelas(), 0);
    // En el archivo quedan los bloques ya confirmados; en el servidor la copia es una sola.
    QCOMPARE(r.enPaso(), Entorno::EnServidor() ? 0 : 100);
    QCOMPARE(r.e.cajas.textos(), QStringList{"Proceso cancelado"});
    QCOMPARE(r.e.cajas.mostradas[0].titulo, QStringLiteral("Aviso"));
    QVERIFY(r.c.Resultados().startsWith(kEncabezado + QStringLiteral(" - RESULTADO: La "
                                                                     "importación del archivo ")));
    QVERIFY(r.c.Resultados().contains(QStringLiteral("ha sido cancelada por el usuario.")));
    QCOMPARE(r.c.paneles.last(), QStringLiteral("Ultima importación cancelada"));
    QVERIFY(sinTransaccion(r.e));
}

void tst_importacion::cancelarDuranteInsercion() {
    Caso r;
    qint64 insertadas = -1;
    r.c.alCorrerEventos = [&](ControlPrueba& c) {
        // Los eventos que siguen a la inserción: estado "Verificando carga..." por segunda vez.
        if (c.estados.count(QStringLiteral("Verificando carga...")) == 2 && !c.cancelar) {
            // Counted before pressing ESC, when the rows are already in the table. The check on
            // cancelar keeps later events from coming back here, which would overwrite the number
            // with the count after the undo.
            insertadas = r.parcelas();
            c.teclaEscape();
        }
    };
    QVERIFY(!r.importar(lineas(30)));
    QCOMPARE(insertadas, 30);  // ya estaban agregadas y el paso de deshacer las quitó
    QCOMPARE(r.parcelas(), 0);
    QCOMPARE(r.e.cajas.textos(), QStringList{"Proceso cancelado"});
    QVERIFY(r.c.Resultados().contains(QStringLiteral("ha sido cancelada por el usuario.")));
    QVERIFY(sinTransaccion(r.e));
}

void tst_importacion::cancelarEnTipos() {
    // La pasada de tipos no mira el pedido; la de importación para antes de leer una línea.
    Caso r;
    r.c.alCorrerEventos = [&](ControlPrueba& c) {
        // The check on cancelar makes this a single press. last() needs a list with something in
        // it, so the control has to announce a status before it lets events run.
        if (c.estados.last() == QStringLiteral("Verificando tipos...") && !c.cancelar) {
            c.teclaEscape();
        }
    };
    QVERIFY(!r.importar(lineas(5)));
    QCOMPARE(r.parcelas(), 0);
    // The notice appears twice in the result, not once. The boxes are not looked at here.
    QCOMPARE(r.c.Resultados().count(QStringLiteral("ha sido cancelada por el usuario.")), 2);
    QVERIFY(r.c.estados.contains(QStringLiteral("Leyendo registros ...")));
    QVERIFY(sinTransaccion(r.e));
}

// ------------------------------------------------------------------ pasada de formato

void tst_importacion::pasadaFormato_data() {
    QTest::addColumn<QByteArray>("contenido");
    QTest::addColumn<QString>("motivo");  // lo que el resultado dice del archivo
    QTest::addColumn<QStringList>("mensajes");
    const QByteArray l = linea({});
    const QString largo =
        QStringLiteral("Las líneas del archivo no tienen el largo del formato de parcelas.");
    const QString binario =
        QStringLiteral("El archivo no es de texto: tiene caracteres de control (como NUL).");
    const QString exceden =
        QStringLiteral("Error en línea 1: los campos delimitados exceden el largo de la línea.");
    const QString larga = QStringLiteral(
        "Advertencia en línea 1: el largo de la línea supera el esperado. Se tomará en cuenta "
        "únicamente la información contenida dentro de los 56 caracteres iniciales.");
    const QString control = QStringLiteral(
        "Error en línea 1: la línea contiene caracteres de control; el archivo no es de texto.");
    // The equal lines are not reported as duplicates, because the file fails in the format pass,
    // before lines are compared with each other. The empty line gives two messages, as it has no
    // data and is also too short.
    QTest::newRow("línea vacía")
        << l + "\r\n" + l + "\r\n" + l + "\r\n" + l + "\r\n\r\n" + l + "\r\n"
        << largo
        << QStringList{"Error en línea 5: la línea no contiene datos.",
                       "Error en línea 5: los campos delimitados exceden el largo de la línea."};
    // Two characters too many cause both the warning and the error. In spite of the word
    // "Advertencia", the file is not imported.
    QTest::newRow("línea larga") << l + "XY\r\n" << largo << QStringList{larga, exceden};
    QTest::newRow("línea corta") << l.left(50) + "\r\n" << largo << QStringList{exceden};
    QByteArray nulo = l;
    // The byte is replaced and not inserted, so the length stays at 56 and the control character
    // is the one thing wrong.
    nulo[20] = '\0';
    QTest::newRow("byte NUL") << nulo + "\r\n" << binario << QStringList{control};
    // 4096 zeros without a line break form a single line. The three messages have a fixed order:
    // length, fields, control characters.
    QTest::newRow("sólo NUL") << QByteArray(4096, '\0') << binario
                              << QStringList{larga, exceden, control};
    QByteArray basura;
    // The sequence is the same on each run. Its first value is 13, a CR, and at i = 61 it reaches
    // 0, so the file holds both a lone CR and a NUL; the expected message is the one about control
    // characters, not the one about CR.
    for (int i = 0; i < 200; ++i) {
        basura += char((i * 7919 + 13) % 256);
    }
    QTest::newRow("binario") << basura.replace('\n', 'x') << binario
                             << QStringList{larga, exceden, control};
    // The three bytes of the mark are shorter than the format, so the message about the fields
    // comes before the one that explains the encoding.
    QTest::newRow("sólo la marca de UTF-8")
        << QByteArray("\xEF\xBB\xBF")
        << QStringLiteral("El archivo está codificado en UTF-8; se espera ISO-8859-1.")
        << QStringList{exceden,
                       "Error en línea 1: el archivo parece estar codificado en UTF-8; se "
                       "espera ISO-8859-1"};
    // With no LF in the file, both records are taken as one line, too long for the format. That
    // explains the first two messages; the third one names the cause.
    QTest::newRow("líneas terminadas en CR")
        << l + "\r" + l + "\r"
        << QStringLiteral(
               "Las líneas del archivo terminan sólo con CR (retorno de carro); se "
               "esperan CR LF.")
        << QStringList{larga, exceden,
                       "Error en línea 1: la línea tiene retornos de carro (CR) sin salto de línea "
                       "(LF); las líneas deben terminar con CR LF."};
}

// Compares the whole result text, so an extra message, a missing one or a change of order fails as
// well.
void tst_importacion::pasadaFormato() {
    QFETCH(QByteArray, contenido);
    QFETCH(QString, motivo);
    QFETCH(QStringList, mensajes);
    Caso r;
    const QString ruta = escribir(r.e, QStringLiteral("f.txt"), contenido);
    QVERIFY(!r.c.Importar(ruta));
    // Encabezado fechado y resultado primero (con lo que tiene el archivo: nunca planillas
    // duplicadas), después los mensajes y al final FIN.
    QCOMPARE(r.c.Resultados(),
             kEncabezado + QStringLiteral(" - RESULTADO: La importación del archivo ") + ruta +
                 QStringLiteral(" ha fracasado, ningun registro se ha importado.\r\n") + motivo +
                 QStringLiteral("\r\n\r\n") + mensajes.join(QStringLiteral("\r\n")) +
                 QStringLiteral("\r\n") + kFin);
    // The run goes on to the check of the indexes and stops there; the pass over the types must
    // not begin with a file whose format is wrong.
    QCOMPARE(r.c.estados.last(), QStringLiteral("Verificando índices..."));
    QCOMPARE(r.parcelas(), 0);
    QVERIFY(sinTransaccion(r.e));
}

// ------------------------------------------------------------------ pasada de tipos

void tst_importacion::pasadaTipos_data() {
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<int>("longitud");
    QTest::addColumn<QVariant>("minimo");
    QTest::addColumn<QVariant>("maximo");
    QTest::addColumn<int>("indice");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("mensaje");  // vacío: pasa

    const QVariant nada;
    // Common beginning of the messages of this pass. It says "linea" without an accent, while the
    // format pass writes "línea"; pasadaTipos relies on that difference to tell them apart.
    const QString p = QStringLiteral("Error en linea 1:  Tipo de registro '', ");
    // Adds a row with usual values for what is left out: no limits, no index list, and a declared
    // length equal to that of the value. The cast to int is needed because the type put in a row
    // must be the one its column declares.
    auto fila = [&](const char* nombre, const QString& tipo, const QString& valor,
                    const QString& mensaje, QVariant mi = {}, QVariant ma = {}, int indice = 0,
                    int longitud = -1) {
        QTest::newRow(nombre) << tipo << (longitud < 0 ? int(valor.size()) : longitud) << mi << ma
                              << indice << valor << mensaje;
    };
    const QString cuit = QStringLiteral("CUIT");
    const QString mCuit = p + QStringLiteral(
                                  "los datos del concepto 'Campo' deben ser CUIT "
                                  "('99-99999999-9' ó '99 99999999 9' ó "
                                  "'99999999999')");
    fila("CUIT guiones", cuit, "99-99999999-9", {});
    fila("CUIT blancos", cuit, "99 99999999 9", {});
    fila("CUIT junto", cuit, "99999999999", {});
    fila("CUIT diez cifras", cuit, "9999999999", mCuit);
    const QString b = QStringLiteral("Booleano");
    const QString mBool =
        p + QStringLiteral("los datos del concepto 'Campo' deben ser booleano ('0' ó '1')");
    fila("Booleano si", b, "si", {});
    fila("Booleano Verdadero", b, "Verdadero", {});
    fila("Booleano 0", b, "0", {});
    fila("Booleano X", b, "X", mBool);
    const QString e = QStringLiteral("Numerico(Entero)");
    // An integer here has 16 bits: 40000 is above 32767 and fails, and -32768 is the lowest that
    // passes. The "(1..5)" in the message are the columns of the field, not a range of values.
    fila("Entero 40000", e, "40000",
         p + QStringLiteral("los datos del concepto 'Campo' debe ser de tipo Numerico(Entero) y "
                            "no coincide con (1..5)."));
    fila("Entero -32768", e, "-32768", {});
    fila("Entero vacío", e, "   ",
         p + QStringLiteral("los datos del concepto 'Campo' debe ser de tipo Numerico(Entero) y "
                            "no coincide con (1..3)."));
    const QString l = QStringLiteral("Numerico(Entero Largo)");
    fila("Largo 12,7", l, "12,7", {});
    // The long integer has 32 bits, so it ends at 2147483647 and this value does not fit. "12,7"
    // does pass: decimals are not refused here.
    fila("Largo 3000000000", l, "3000000000",
         p + QStringLiteral("los datos del concepto 'Campo' debe ser de tipo Numerico(Entero "
                            "Largo) y no coincide con (1..10)."));
    const QString d = QStringLiteral("Numerico(Doble)");
    fila("Doble 12.5", d, "12.5", {});
    // Too large a value has its own message, apart from the one for a text that is not a number.
    fila("Doble enorme", d, "99999999999999",
         p + QStringLiteral("los datos del concepto 'Campo' superan el valor máximo permitido."));
    fila("Doble letras", d, "1x",
         p + QStringLiteral("los datos del concepto 'Campo' debe ser de tipo Numerico(Doble) y no "
                            "coincide con (1..2)."));
    const QString t = QStringLiteral("Texto");
    fila("Texto completo", t, "abc", {});
    // The format declares 4 characters while its columns hold 3. The message gives both figures.
    fila("Texto corto", t, "abc",
         p + QStringLiteral("los datos del concepto 'Campo' deben tener una longitud de 4 "
                            "caracteres, y no coincide con (1..3)."),
         {}, {}, 0, 4);
    const QString n = QStringLiteral("Número");
    fila("Número bien", n, "1234", {});
    fila("Número letras", n, "12a4",
         p + QStringLiteral("los datos del concepto 'Campo' debe ser un número de longitud 4 y "
                            "no coincide con (1..4)."));
    const QString f = QStringLiteral("Fecha");
    fila("Fecha bien", f, "31/12/2000", {});
    fila("Fecha guiones", f, "31-12-00", {});
    fila("Fecha mala", f, "31/02/2000",
         p + QStringLiteral("los datos del concepto 'Campo' deben ser fecha ('dd/mm/aaaa' ó "
                            "'dd/mm/aa' ó 'dd-mm-aaaa' ó 'dd-mm-aa')"));
    // The limits are applied to a text field too, and both ends are allowed: 99 passes with a
    // range of 1 to 99.
    fila("rango 0 de 1..99", t, "0",
         p + QStringLiteral("el concepto 'Campo' vale 0, y debe estar en el rango (1..99)"), 1, 99);
    fila("rango 99 pasa", t, "99", {}, 1, 99);
    fila("sólo mínimo", t, "0",
         p + QStringLiteral("el concepto 'Campo' vale 0, y debe ser mayor que 1"), 1, nada);
    // The value is shown as it came, with its leading blank, hence the two blanks after "vale".
    // The limit 99.5 is written with a decimal comma.
    fila("sólo máximo", t, " 120",
         p + QStringLiteral("el concepto 'Campo' vale  120, y debe ser menor que 99,5"), nada,
         99.5);
    const QString lista = QStringLiteral(
        " - (1 = 'Urbano')\r\n - (2 = 'Rural')\r\n - (AB = "
        "'Especial')\r\n");
    // The message ends with the entire list, one option per line. Numeric codes and text codes
    // such as AB live in the same list.
    fila("índice fuera de la lista", t, "3",
         p +
             QStringLiteral("los datos del concepto 'Campo' debe ser uno de los siguientes "
                            "indices: \r\n") +
             lista + QStringLiteral("\r\n"),
         {}, {}, 7);
    // Codes are compared as numbers when they are numbers, so "01" finds the option 1.
    fila("índice 01 es 1", t, "01", {}, {}, {}, 7);
    fila("índice de texto", t, "AB", {}, {}, {}, 7);
    // No option is stored under index 8. Any value is then refused and the message ends with an
    // empty list.
    fila("lista sin filas", t, "1",
         p + QStringLiteral("los datos del concepto 'Campo' debe ser uno de los siguientes "
                            "indices: \r\n\r\n"),
         {}, {}, 8);
}

// Builds a format of one field as wide as the value and imports a file of one line. What tells a
// good value from a bad one is not the return, false in both cases, but how far the run got.
void tst_importacion::pasadaTipos() {
    QFETCH(QString, tipo);
    QFETCH(int, longitud);
    QFETCH(QVariant, minimo);
    QFETCH(QVariant, maximo);
    QFETCH(int, indice);
    QFETCH(QString, valor);
    QFETCH(QString, mensaje);
    Caso r;
    // Un solo campo que ocupa toda la línea; el nombre lleva blancos que se quitan.
    usarFormato(r.e, {FilaFormato{1, 1, int(valor.size()), longitud, QStringLiteral(" ") + tipo,
                                  QStringLiteral(" Campo "), indice ? QVariant(indice) : QVariant(),
                                  minimo, maximo}});
    // The options go under index 7; the rows that use 8 count on it having none.
    agregarIndice(r.e, 7, 1, QStringLiteral("Urbano"));
    agregarIndice(r.e, 7, 2, QStringLiteral("Rural"));
    agregarIndice(r.e, 7, QStringLiteral("AB"), QStringLiteral("Especial"));
    const QString ruta = escribir(r.e, QStringLiteral("t.txt"), valor.toLatin1() + "\r\n");
    QVERIFY(!r.c.Importar(ruta));  // con un solo campo nunca se llega a importar
    const QString res = r.c.Resultados();
    if (mensaje.isEmpty()) {
        QVERIFY2(!res.contains(QStringLiteral("Error en linea")), qPrintable(res));
        // This status belongs to the import pass. Seeing it proves that the value got through the
        // check of types and that it was the later pass that failed.
        QVERIFY(r.c.estados.contains(QStringLiteral("Hubo Error en la Importación ....")));
    } else {
        QVERIFY2(res.contains(QStringLiteral("\r\n\r\n") + mensaje + QStringLiteral("\r\n") + kFin),
                 qPrintable(res));
        // A wrong type ends the run before the import pass, so the status that pass leaves on
        // failure must not appear.
        QVERIFY(!r.c.estados.contains(QStringLiteral("Hubo Error en la Importación ....")));
    }
    QCOMPARE(r.parcelas(), 0);
}

// A type the importer does not know raises a box for each line, two here, without a title. It is
// not written to the result as an error in the data.
void tst_importacion::tipoDesconocido() {
    Caso r;
    usarFormato(r.e, {FilaFormato{1, 1, 3, 3, QStringLiteral("Moneda"), QStringLiteral("Campo")}});
    QVERIFY(!r.importar("abc\r\ndef\r\n"));
    QCOMPARE(r.e.cajas.textos(),
             (QStringList(2, QStringLiteral("SE DEBE ACTUALIZAR EL CODIGO FUENTE PARA QUE "
                                            "ACEPTE EL TIPO DE DATOS Moneda"))));
    QCOMPARE(r.e.cajas.mostradas[0].titulo, QString());
    QVERIFY(!r.c.Resultados().contains(QStringLiteral("Error en linea")));
}

void tst_importacion::posicionesImposibles() {
    Caso r;
    // Column 0 does not exist, but 0 to 3 still adds up to the declared length of 4, so the length
    // does not give the problem away. The error thrown by the cut must end up in the result, with
    // the exit enabled again.
    usarFormato(r.e, {FilaFormato{1, 0, 3, 4, QStringLiteral("Texto"), QStringLiteral("Campo")}});
    QVERIFY(!r.importar("abcd\r\n"));
    QVERIFY(r.c.Resultados().contains(QStringLiteral(
        "Error verificando datos: Llamada a procedimiento o argumento no válidos.\r\n")));
    QVERIFY(r.c.Resultados().endsWith(kFin));
    QVERIFY(r.c.salirHabilitado);
}

// ------------------------------------------------------------------ archivos que no sirven

void tst_importacion::archivosMalos_data() {
    // The message may appear in a box or in the result; the reason must stand in the result, right
    // after the sentence about the failure.
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("mensaje");
    QTest::addColumn<QString>("motivo");  // el comienzo de lo que el resultado dice del archivo
    QTest::newRow("no existe") << "no existe"
                               << "No se encontró el archivo"
                               << "No se encontró el archivo";
    QTest::newRow("carpeta") << "carpeta"
                             << "es una carpeta"
                             << "Error de acceso a la ruta o al archivo";
    // /dev/zero has no end. The path has to be refused for what it is, since reading it to the end
    // would not finish.
    QTest::newRow("dispositivo") << "dispositivo"
                                 << "'/dev/zero' es un dispositivo."
                                 << "Error de acceso a la ruta o al archivo";
    QTest::newRow("tubería") << "tubería"
                             << "es una tubería (FIFO)."
                             << "Error de acceso a la ruta o al archivo";
    QTest::newRow("basura binaria") << "basura"
                                    << "los campos delimitados exceden"
                                    << "El archivo no es de texto";
    // Un archivo grande sin datos (todo NUL) es una sola línea que se mide sin guardarla.
    QTest::newRow("disperso de 64 MB") << "disperso"
                                       << "la línea contiene caracteres de control"
                                       << "El archivo no es de texto";
    QTest::newRow("sin permiso") << "permiso"
                                 << "Permiso denegado"
                                 << "Permiso denegado";
}

void tst_importacion::archivosMalos() {
    QFETCH(QString, caso);
    QFETCH(QString, mensaje);
    QFETCH(QString, motivo);
    Caso r;
    // Path of a file that nobody creates. The case "no existe" uses it as it is and the others
    // replace it.
    QString ruta = r.e.anfitrion() + QStringLiteral("/nada.txt");
    if (caso == QLatin1String("carpeta")) {
        QDir(r.e.anfitrion()).mkdir(QStringLiteral("dir"));
        ruta = r.e.anfitrion() + QStringLiteral("/dir");
    } else if (caso == QLatin1String("dispositivo")) {
        ruta = QStringLiteral("/dev/zero");
    } else if (caso == QStringLiteral("tubería")) {
        ruta = r.e.anfitrion() + QStringLiteral("/tubo");
        // Nobody writes to this pipe. An ordinary open for reading would wait for a writer and the
        // test would hang, so the importer has to recognise the pipe first.
        QCOMPARE(::mkfifo(QFile::encodeName(ruta).constData(), 0600), 0);
    } else if (caso == QLatin1String("disperso")) {
        ruta = r.e.anfitrion() + QStringLiteral("/disperso.txt");
        QFile f(ruta);
        // The file grows to 67108864 bytes without writing data, and the added part reads as
        // zeros. It closes at the end of this branch, before the import opens it.
        QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(qint64(64) << 20));
    } else if (caso == QLatin1String("basura")) {
        QByteArray b;
        for (int i = 0; i < 5000; ++i) {
            // Same sequence as in pasadaFormato_data, but 5000 bytes long. Here the LF does appear
            // (the first at i = 211), so the garbage is split into several lines.
            b += char((i * 7919 + 13) % 256);
        }
        ruta = escribir(r.e, QStringLiteral("b.bin"), b);
    } else if (caso == QLatin1String("permiso")) {
        ruta = escribir(r.e, QStringLiteral("p.txt"), lineas(3));
        QFile::setPermissions(ruta, QFileDevice::Permissions());
        QFile prueba(ruta);
        // Removing the permissions does not stop root. If the file still opens, the case proves
        // nothing and is skipped.
        if (prueba.open(QIODevice::ReadOnly)) {
            QSKIP("El proceso puede leer cualquier archivo (root).");
        }
    }
    QVERIFY(!r.c.Importar(ruta));
    // Boxes and result are joined because the detail is shown in one place or the other depending
    // on the kind of failure.
    const QString todo = r.e.cajas.textos().join(QLatin1Char('\n')) + r.c.Resultados();
    QVERIFY2(todo.contains(mensaje), qPrintable(todo));
    QVERIFY2(r.c.Resultados().contains(
                 QStringLiteral(" ha fracasado, ningun registro se ha importado.\r\n") + motivo),
             qPrintable(r.c.Resultados()));
    QVERIFY(!r.c.Resultados().contains(QStringLiteral("planillas duplicados")));
    QVERIFY(r.c.Resultados().endsWith(kFin));
    QCOMPARE(r.parcelas(), 0);
    QVERIFY(sinTransaccion(r.e));
}

void tst_importacion::lineaEnorme() {
    // Una sola línea de 8 MB: se mide sin guardarla entera.
    Caso r;
    // 8388608 equal bytes without a line end. They are printable, so the complaints are about
    // length and not about control characters.
    QByteArray grande(8 << 20, 'x');
    QVERIFY(!r.importar(grande));
    QVERIFY(r.c.Resultados().contains(QStringLiteral("Advertencia en línea 1: ")));
    QVERIFY(r.c.Resultados().contains(
        QStringLiteral("Error en línea 1: los campos delimitados exceden el largo de la línea.")));
    QCOMPARE(r.parcelas(), 0);
}

// ------------------------------------------------------------------ grilla

void tst_importacion::grillaFormato() {
    // No file is imported here: the rows of the format grid are read directly from the system
    // connection, which exists only if the environment has started.
    Entorno e;
    QVERIFY(e.arrancar());
    const QList<QStringList> entregado = cargarFormato(e.sesion().conexionSistema);
    QCOMPARE(entregado.size(), 16);
    QCOMPARE(entregado[0], (QStringList{"Parcela", "Nomenclatura", "Planilla",
                                        "Numerico(Entero Largo)", "1", "6"}));
    // Text types show their declared length in parentheses. In the row checked above, the long
    // integer appears without one.
    QCOMPARE(entregado[4][3], QStringLiteral("Texto (3)"));
    // The rows are given with order 2 first and come back sorted by order, so the field called N
    // becomes the first row of the grid.
    usarFormato(e, {FilaFormato{2, 0, 4, 4, QStringLiteral("Booleano"), QStringLiteral("B")},
                    FilaFormato{1, 1, 0, 7, QStringLiteral("Número"), QStringLiteral("N")}});
    const QList<QStringList> propio = cargarFormato(e.sesion().conexionSistema);
    QCOMPARE(propio.size(), 2);
    QCOMPARE(propio[0][3], QStringLiteral("Número (7)"));
    // A position of 0 is shown as an empty cell, both for the end column here and for the start
    // column of the other row.
    QCOMPARE(propio[0][5], QString());
    QCOMPARE(propio[1][3], QStringLiteral("Booleano"));
    QCOMPARE(propio[1][4], QString());
    usarFormato(e, {});
    QVERIFY(cargarFormato(e.sesion().conexionSistema).isEmpty());
}

// Starts the tests without a graphical interface, so the message boxes have to be the recorded
// ones of the fixture. The .moc included after it is needed because the class with Q_OBJECT is
// declared in a .cpp.
QTEST_GUILESS_MAIN(tst_importacion)
#include "tst_importacion.moc"
