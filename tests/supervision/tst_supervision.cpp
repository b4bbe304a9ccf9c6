/*
 * Checks, with Qt Test, the supervision functions: writing parcels and statistics as CSV, drawing
 * and recording verification samples, adding up daily work, projecting an end date and warning
 * before generation. Tests that need a database build a Caso, which starts an environment with two
 * lots and a hand-driven clock, and then load, save or verify parcels through the session. Pure
 * functions are called directly with values from a table filled by the matching _data slot. Many
 * tests set the session operator or advance the clock between steps, so the order of statements
 * decides to whom and to which day the work is credited.
 */
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QtTest>

#include "data/general.h"
#include "history/Historial.h"
#include "parcel/CapturaParcela.h"
#include "supervision/ExportaCsv.h"
#include "supervision/SegundaCarga.h"
#include "supervision/Trabajo.h"
#include "support/Entorno.h"

using namespace supervision;

namespace {

// Lote 1 elegido; las parcelas se agregan con sus columnas.
struct Caso {
    // The session is handed the address of e.reloj, so a Caso has to stay where it was built for
    // as long as the session is used.
    Entorno e;

    // A failed start ends the process with qFatal, because a QVERIFY here would just return from
    // the constructor and let the test go on without an environment. The condition is built from
    // the session, so numeroActual is assigned before ArmarCondicion is called.
    Caso() {
        if (!e.arrancar()) {
            qFatal("No arrancó el entorno de prueba");
        }
        e.agregarLote(1);
        e.agregarLote(2);
        s().numeroActual = 1;
        s().condicionActual = ArmarCondicion(s());
        // With the test's own clock in the session, a test can move time with avanzar() instead of
        // waiting, and the dates it expects do not depend on the day it runs.
        s().reloj = &e.reloj;
    }
    Sesion& s() { return e.sesion(); }
    CBaseDatos& local() { return e.sesion().conexionLocal; }
    // Inserts one row made of six base columns plus those in columnas, and returns the highest
    // rowid, which is taken to be the row just added. The extra names are appended without looking
    // for repeats, so columnas should not name a base column again.
    qint64 agregar(qint32 planilla, qint32 partida, const QVariantMap& columnas = {},
                   qint32 lote = 1) {
        QStringList nombres{QStringLiteral("cuit"),         QStringLiteral("numero"),
                            QStringLiteral("par_Planilla"), QStringLiteral("par_Pdo"),
                            QStringLiteral("par_Pda"),      QStringLiteral("par_ParN")};
        // The order must follow nombres one to one. These values come back in the export: sheet 1
        // and parcel 100 give the line start "1;55;100;1;" that exportarLote looks for.
        QVariantList valores{s().cuitActual.toLongLong(), lote, planilla, 55, partida, 1};
        for (auto it = columnas.cbegin(); it != columnas.cend(); ++it) {
            nombres << it.key();
            valores << it.value();
        }
        // The placeholders come from the number of values: two extra columns make eight names and
        // eight question marks. Values are bound rather than pasted into the SQL, so text with
        // quotes or semicolons needs no escaping here.
        local().Ejecutar(
            QStringLiteral("INSERT INTO Parcelas (%1) VALUES (%2)")
                .arg(nombres.join(QLatin1Char(',')),
                     QStringList(valores.size(), QStringLiteral("?")).join(QLatin1Char(','))),
            valores);
        return local().Escalar(QStringLiteral("SELECT max(rowid) FROM Parcelas")).toLongLong();
    }
    // Una parcela cargada por el operador dado, con su domicilio guardado como en la carga; la
    // sesión vuelve a ser de quien era (quien verifica no es quien cargó).
    qint64 cargada(qint32 partida, const QString& operador) {
        // The row is inserted bare and then saved through GuardarParcela, so that the load is
        // credited to an operator. Inserting finished columns with agregar() would leave out that
        // step, on which the sampling and statistics tests rely.
        const qint64 id = agregar(1, partida);
        const QString antes = s().operador;
        // The guard puts the operator back even if GuardarParcela throws. It captures antes by
        // reference, so antes has to be declared first: locals are destroyed in reverse order and
        // the guard must run while antes still exists.
        const auto volver = qScopeGuard([&] { s().operador = antes; });
        s().operador = operador;
        captura::Domicilio d;
        d.calle = QStringLiteral("SAN MARTÍN");
        d.numero = QStringLiteral("120");
        d.edificado = true;
        d.codigoPostal = 4620;
        d.codigoLocalidad = 83;
        d.localidad = QStringLiteral("VILLA NORTE");
        captura::GuardarParcela(s(), id, captura::LeerParcela(s(), id), d);
        return id;
    }
    // The file is opened without text mode, so the byte order mark and the \r\n line ends reach
    // the comparisons as they are on disk.
    QByteArray leer(const QString& ruta) {
        QFile f(ruta);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
};

// Un operador en el día n desde el 4/5/2026; horas de trabajo enteras.
FilaEstadistica fila(const char* operador, int dia, qint64 cargadas, qint64 noUbicadas,
                     int horas = 0, qint64 verificados = 0, qint64 errores = 0) {
    FilaEstadistica f;
    f.operador = QString::fromUtf8(operador);
    // Day 0 is 4 May 2026 itself, so a row made with dia = 2 falls on 6 May.
    f.dia = QDate(2026, 5, 4).addDays(dia);
    f.s.cargadas = cargadas;
    f.s.noUbicadas = noUbicadas;
    // Hours become milliseconds, 2 giving 7,200,000. The qint64 factor makes the product 64 bits
    // wide; in plain int it would overflow from 597 hours on.
    f.s.msTrabajo = horas * qint64(3600000);
    f.s.camposVerificados = verificados;
    f.s.erroresOperador = errores;
    return f;
}

}  // namespace

// Lets this list type travel as a column of test data through addColumn and QFETCH. The macro
// specializes a Qt template, so it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(QList<FilaEstadistica>)

class PruebaSupervision : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Qt Test runs the private slots in declaration order. A slot ending in _data is not run as a
    // test: it fills the table for the slot of the same name without the suffix, which then runs
    // once per row. Both names must therefore change together.
    void campoCsv_data();
    void campoCsv();
    void campoFueraDeLatin1();
    void exportarLote();
    void exportarFallidoDejaElArchivo();
    void exportarADestinoMalo_data();
    void exportarADestinoMalo();
    void extensionCsv_data();
    void extensionCsv();
    void elegirArchivoCsv_data();
    void elegirArchivoCsv();
    void reglaVerificacion_data();
    void reglaVerificacion();
    void muestraReproducible();
    void verificarReemplazaYCuenta();
    void verificacionRechazaParcelaCambiada();
    void diaRegistrado();
    void correccionYNoUbicada();
    void estadisticasCsv();
    void proyeccion();
    void totalesPorOperador_data();
    void totalesPorOperador();
    void cargaPorDia_data();
    void cargaPorDia();
    void escalaDelGrafico_data();
    void escalaDelGrafico();
    void avisoAntesDeGenerar_data();
    void avisoAntesDeGenerar();
};

// Fixes the quoting rule with the expected bytes in both encodings. Text goes out bare unless it
// holds a semicolon, a comma, a quote, a line break or a trailing blank; then it is wrapped in
// quotes and inner quotes are doubled.
void PruebaSupervision::campoCsv_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QByteArray>("utf8");
    QTest::addColumn<QByteArray>("latin1");
    QTest::newRow("simple") << QStringLiteral("SAN MARTIN") << QByteArray("SAN MARTIN")
                            << QByteArray("SAN MARTIN");
    // An empty field gives no bytes at all, not a pair of quotes. The null QByteArray expected
    // here compares equal to an empty one.
    QTest::newRow("vacío") << QString() << QByteArray() << QByteArray();
    QTest::newRow("punto y coma") << QStringLiteral("A;B") << QByteArray("\"A;B\"")
                                  << QByteArray("\"A;B\"");
    // The comma is not the separator in these files but it still forces quotes, which is why
    // decimal figures such as "2,00" appear quoted in estadisticasCsv.
    QTest::newRow("coma") << QStringLiteral("A,B") << QByteArray("\"A,B\"")
                          << QByteArray("\"A,B\"");
    QTest::newRow("comillas") << QStringLiteral("EL \"GRAN\" PASAJE")
                              << QByteArray("\"EL \"\"GRAN\"\" PASAJE\"")
                              << QByteArray("\"EL \"\"GRAN\"\" PASAJE\"");
    // One quote becomes four: the doubled quote itself plus the opening and closing ones.
    QTest::newRow("sólo comillas")
        << QStringLiteral("\"") << QByteArray("\"\"\"\"") << QByteArray("\"\"\"\"");
    QTest::newRow("salto de línea") << QStringLiteral("UNO\r\nDOS") << QByteArray("\"UNO\r\nDOS\"")
                                    << QByteArray("\"UNO\r\nDOS\"");
    QTest::newRow("salto solo") << QStringLiteral("UNO\nDOS") << QByteArray("\"UNO\nDOS\"")
                                << QByteArray("\"UNO\nDOS\"");
    QTest::newRow("blanco al final")
        << QStringLiteral("0007A ") << QByteArray("\"0007A \"") << QByteArray("\"0007A \"");
    // The literals are split after \x91 and \xD1 because a hex escape swallows as many hex digits
    // as follow, and the next letter, A, is one. No split is needed before VILA, since V is not a
    // hex digit.
    QTest::newRow("acentos") << QStringLiteral("PEÑA ÁVILA ü")
                             << QByteArray(
                                    "PE\xC3\x91"
                                    "A \xC3\x81VILA \xC3\xBC")
                             << QByteArray(
                                    "PE\xD1"
                                    "A \xC1VILA \xFC");
    QTest::newRow("acento y comillas")
        << QStringLiteral("\"Ñ\";") << QByteArray("\"\"\"\xC3\x91\"\";\"")
        << QByteArray("\"\"\"\xD1\"\";\"");
}

// The input is UTF-8 in both calls; the last argument decides the bytes that come out. A fresh
// buffer per encoding keeps the two results apart. The UTF-8 result carries no byte order mark,
// which belongs to the start of the file and not to a field.
void PruebaSupervision::campoCsv() {
    QFETCH(QString, texto);
    QFETCH(QByteArray, utf8);
    QFETCH(QByteArray, latin1);
    QByteArray a;
    AgregarCampoCsv(a, texto.toUtf8(), CodificacionCsv::Utf8ConBom);
    QCOMPARE(a, utf8);
    QByteArray b;
    AgregarCampoCsv(b, texto.toUtf8(), CodificacionCsv::Latin1);
    QCOMPARE(b, latin1);
}

// The euro sign is U+20AC, beyond U+00FF where Latin-1 ends, so it has no byte in that encoding.
// The field must be refused with an exception instead of being written with a substitute
// character.
void PruebaSupervision::campoFueraDeLatin1() {
    QByteArray a;
    try {
        AgregarCampoCsv(a, QStringLiteral("CALLE €").toUtf8(), CodificacionCsv::Latin1);
        QFAIL("un carácter fuera de Latin-1 debe rechazarse");
    } catch (const ErrorBase& e) {
        // The message has to name the offending character, so that the user can find it in the
        // data.
        QVERIFY(e.descripcion().contains(QStringLiteral("'€'")));
    }
}

void PruebaSupervision::extensionCsv_data() {
    QTest::addColumn<QString>("escrita");
    QTest::addColumn<QString>("ruta");
    QTest::newRow("sin extensión") << "/d/lote"
                                   << "/d/lote.csv";
    QTest::newRow("con .csv") << "/d/lote.csv"
                              << "/d/lote.csv";
    // The extension is recognized whatever its case and the path keeps the user's spelling, so no
    // second extension is added.
    QTest::newRow("con .CSV") << "/d/lote.CSV"
                              << "/d/lote.CSV";
    // Another extension is kept as part of the name, so "lote.txt" does not turn into "lote.csv",
    // which could be a different file.
    QTest::newRow("otra extensión: se agrega") << "/d/lote.txt"
                                               << "/d/lote.txt.csv";
    // A final dot is completed rather than doubled: "lote." gives "lote.csv" and not "lote..csv".
    QTest::newRow("punto final") << "/d/lote."
                                 << "/d/lote.csv";
    // A dot in a folder name does not count as an extension; just the last part of the path is
    // examined.
    QTest::newRow("punto en la carpeta") << "/d.v/lote"
                                         << "/d.v/lote.csv";
    // An empty path means the dialog was cancelled and must stay empty; adding the extension would
    // produce a file named ".csv".
    QTest::newRow("cancelado") << ""
                               << "";
}

void PruebaSupervision::extensionCsv() {
    QFETCH(QString, escrita);
    QFETCH(QString, ruta);
    QCOMPARE(ConExtensionCsv(escrita), ruta);
}

// A question is expected just when the extension was added by the program and the resulting file
// exists, since the user then never picked that exact name. A refusal gives an empty path, the
// same result as cancelling.
void PruebaSupervision::elegirArchivoCsv_data() {
    QTest::addColumn<QString>("escrita");   // relativa a la carpeta; vacía: cancela
    QTest::addColumn<bool>("existe");       // el archivo con ".csv" ya está
    QTest::addColumn<bool>("reemplazar");   // la respuesta a la pregunta
    QTest::addColumn<QString>("esperada");  // relativa a la carpeta; vacía: nada
    QTest::addColumn<int>("preguntas");
    QTest::newRow("sin .csv") << "lote" << false << false << "lote.csv" << 0;
    QTest::newRow("con .csv") << "lote.csv" << true << false << "lote.csv" << 0;
    QTest::newRow("sin .csv sobre uno que está: no") << "lote" << true << false << "" << 1;
    QTest::newRow("sin .csv sobre uno que está: sí") << "lote" << true << true << "lote.csv" << 1;
    QTest::newRow("cancelado") << "" << false << false << "" << 0;
}

void PruebaSupervision::elegirArchivoCsv() {
    QFETCH(QString, escrita);
    QFETCH(bool, existe);
    QFETCH(bool, reemplazar);
    QFETCH(QString, esperada);
    QFETCH(int, preguntas);
    Caso c;
    const QString carpeta = c.e.carpeta();
    if (existe) {
        QFile f(carpeta + QStringLiteral("/lote.csv"));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // For the cancelled row no answer is queued, which is how this test represents a dialog closed
    // without a choice.
    if (!escrita.isEmpty()) {
        c.e.dialogos.respuestas.enqueue(carpeta + u'/' + escrita);
    }
    // The answer is queued in every row, even where no question is expected; the count at the end
    // shows whether it was asked for.
    c.e.mensajes.respuestas.enqueue(reemplazar);
    // Lot 7 differs from the session's current lot, 1, so the proposed name proves that the number
    // comes from the argument.
    const QString ruta = ElegirArchivoCsv(c.s(), 7);
    QCOMPARE(ruta, esperada.isEmpty() ? QString() : carpeta + u'/' + esperada);
    // Propone un nombre con el lote y el C.U.I.T. en la carpeta de la aplicación.
    QCOMPARE(c.e.dialogos.propuestos,
             QStringList{
                 QDir(c.s().carpetaAplicacion)
                     .filePath(QStringLiteral("Parcelas_Varesta7_%1.csv").arg(c.s().cuitActual))});
    // Without this check the comparison above would also pass with an empty C.U.I.T., as both
    // sides would end in "Varesta7_.csv".
    QVERIFY(!c.s().cuitActual.isEmpty());
    QCOMPARE(c.e.mensajes.textos(QStringLiteral("confirmar")).size(), preguntas);
}

// The parcel of sheet 2 is inserted before the one of sheet 1, yet the latter must come out first,
// so the export cannot simply follow insertion order. The returned count is 2 because the parcel
// of lot 2 is left out.
void PruebaSupervision::exportarLote() {
    Caso c;
    c.agregar(2, 200,
              {{QStringLiteral("par_Calle"), QStringLiteral("PASAJE \"LA; ROSA\"")},
               {QStringLiteral("par_Nro"), 15},
               {QStringLiteral("par_Localidad"), QStringLiteral("CAÑUELAS")},
               {QStringLiteral("par_EstEd"), 1},
               {QStringLiteral("par_Cargado"), 1}});
    c.agregar(1, 100);
    c.agregar(1, 999, {}, 2);  // de otro lote
    const QString ruta = c.e.carpeta() + QStringLiteral("/lote.csv");
    QCOMPARE(ExportarCsv(c.s(), 1, ruta), 2);
    const QByteArray utf8 = c.leer(ruta);
    // The default encoding is UTF-8 with its three-byte order mark, placed once before the first
    // header.
    QVERIFY(utf8.startsWith("\xEF\xBB\xBFPlanilla;Partido;Partida;"));
    const QList<QByteArray> lineas = utf8.split('\n');
    QCOMPARE(lineas.size(), 4);  // encabezado, dos parcelas y el final vacío
    QVERIFY(
        lineas[0].contains("N\xC3\xBAmero;y 1/2;C\xC3\xB3"
                           "d.Postal"));
    QVERIFY2(lineas[1].startsWith("1;55;100;1;"), lineas[1].constData());
    // Flags that were not set in the inserted row come out as "No", not as blanks or zeros.
    QVERIFY(lineas[1].contains(";No;No;No;No;No;No;No;"));
    // Follows one row through the format: the street has a semicolon and quotes, so it is wrapped
    // and its quotes doubled; the number 15 stays bare; Ñ and í take two bytes each in UTF-8; a
    // flag stored as 1 is written "Sí".
    QVERIFY2(
        lineas[2].contains(";\"PASAJE \"\"LA; ROSA\"\"\";15;No;0;0;CA\xC3\x91UELAS;No;S\xC3\xAD;"),
        lineas[2].constData());

    // The second export goes over the file left by the first. It must begin directly with the
    // header, without the mark, and Ñ and í now take one byte each, D1 and ED.
    QCOMPARE(ExportarCsv(c.s(), 1, ruta, CodificacionCsv::Latin1), 2);
    const QByteArray latin1 = c.leer(ruta);
    QVERIFY(latin1.startsWith("Planilla;"));
    QVERIFY(latin1.contains(";CA\xD1UELAS;No;S\xED;"));
    QVERIFY(latin1.contains("N\xFAmero"));
}

// A failed export must leave the earlier file untouched. The euro sign makes the Latin-1
// conversion throw while the rows are being written, a point at which a file opened directly for
// writing would already have been truncated.
void PruebaSupervision::exportarFallidoDejaElArchivo() {
    Caso c;
    c.agregar(1, 100, {{QStringLiteral("par_Calle"), QStringLiteral("CALLE €")}});
    const QString ruta = c.e.carpeta() + QStringLiteral("/lote.csv");
    {
        // The inner block closes the file before the export starts, so "anterior" is on disk and
        // not in a buffer.
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("anterior");
    }
    QVERIFY_THROWS_EXCEPTION(ErrorBase, ExportarCsv(c.s(), 1, ruta, CodificacionCsv::Latin1));
    QCOMPARE(c.leer(ruta), QByteArray("anterior"));
    // This call uses the default encoding, which can hold the euro sign, so the failure comes from
    // the folder that does not exist.
    QVERIFY_THROWS_EXCEPTION(
        ErrorBase, ExportarCsv(c.s(), 1, c.e.carpeta() + QStringLiteral("/no/existe/lote.csv")));
}

// The caso column tells the test what to create at the destination; an empty one leaves the path
// missing. The {d} mark is replaced in both destination and message, because the temporary folder
// is known just at run time.
void PruebaSupervision::exportarADestinoMalo_data() {
    // {d} es la carpeta de la prueba. La falla se dice en castellano y el destino queda igual.
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("destino");
    QTest::addColumn<QString>("mensaje");
    // Un nodo propio como /dev/null: si la prueba fallara, no se pierde el del sistema.
    QTest::newRow("dispositivo") << "dispositivo"
                                 << "{d}/nulo"
                                 << "No se puede exportar a '{d}/nulo': es un dispositivo, no "
                                    "un archivo. Elija otro nombre.";
    QTest::newRow("tubería") << "tubería"
                             << "{d}/tubo"
                             << "No se puede exportar a '{d}/tubo': es una tubería (FIFO), no "
                                "un archivo. Elija otro nombre.";
    QTest::newRow("carpeta") << "carpeta"
                             << "{d}/dir"
                             << "No se puede exportar a '{d}/dir': es una carpeta, no un "
                                "archivo. Elija otro nombre.";
    QTest::newRow("carpeta que no existe")
        << ""
        << "{d}/no/existe/lote.csv"
        << "No se pudo crear el archivo '{d}/no/existe/lote.csv' (No existe el archivo o la "
           "carpeta.).";
    QTest::newRow("carpeta sin permiso")
        << "sin permiso"
        << "{d}/cerrada/lote.csv"
        << "No se pudo crear el archivo '{d}/cerrada/lote.csv' (Permiso denegado.).";
}

// Prepares the destination, notes what is there, exports and expects an ErrorBase with the exact
// message. Afterwards the destination must be as it was, including when it did not exist.
void PruebaSupervision::exportarADestinoMalo() {
    QFETCH(QString, caso);
    QFETCH(QString, destino);
    QFETCH(QString, mensaje);
    Caso c;
    c.agregar(1, 100);
    const QString d = c.e.carpeta();
    const QString ruta = QString(destino).replace(QStringLiteral("{d}"), d);
    if (caso == QStringLiteral("tubería")) {
        // Opening a FIFO for writing blocks until someone reads from it, so an export that opened
        // this path without checking its type would hang the test instead of failing it.
        QCOMPARE(::mkfifo(QFile::encodeName(ruta).constData(), 0600), 0);
    } else if (caso == QStringLiteral("dispositivo")) {
        // On Linux the pair 1, 3 is the null device. Creating a device node needs privileges that
        // an ordinary user lacks, hence the skip instead of a failure.
        if (::mknod(QFile::encodeName(ruta).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
            QSKIP("Este proceso no puede crear un dispositivo.");
        }
    } else if (caso == QLatin1String("carpeta")) {
        QVERIFY(QDir(d).mkdir(QStringLiteral("dir")));
    } else if (caso == QLatin1String("sin permiso")) {
        QVERIFY(QDir(d).mkdir(QStringLiteral("cerrada")));
        // The owner may read and enter the folder but not write in it, so creating a file there is
        // refused.
        QVERIFY(QFile::setPermissions(d + QStringLiteral("/cerrada"),
                                      QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        // Root is not held back by permission bits, and the export would succeed. The check asks
        // the system whether writing is possible instead of looking at the user id.
        if (::access(QFile::encodeName(d + QStringLiteral("/cerrada")).constData(), W_OK) == 0) {
            QSKIP("El proceso puede escribir en cualquier carpeta (root).");
        }
    }
    struct stat antes {};
    // A failed stat is a valid state here: for the missing folder and the closed one there is
    // nothing at the path, and the same must hold after the export.
    const bool existia = ::stat(QFile::encodeName(ruta).constData(), &antes) == 0;
    try {
        ExportarCsv(c.s(), 1, ruta);
        QFAIL("la exportación debía fallar");
    } catch (const ErrorBase& e) {
        QCOMPARE(e.descripcion(), QString(mensaje).replace(QStringLiteral("{d}"), d));
    }
    struct stat despues {};
    QCOMPARE(::stat(QFile::encodeName(ruta).constData(), &despues) == 0, existia);
    if (existia) {
        // Comparing the type alone would miss a node that was replaced by another of the same
        // kind; a file renamed over the path would show a different inode.
        QCOMPARE(despues.st_mode & S_IFMT, antes.st_mode & S_IFMT);
        QCOMPARE(despues.st_ino, antes.st_ino);
    }
}

// Gives the verdict expected after each entry, so tecleos and veredictos must have equal length. A
// first mismatch asks again; from then on, repeating the previous entry blames the operator and
// typing the stored value blames the verifier.
void PruebaSupervision::reglaVerificacion_data() {
    QTest::addColumn<QString>("guardado");
    QTest::addColumn<QStringList>("tecleos");
    QTest::addColumn<QList<int>>("veredictos");
    // Verdicts are kept as int so that the column is a plain QList<int>, which needs no
    // registration for the test data.
    const auto v = [](Veredicto x) { return static_cast<int>(x); };
    QTest::newRow("coincide") << QStringLiteral("120") << QStringList{QStringLiteral("120")}
                              << QList<int>{v(Veredicto::Coincide)};
    QTest::newRow("error del operador")
        << QStringLiteral("120") << QStringList{QStringLiteral("12"), QStringLiteral("12")}
        << QList<int>{v(Veredicto::OtraVez), v(Veredicto::ErrorOperador)};
    QTest::newRow("error del verificador")
        << QStringLiteral("120") << QStringList{QStringLiteral("12"), QStringLiteral("120")}
        << QList<int>{v(Veredicto::OtraVez), v(Veredicto::ErrorVerificador)};
    QTest::newRow("dos distintos, luego el segundo")
        << QStringLiteral("120")
        << QStringList{QStringLiteral("12"), QStringLiteral("121"), QStringLiteral("121")}
        << QList<int>{v(Veredicto::OtraVez), v(Veredicto::OtraVez), v(Veredicto::ErrorOperador)};
    QTest::newRow("dos distintos, luego el guardado")
        << QStringLiteral("120")
        << QStringList{QStringLiteral("12"), QStringLiteral("121"), QStringLiteral("120")}
        << QList<int>{v(Veredicto::OtraVez), v(Veredicto::OtraVez), v(Veredicto::ErrorVerificador)};
    // An entry is compared with the one just before it, not with older ones: after 12 and 121, a
    // new 12 differs from 121 and is asked again.
    QTest::newRow("dos distintos, luego el primero")
        << QStringLiteral("120")
        << QStringList{QStringLiteral("12"), QStringLiteral("121"), QStringLiteral("12")}
        << QList<int>{v(Veredicto::OtraVez), v(Veredicto::OtraVez), v(Veredicto::OtraVez)};
    // An empty stored value has no special treatment: X typed twice is an operator error, as it
    // would be against a filled field.
    QTest::newRow("guardado vacío")
        << QString() << QStringList{QStringLiteral("X"), QStringLiteral("X")}
        << QList<int>{v(Veredicto::OtraVez), v(Veredicto::ErrorOperador)};
}

void PruebaSupervision::reglaVerificacion() {
    QFETCH(QString, guardado);
    QFETCH(QStringList, tecleos);
    QFETCH(QList<int>, veredictos);
    // Lives outside the loop because it carries the previous entry between calls. Entries 12 and
    // 12 give different verdicts although the first two arguments are the same.
    std::optional<QString> anterior;
    for (qsizetype i = 0; i < tecleos.size(); ++i) {
        QCOMPARE(static_cast<int>(CompararCampo(guardado, tecleos[i], anterior)), veredictos[i]);
    }
}

// Checks who can be drawn, that a seed determines the draw, and that drawn parcels do not return
// to the pool.
void PruebaSupervision::muestraReproducible() {
    Caso c;
    for (int i = 0; i < 30; ++i) {
        c.cargada(1000 + i, QStringLiteral("ana"));
    }
    for (int i = 0; i < 11; ++i) {
        c.cargada(2000 + i, QStringLiteral("beto"));
    }
    // Three parcels that must not be candidates: one sent, one not located and one not loaded.
    // That leaves 30 + 11 = 41.
    c.agregar(1, 3000, {{QStringLiteral("par_Cargado"), 1}, {QStringLiteral("par_Enviado"), 1}});
    c.agregar(1, 3001, {{QStringLiteral("par_Cargado"), 1}, {QStringLiteral("par_NoUbicada"), 1}});
    c.agregar(1, 3002);  // sin cargar
    const QList<ParcelaCandidata> candidatas = CandidatasVerificacion(c.s(), 1);
    QCOMPARE(candidatas.size(), 41);
    // The same candidates in reverse, to show that the draw depends on the seed and the set of
    // parcels and not on the order in which they were read.
    QList<ParcelaCandidata> alReves(candidatas.rbegin(), candidatas.rend());
    // Sorts the ids so that two samples are compared as sets, whatever order the draw returns.
    const auto ids = [](const QList<ParcelaCandidata>& l) {
        QList<qint64> r;
        for (const auto& p : l) {
            r << p.id;
        }
        std::sort(r.begin(), r.end());
        return r;
    };
    const QList<ParcelaCandidata> a = SortearMuestra(candidatas, 10, 42);
    QCOMPARE(ids(a), ids(SortearMuestra(alReves, 10, 42)));
    QVERIFY(ids(a) != ids(SortearMuestra(candidatas, 10, 43)));
    // De cada operador el 10 % hacia arriba: 3 de ana y 2 de beto.
    QCOMPARE(std::count_if(a.begin(), a.end(), [](auto& p) { return p.operador == "ana"; }), 3);
    QCOMPARE(std::count_if(a.begin(), a.end(), [](auto& p) { return p.operador == "beto"; }), 2);

    // The stored sample must have the size of the direct draw with the same percentage: 3 + 2 = 5
    // parcels, which then become the pending ones.
    const Muestra m = CrearMuestra(c.s(), 1, 10, 42);
    QCOMPARE(m.semilla, quint64(42));
    QCOMPARE(m.parcelas, 5);
    QCOMPARE(ParcelasPorVerificar(c.s(), 1).size(), 5);
    QCOMPARE(
        c.local().Escalar(QStringLiteral("SELECT semilla FROM MuestraVerificacion")).toString(),
        QStringLiteral("42"));
    // Las ya sorteadas no vuelven a entrar; el 100 % toma todas las demás.
    QCOMPARE(CandidatasVerificacion(c.s(), 1).size(), 36);
    // 41 candidates less the 5 already drawn leave 36. No seed is passed this time.
    QCOMPARE(CrearMuestra(c.s(), 1, 100).parcelas, 36);
    // Nothing is left to draw after the 36, and an empty pool is reported by an exception instead
    // of a sample with no parcels.
    QVERIFY_THROWS_EXCEPTION(ErrorBase, CrearMuestra(c.s(), 1, 100));
    QVERIFY_THROWS_EXCEPTION(ErrorBase, CrearMuestra(c.s(), 1, 4));
}

// Follows one parcel through a whole verification: two operator errors and one verifier error,
// then their effect on the row, the history, the verification record and the statistics.
void PruebaSupervision::verificarReemplazaYCuenta() {
    Caso c;
    const qint64 id = c.cargada(100, QStringLiteral("ana"));
    CrearMuestra(c.s(), 1, 100, 1);
    const QByteArray registroAntes =
        c.local().Escalar(QStringLiteral("SELECT par_Nomen FROM Parcelas")).toByteArray();
    // The operator changes after the load and before the verification, so that ana remains the one
    // who loaded and vera becomes the verifier.
    c.s().operador = QStringLiteral("vera");
    const QVariantMap leida = captura::LeerParcela(c.s(), id);
    VerificacionParcela v(ValoresDeFila(leida));
    ValoresVerificados t = ValoresDeFila(leida);
    t[Numero] = QStringLiteral("12");             // el operador se equivocó: 12 y no 120
    t[Localidad] = QStringLiteral("VILA NORTE");  // el verificador se equivoca
    t[Estado] = QStringLiteral("C");
    // Compares the full set and returns the fields to be typed again, here the three that differ
    // from what is stored.
    QCOMPARE(v.Comparar(t), (QList<int>{Numero, Localidad, Estado}));
    // Case, doubled blanks and trailing blanks do not count as differences, so this matches "VILLA
    // NORTE" and the earlier slip is charged to the verifier.
    t[Localidad] = QStringLiteral("villa  norte ");  // vuelve al guardado
    t[Estado] = QStringLiteral("B");                 // otro distinto: se pide otra vez
    // Number was typed as 12 twice, so it is settled as an operator error, and locality is back to
    // the stored value. State went from C to B, two different wrong entries, so it stays open.
    QCOMPARE(v.Comparar(t), (QList<int>{Estado}));
    QVERIFY(!v.Terminada());
    // B is repeated, which settles the state as the second operator error. The total is two for
    // the operator (number and state) and one for the verifier (locality).
    QCOMPARE(v.Comparar(t), QList<int>{});
    QVERIFY(v.Terminada());
    QCOMPARE(v.erroresOperador(), 2);
    QCOMPARE(v.erroresVerificador(), 1);
    // Takes the row as it was read as well as the verdicts, so that a change made in between can
    // be detected, as verificacionRechazaParcelaCambiada shows.
    RegistrarVerificacion(c.s(), id, leida, v, 0);

    const QVariantMap despues = captura::LeerParcela(c.s(), id);
    QCOMPARE(despues.value(QStringLiteral("par_Nro")).toInt(), 12);
    QCOMPARE(despues.value(QStringLiteral("par_EstBa")).toInt(), 1);
    QCOMPARE(despues.value(QStringLiteral("par_EstEd")).toInt(), 0);
    // A verifier error leaves the stored text alone, so the lower-case version typed last does not
    // reach the row.
    QCOMPARE(despues.value(QStringLiteral("par_Localidad")).toString(),
             QStringLiteral("VILLA NORTE"));
    QCOMPARE(despues.value(QStringLiteral("par_Enviado")).toInt(), 0);
    QCOMPARE(c.local().Escalar(QStringLiteral("SELECT par_Nomen FROM Parcelas")).toByteArray(),
             registroAntes);
    QVERIFY(ParcelasPorVerificar(c.s(), 1).isEmpty());
    // La corrección queda en el historial, a nombre del verificador, con lo que había antes.
    historial::Filtro filtro;
    filtro.tipo = static_cast<int>(historial::Tipo::Verificacion);
    const QList<historial::Fila> cambios =
        historial::Consultar(c.local(), c.s().cuitActual.toLongLong(), 1, filtro);
    QStringList columnas;
    for (const historial::Fila& f : cambios) {
        QCOMPARE(f.operador, QStringLiteral("vera"));
        columnas << f.columna;
        if (f.columna == QStringLiteral("par_Nro")) {
            QCOMPARE(f.antes.toInt(), 120);
            QCOMPARE(f.despues.toInt(), 12);
        }
    }
    // The loop above would pass with an empty list, so the presence of the corrected columns is
    // checked apart. Locality must be absent because its value did not change.
    QVERIFY2(columnas.contains(QStringLiteral("par_Nro")), qPrintable(columnas.join(u',')));
    QVERIFY(columnas.contains(QStringLiteral("par_EstBa")));
    QVERIFY(!columnas.contains(QStringLiteral("par_Localidad")));
    auto fila = c.local().AbrirConsulta(
        QStringLiteral("SELECT verificada, operador, verificador, campos, erroresOperador, "
                       "erroresVerificador FROM ParcelaVerificada"),
        CBaseDatos::Instantanea);
    // The cursor has to be placed on the first row before Valor() is read.
    fila->MoverPrimero();
    QCOMPARE(fila->Valor(0).toInt(), 1);
    QCOMPARE(fila->Valor(1).toString(), QStringLiteral("ana"));
    QCOMPARE(fila->Valor(2).toString(), QStringLiteral("vera"));
    // Counts the compared fields, not just the three that differed; it is the divisor of the error
    // rate below.
    QCOMPARE(fila->Valor(3).toInt(), kCamposVerificados);
    QCOMPARE(fila->Valor(4).toInt(), 2);
    QCOMPARE(fila->Valor(5).toInt(), 1);
    const QList<FilaEstadistica> est = LeerEstadisticas(c.s(), 1);
    // One verification touches two people: the fields checked and operator errors go to ana, who
    // loaded the parcel, and the verifier error goes to vera.
    QCOMPARE(est.size(), 2);
    QCOMPARE(est[0].operador, QStringLiteral("ana"));
    QCOMPARE(est[0].s.camposVerificados, kCamposVerificados);
    QCOMPARE(est[0].s.erroresOperador, 2);
    QCOMPARE(est[0].erroresPor10000(), 2 * 10000.0 / kCamposVerificados);
    QCOMPARE(est[1].operador, QStringLiteral("vera"));
    QCOMPARE(est[1].s.erroresVerificador, 1);
}

// A verification based on outdated data must be rejected whole: the parcel stays pending and the
// newer street is kept.
void PruebaSupervision::verificacionRechazaParcelaCambiada() {
    Caso c;
    const qint64 id = c.cargada(100, QStringLiteral("ana"));
    CrearMuestra(c.s(), 1, 100, 1);
    const QVariantMap leida = captura::LeerParcela(c.s(), id);
    VerificacionParcela v(ValoresDeFila(leida));
    ValoresVerificados t = ValoresDeFila(leida);
    t[Calle] = QStringLiteral("OTRA");
    // Two equal entries are needed: the first asks again and the second settles the street as an
    // operator error, so there is a correction ready to be written.
    v.Comparar(t);
    v.Comparar(t);
    // Changes the row behind leida, as another user could do between the reading and the
    // recording.
    c.local().Ejecutar(QStringLiteral("UPDATE Parcelas SET par_Calle='CAMBIADA'"));
    QVERIFY_THROWS_EXCEPTION(ErrorBase, RegistrarVerificacion(c.s(), id, leida, v, 0));
    QCOMPARE(ParcelasPorVerificar(c.s(), 1).size(), 1);
    QCOMPARE(c.local().Escalar(QStringLiteral("SELECT par_Calle FROM Parcelas")).toString(),
             QStringLiteral("CAMBIADA"));
}

// Follows the work counter over one morning, separating work from pauses and checking when the
// figures reach the database: on saving a parcel, on marking one as not located and on closing.
void PruebaSupervision::diaRegistrado() {
    Caso c;
    c.e.reloj.momento = QDateTime(QDate(2026, 5, 4), QTime(9, 0, 0));
    const qint64 a = c.agregar(1, 100);
    const qint64 b = c.agregar(1, 101);
    c.s().operador = QStringLiteral("ana");
    {
        ContadorTrabajo contador(c.s());
        // Time counts from the creation of the counter, so ten keys at one-second steps add ten
        // seconds, including the one before the first key.
        for (int i = 0; i < 10; ++i) {  // 10 teclas, una por segundo
            c.e.reloj.avanzar(1);
            contador.Tecla();
        }
        captura::Domicilio d;
        d.calle = QStringLiteral("MITRE");
        d.numero = QStringLiteral("5");
        d.baldio = true;
        captura::GuardarParcela(c.s(), a, captura::LeerParcela(c.s(), a), d);
        // Se guardó con el guardado; lo que sigue queda en memoria hasta el próximo.
        QCOMPARE(LeerEstadisticas(c.s(), 1).value(0).s.teclas, 10);
        c.e.reloj.avanzar(180);  // tres minutos sin teclas: pausa
        contador.Tecla();
        c.e.reloj.avanzar(60);  // un minuto: trabajo
        contador.Tecla();
        // The two later keys are still in memory, so the stored figure stays at 10 until the next
        // save.
        QCOMPARE(LeerEstadisticas(c.s(), 1).value(0).s.teclas, 10);
        // Marking a parcel as not located also writes out what was pending, and it does so under
        // the session's operator.
        captura::MarcarNoUbicada(c.s(), b);
        c.e.reloj.avanzar(30);
        // Adds the last 30 seconds, which no key closed; without this call they would be missing
        // from the total.
        contador.Cerrar(1);  // el último tramo, al cerrar la ventana
    }
    const QList<FilaEstadistica> filas = LeerEstadisticas(c.s(), 1);
    QCOMPARE(filas.size(), 1);
    const FilaEstadistica& f = filas[0];
    QCOMPARE(f.operador, QStringLiteral("ana"));
    QCOMPARE(f.dia, QDate(2026, 5, 4));
    QCOMPARE(f.s.cargadas, 1);
    QCOMPARE(f.s.noUbicadas, 1);
    QCOMPARE(f.s.teclas, 12);
    // Ten seconds of typing, the one-minute gap and the closing 30 seconds make 100 seconds of
    // work. The three-minute gap goes whole to the pause.
    QCOMPARE(f.s.msTrabajo, (10 + 60 + 30) * 1000);
    QCOMPARE(f.s.msPausa, 180 * 1000);
    // Located and not located parcels both count as output: 2 parcels in 100 seconds are 72 per
    // hour.
    QCOMPARE(f.parcelasPorHora(), 2 / (100 / 3600.0));
    QCOMPARE(LeerEstadisticas(c.s(), 2).size(), 0);
    // Lot 0 stands for no particular lot: it finds the row recorded under lot 1, while lot 2 has
    // none.
    QCOMPARE(LeerEstadisticas(c.s(), 0).size(), 1);
}

// Saving a parcel again under another operator counts as a correction for that person and not as a
// second load. The rows come out as ana, beto on the same day, and beto on the following day.
void PruebaSupervision::correccionYNoUbicada() {
    Caso c;
    const qint64 id = c.cargada(100, QStringLiteral("ana"));
    c.s().operador = QStringLiteral("beto");
    captura::Domicilio d;
    d.calle = QStringLiteral("MITRE");
    d.numero = QStringLiteral("5");
    d.baldio = true;
    captura::GuardarParcela(c.s(), id, captura::LeerParcela(c.s(), id), d);
    // 86,400 seconds move the clock by one day, so the mark below opens a new row instead of
    // adding to beto's first.
    c.e.reloj.avanzar(86400);  // otro día
    captura::MarcarNoUbicada(c.s(), id);
    const QList<FilaEstadistica> f = LeerEstadisticas(c.s(), 1);
    QCOMPARE(f.size(), 3);
    QCOMPARE(f[0].operador, QStringLiteral("ana"));
    QCOMPARE(f[0].s.cargadas, 1);
    QCOMPARE(f[1].operador, QStringLiteral("beto"));
    QCOMPARE(f[1].s.cargadas, 0);
    QCOMPARE(f[1].s.correcciones, 1);
    QCOMPARE(f[2].dia, f[1].dia.addDays(1));
    QCOMPARE(f[2].s.noUbicadas, 1);
    // La parcela sigue siendo de quien la cargó primero.
    QCOMPARE(c.local().Escalar(QStringLiteral("SELECT operador FROM CargaParcela")).toString(),
             QStringLiteral("ana"));
}

void PruebaSupervision::estadisticasCsv() {
    FilaEstadistica f;
    f.operador = QStringLiteral("o'neil; juan");
    f.dia = QDate(2026, 5, 4);
    f.s.cargadas = 30;
    f.s.teclas = 900;
    f.s.msTrabajo = 2 * 3600000;
    f.s.camposVerificados = 700;
    f.s.erroresOperador = 1;
    const QByteArray csv = EstadisticasCsv({f});
    const QList<QByteArray> lineas = csv.split('\n');
    QVERIFY(
        lineas[0].startsWith("Operador;D\xC3\xAD"
                             "a;Parcelas;"));
    // Rates are derived from the sums: 30 parcels in 2 hours give 15,00; 900 keys give 450,00; 1
    // error in 700 fields gives 14,29 per 10,000. The semicolon in the name and the decimal commas
    // cause the quotes. Splitting at \n leaves the \r of the line end.
    QCOMPARE(lineas[1],
             QByteArray("\"o'neil; juan\";2026-05-04;30;0;0;900;\"2,00\";\"0,00\";\"15,00\";"
                        "\"450,00\";700;1;\"14,29\";0;;\r"));
}

// Two days with 4 and 6 parcels give 5 a day. At that rate 20 pending parcels take 4 days, counted
// from the clock's date, 5 May, which gives 9 May.
void PruebaSupervision::proyeccion() {
    Caso c;
    c.e.reloj.momento = QDateTime(QDate(2026, 5, 4), QTime(9, 0, 0));
    for (int i = 0; i < 20; ++i) {
        c.agregar(1, 500 + i);
    }
    QVERIFY(!ProyectarFin(c.s(), 1).fin.isValid());  // sin ritmo todavía
    Sumandos s;
    s.cargadas = 4;
    // Adds to the statistics without loading a parcel, so the pending count is still 20 when the
    // projection is made.
    SumarTrabajo(c.s(), 1, QStringLiteral("ana"), s);
    c.e.reloj.avanzar(86400);
    // s is reused, so the value is replaced, not added: the second day brings 6 parcels and not
    // 10.
    s.cargadas = 6;
    SumarTrabajo(c.s(), 1, QStringLiteral("beto"), s);
    const Proyeccion p = ProyectarFin(c.s(), 1);
    QCOMPARE(p.pendientes, 20);
    QCOMPARE(p.porDia, 5.0);
    QCOMPARE(p.fin, QDate(2026, 5, 9));
}

void PruebaSupervision::totalesPorOperador_data() {
    QTest::addColumn<QList<FilaEstadistica>>("filas");
    // operador: parcelas, no ubicadas, horas, parcelas por hora, errores cada 10.000.
    QTest::addColumn<QStringList>("totales");
    QTest::newRow("sin filas") << QList<FilaEstadistica>{} << QStringList{};
    // El ritmo del total, no el promedio de los ritmos de cada día (2,25).
    QTest::newRow("ritmo del total")
        << QList<FilaEstadistica>{fila("ana", 0, 2, 0, 1), fila("ana", 1, 10, 0, 4)}
        << QStringList{QStringLiteral("ana: 12 0 5 2.4 0")};
    // The operator without a name sorts first. Ana has no hours and no verified fields, so both
    // rates are 0 instead of a division by zero. Beto's days are joined: 3 + 1 parcels in 1 hour
    // give 4, and 1 error in 5,000 fields gives 2 per 10,000.
    QTest::newRow("por nombre, sin dato primero")
        << QList<FilaEstadistica>{fila("beto", 0, 3, 1, 1), fila("ana", 0, 1, 0, 0),
                                  fila("", 1, 2, 0, 2), fila("beto", 2, 0, 0, 0, 5000, 1)}
        << QStringList{QStringLiteral(": 2 0 2 1 0"), QStringLiteral("ana: 1 0 0 0 0"),
                       QStringLiteral("beto: 3 1 1 4 2")};
}

// Turns each total into one line of text, so a failure shows the whole list. arg() writes doubles
// in their short form: 2.4, and 5 without decimals.
void PruebaSupervision::totalesPorOperador() {
    QFETCH(QList<FilaEstadistica>, filas);
    QFETCH(QStringList, totales);
    QStringList vistos;
    for (const FilaEstadistica& t : TotalesPorOperador(filas)) {
        QVERIFY(!t.dia.isValid());  // el total no es de un día
        vistos << QStringLiteral("%1: %2 %3 %4 %5 %6")
                      .arg(t.operador)
                      .arg(t.s.cargadas)
                      .arg(t.s.noUbicadas)
                      .arg(t.horasTrabajo())
                      .arg(t.parcelasPorHora())
                      .arg(t.erroresPor10000());
    }
    QCOMPARE(vistos, totales);
}

// The top is a multiple of the step and lies strictly above the maximum, so the highest bar does
// not touch the edge: 50 goes to 60, and 1234 with step 500 goes to 1500. With step 1, a maximum
// of 6 would need a top of 7 and eight marks, so the step becomes 2.
void PruebaSupervision::escalaDelGrafico_data() {
    QTest::addColumn<qint64>("maximo");
    QTest::addColumn<qint64>("tope");
    QTest::addColumn<qint64>("paso");
    QTest::newRow("sin carga") << qint64(0) << qint64(1) << qint64(1);
    QTest::newRow("una parcela") << qint64(1) << qint64(2) << qint64(1);
    QTest::newRow("cinco") << qint64(5) << qint64(6) << qint64(1);
    QTest::newRow("seis: de a dos") << qint64(6) << qint64(8) << qint64(2);
    QTest::newRow("doce: de a cinco") << qint64(12) << qint64(15) << qint64(5);
    QTest::newRow("cincuenta: no queda en el borde") << qint64(50) << qint64(60) << qint64(10);
    QTest::newRow("noventa y nueve") << qint64(99) << qint64(100) << qint64(20);
    QTest::newRow("1234") << qint64(1234) << qint64(1500) << qint64(500);
    QTest::newRow("negativo como cero") << qint64(-3) << qint64(1) << qint64(1);
}

void PruebaSupervision::escalaDelGrafico() {
    QFETCH(qint64, maximo);
    QFETCH(qint64, tope);
    QFETCH(qint64, paso);
    const EscalaEntera e = EscalaDeParcelas(maximo);
    QCOMPARE(e.tope, tope);
    QCOMPARE(e.paso, paso);
    // Zero has its own mark, hence the extra one: 60 in steps of 10 gives 7 marks, the limit
    // checked below.
    QCOMPARE(e.marcas(), static_cast<int>(tope / paso) + 1);
    QVERIFY(e.marcas() <= 7);
}

void PruebaSupervision::cargaPorDia_data() {
    QTest::addColumn<QList<FilaEstadistica>>("filas");
    // operador: día=parcelas ...; desde y hasta en días desde el 4/5 (-1: nula); el máximo.
    QTest::addColumn<QString>("series");
    QTest::addColumn<int>("desde");
    QTest::addColumn<int>("hasta");
    QTest::addColumn<qint64>("maximo");
    QTest::newRow("sin filas") << QList<FilaEstadistica>{} << QString() << -1 << -1 << qint64(1);
    // A day with hours and verified fields but no parcels leaves the series empty and both dates
    // null; the maximum stays at 1 instead of dropping to 0.
    QTest::newRow("sólo verificación no es día de carga")
        << QList<FilaEstadistica>{fila("ana", 0, 0, 0, 1, 300)} << QString() << -1 << -1
        << qint64(1);
    // Ana's day 2 adds 2 loaded and 3 not located, 5 in total and the maximum. Her day 5 holds
    // just verification and is dropped, so the range runs from beto's day 1 to his day 3.
    QTest::newRow("no ubicadas cuentan")
        << QList<FilaEstadistica>{fila("ana", 2, 2, 3), fila("ana", 5, 0, 0, 1, 70),
                                  fila("beto", 1, 0, 1), fila("beto", 3, 4, 0)}
        << QStringLiteral("ana 2=5; beto 1=1 3=4;") << 1 << 3 << qint64(5);
}

void PruebaSupervision::cargaPorDia() {
    QFETCH(QList<FilaEstadistica>, filas);
    QFETCH(QString, series);
    QFETCH(int, desde);
    QFETCH(int, hasta);
    QFETCH(qint64, maximo);
    const CargaDiaria c = CargaPorDia(filas);
    const QDate inicio(2026, 5, 4);
    QString vistas;
    for (auto it = c.porOperador.cbegin(); it != c.porOperador.cend(); ++it) {
        vistas += it.key();
        for (const auto& [dia, n] : it.value()) {
            vistas += QStringLiteral(" %1=%2").arg(inicio.daysTo(dia)).arg(n);
        }
        // trimmed() removes the final blank but not the semicolon, which is why the expected text
        // ends in one.
        vistas += QStringLiteral("; ");
    }
    QCOMPARE(vistas.trimmed(), series);
    // Days below zero in the table stand for a null date, which is what an empty result must
    // return.
    QCOMPARE(c.desde, desde < 0 ? QDate() : inicio.addDays(desde));
    QCOMPARE(c.hasta, hasta < 0 ? QDate() : inicio.addDays(hasta));
    QCOMPARE(c.maximo, maximo);
}

// The test verifies one parcel of four, 25 %, with one operator error. A required sample equal to
// that figure is enough. The rate of 1428.6 is one error in seven compared fields, so the expected
// text changes if the number of verified fields does.
void PruebaSupervision::avisoAntesDeGenerar_data() {
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("aviso");
    QTest::newRow("sin exigencia") << QString() << QString();
    QTest::newRow("muestra cumplida") << QStringLiteral("muestraMinima=25") << QString();
    QTest::newRow("muestra corta")
        << QStringLiteral("muestraMinima=30") << QStringLiteral("Se verificó el 25.0 %");
    QTest::newRow("errores admitidos") << QStringLiteral("erroresMaximos=1500") << QString();
    QTest::newRow("errores de más") << QStringLiteral("erroresMaximos=1000")
                                    << QStringLiteral("Los errores de carga son 1428.6 cada");
}

void PruebaSupervision::avisoAntesDeGenerar() {
    QFETCH(QString, ini);
    QFETCH(QString, aviso);
    Caso c;
    // Fixes the decimal point, so that the notice reads "25.0" and not "25,0" whatever the
    // system's language.
    c.s().regional = QLocale::c();
    std::array<qint64, 4> ids{};
    for (int i = 0; i < 4; ++i) {
        ids[i] = c.cargada(100 + i, QStringLiteral("ana"));
    }
    // 25 % of ana's four parcels is exactly one; the seed does not matter for the result, since
    // the four are loaded alike.
    CrearMuestra(c.s(), 1, 25, 7);  // una de las cuatro
    const qint64 id = ParcelasPorVerificar(c.s(), 1).value(0);
    const QVariantMap leida = captura::LeerParcela(c.s(), id);
    VerificacionParcela v(ValoresDeFila(leida));
    ValoresVerificados t = ValoresDeFila(leida);
    t[Calle] = QStringLiteral("OTRA");
    v.Comparar(t);
    v.Comparar(t);
    RegistrarVerificacion(c.s(), id, leida, v, 0);
    if (!ini.isEmpty()) {
        // The file is extended, so settings already in it are kept, and it is closed at the end of
        // the block, before the notice is computed from it.
        QFile f(c.e.carpeta() + QStringLiteral("/Calix.ini"));
        QVERIFY(f.open(QIODevice::Append));
        f.write("\n[Supervision]\n" + ini.toUtf8() + "\n");
    }
    const QString texto = AvisoAntesDeGenerar(c.s(), 1);
    if (aviso.isEmpty()) {
        QCOMPARE(texto, QString());
    } else {
        // Just the start and the end are compared, which leaves the wording in between free to
        // change.
        QVERIFY2(texto.startsWith(aviso), qPrintable(texto));
        QVERIFY(texto.endsWith(QStringLiteral("¿Genera igual?")));
    }
}

QTEST_GUILESS_MAIN(PruebaSupervision)
#include "tst_supervision.moc"
