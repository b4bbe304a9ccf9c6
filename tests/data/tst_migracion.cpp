/*
 * Tests the move of a Calix.mdb file to the server with migracion::AlServidor and back with
 * migracion::AlArchivo. llenarArchivo writes the source file, the tests run a migration through
 * the library or the command line, and the helpers dump tables, indexes, bytes and leftover files
 * to compare them before and after. Many expected numbers (four lots, five parcels, the next free
 * identifiers) come straight from the rows of llenarArchivo, so changing that data means changing
 * the checks. Both directions need an unoccupied destination: empty tables on the server, or no
 * Calix.mdb in the folder.
 */
#include <QLockFile>
#include <QSysInfo>
#include <QtTest>

#include "data/GeneraBase.h"
#include "data/Migracion.h"
#include "fiabilidad/Cli.h"
#include "services/CBaseDatos.h"
#include "services/Transaccion.h"
#include "support/Entorno.h"

namespace {

// An invalid QVariant, which the value lists below use to bind NULL.
const QVariant nulo;

// Un Calix.mdb chico con lo que puede salir mal al mudarlo: acentos y letras de ISO-8859-1,
// comillas, barras, tabuladores y saltos, nulos junto a textos vacíos, números negativos y en
// los bordes, fechas, historial con valores enteros y de texto, verificación y rowid salteados.
void llenarArchivo(const QString& ruta) {
    CrearBaseLocal(ruta);
    CBaseDatos b;
    QVERIFY(b.Abrir(ruta, QString(), false, false) == 0);
    const qint64 cuit = 20123456789;
    const qint64 otro = 30712345678;
    // The values are bound by position, so each list must follow the column order of its
    // statement. fromUtf8 keeps any accented text in the statement itself intact.
    const auto sql = [&](const char* texto, const QVariantList& valores) {
        b.Ejecutar(QString::fromUtf8(texto), valores);
    };
    // The last second of a leap day, a date that careless conversion would move to 1 March.
    sql("INSERT INTO Varesta (cuit, numero, genero, par_fecha) VALUES (?,?,?,?)",
        {cuit, 1, 1, QStringLiteral("2024-02-29 23:59:59")});
    sql("INSERT INTO Varesta (cuit, numero, genero, par_fecha) VALUES (?,?,?,?)",
        {cuit, 2, 0, nulo});
    sql("INSERT INTO Varesta (cuit, numero) VALUES (?,?)", {cuit, 3});  // sin parcelas
    // A negative lot number under the higher C.U.I.T. It comes last when lots are ordered by cuit
    // and then numero, which is where the tests expect it.
    sql("INSERT INTO Varesta (cuit, numero) VALUES (?,?)", {otro, -5});
    const char* parcela =
        "INSERT INTO Parcelas (rowid, cuit, numero, par_Planilla, par_Pdo, par_Pda, par_ParN, "
        "par_ParL, par_SubP, par_EstEd, par_Nomen, par_Calle, par_Nro, par_Medio, par_CodLoc, "
        "par_Localidad, par_CodPo, par_Fecha, par_Cargado, par_Enviado, fechaImportacion, "
        "par_FecEnvio) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    // Rowid 1000 is the highest in Parcelas, and idaYVuelta relies on that to expect 1001 for the
    // next insert. par_CodLoc and par_CodPo hold the two ends of the signed 32-bit range,
    // -2147483648 and 2147483647.
    sql(parcela, {1000,
                  cuit,
                  1,
                  101,
                  55,
                  4,
                  0,
                  nulo,
                  nulo,
                  1,
                  QStringLiteral("055-000004-0000 -000000-00--0000 -0000 -0000 -0000"),
                  QStringLiteral("O'Higgins \"Ñandú\" ºª½¿"),
                  -12,
                  1,
                  -2147483648LL,
                  QStringLiteral("Añatuya – Cañada"),
                  2147483647,
                  QStringLiteral("1999-12-31 23:59:59"),
                  1,
                  1,
                  QStringLiteral("2024-01-02 03:04:05"),
                  QStringLiteral("2024-02-29 23:59:59")});
    // Rowid 5 goes in after 1000, so insertion order and rowid order differ. The street holds a
    // backslash, a tab, a line feed and a carriage return, characters that a line-based text
    // format has to escape to bring back unchanged.
    sql(parcela, {5,
                  cuit,
                  1,
                  101,
                  55,
                  3,
                  7,
                  QStringLiteral("B"),
                  QStringLiteral("UF1"),
                  0,
                  nulo,
                  QStringLiteral("a\\b\tc\nd\re"),
                  0,
                  0,
                  0,
                  nulo,
                  nulo,
                  nulo,
                  0,
                  0,
                  QStringLiteral("2024-01-02 03:04:05"),
                  nulo});
    // Nearly all the optional columns are null here, and par_Planilla is negative.
    sql(parcela, {77,   cuit, 2, -1,   103,  999999, 9999, nulo, nulo, 0,    nulo,
                  nulo, nulo, 0, nulo, nulo, nulo,   nulo, 0,    0,    nulo, nulo});
    // The only parcel with par_Pdo 14; diferenciaNoDejaNada alters it by numero=2 and par_Pdo=14.
    // The letter ÿ is 0xFF, the last character of ISO-8859-1.
    sql(parcela, {78,   cuit,
                  2,    1,
                  14,   1,
                  1,    QStringLiteral("ÿ"),
                  nulo, 0,
                  nulo, QStringLiteral("Güemes"),
                  1,    0,
                  1,    QStringLiteral("Ñorquinco"),
                  8400, QStringLiteral("2000-01-01 00:00:00"),
                  1,    0,
                  nulo, nulo});
    // The 32-bit limits again, this time in par_Planilla and par_ParN, columns that other tables
    // also use to point to a parcel.
    sql(parcela, {3,    otro, -5, 2147483647, 1,    1,    -2147483648LL, nulo, nulo, 0,    nulo,
                  nulo, nulo, 0,  nulo,       nulo, nulo, nulo,          0,    0,    nulo, nulo});
    // Textos vacíos, que no son nulos (un QString vacío se enlazaría como nulo).
    sql("UPDATE Parcelas SET par_SubP='' WHERE rowid=1000", {});
    sql("UPDATE Parcelas SET par_Nomen='', par_Localidad='' WHERE rowid=5", {});
    // After this, par_ParL is null in just two parcels, rowids 1000 and 3. The count in idaYVuelta
    // depends on it, and diferenciaNoDejaNada later turns this empty text into a null.
    sql("UPDATE Parcelas SET par_ParL='' WHERE rowid=77", {});
    sql("INSERT INTO importacion (rowid, cuit, numero, par_Planilla, par_ParL) VALUES "
        "(?,?,?,?,?)",
        {9, cuit, 2, 5, QStringLiteral("Ç")});
    sql("INSERT INTO GeneracionEnCurso (cuit, numero, proceso, carpeta, archivo, enviado) "
        "VALUES (?,?,?,?,?,?)",
        {cuit, 1, QStringLiteral("equipo-1"), QStringLiteral("/tmp/Resultados Año 2024"),
         QStringLiteral("DJCalix.xml"), 1});
    // Identifiers 1 and 7 leave a gap on purpose: the next operator must get 8, not 2 or 3.
    sql("INSERT INTO HistorialOperadores (id, nombre) VALUES (?,?), (?,?)",
        {1, QStringLiteral("josé"), 7, QStringLiteral("O'Brien")});
    const char* evento =
        "INSERT INTO HistorialEventos (id, entidad, lote, planilla, partido, partida, parcela, "
        "operador, instante, tipo, referencia, cantidad, detalle) VALUES "
        "(?,?,?,?,?,?,?,?,?,?,?,?,?)";
    sql(evento, {1, cuit, 1, 101, 55, 4, 0, 1, 1704164645000LL, 1, nulo, nulo, nulo});
    sql(evento, {2, cuit, 1, 101, 55, 4, 0, 7, 1704164646000LL, 3, 1, nulo, nulo});
    // Identifier 10 follows 2, so events renumbered during the copy would no longer match the
    // file.
    sql(evento, {10, cuit, 2, nulo, nulo, nulo, nulo, 1, 1704164647000LL, 5, nulo, 4,
                 QStringLiteral("parcelas año 2024.txt")});
    const char* cambio =
        "INSERT INTO HistorialCambios (evento, columna, antes, despues) VALUES (?,?,?,?)";
    sql(cambio, {1, 1, QStringLiteral("Calle vieja"), QStringLiteral("O'Higgins \"Ñandú\"")});
    // The same columns, antes and despues, hold text in one row and integers in another. The copy
    // has to carry the type of each value, not one type per column.
    sql(cambio, {1, 2, 12, -12});  // par_Nro: enteros en el archivo
    sql(cambio, {1, 13, nulo, QStringLiteral("1999-12-31 23:59:59")});
    sql(cambio, {2, 2, -12, 12});
    // This must come back as the text 123 and not as the integer 123. The update below then
    // changes its despues from null to empty text, so the row tests both distinctions.
    sql(cambio, {2, 1, QStringLiteral("123"), nulo});  // una calle que parece número
    sql("UPDATE HistorialCambios SET despues='' WHERE evento=2 AND columna=1", {});
    sql("INSERT INTO UltimoDomicilio (cuit, numero, operador, calle, codigoPostal, "
        "codigoLocalidad) VALUES (?,?,?,?,?,?)",
        {cuit, 1, QStringLiteral("zeta"), QStringLiteral("O'Higgins Ñandú"), 4620, 83});
    const char* trabajo =
        "INSERT INTO TrabajoOperador (cuit, numero, operador, dia, cargadas, teclas) VALUES "
        "(?,?,?,?,?,?)";
    // These three names sort differently by collation: byte order gives Zeta, zeta, Álvaro, while
    // a language-aware order puts Álvaro first. A comparison that trusted each database's own text
    // order could see differences where there are none.
    sql(trabajo, {cuit, 1, QStringLiteral("zeta"), QStringLiteral("2024-01-02"), 3, 120});
    sql(trabajo, {cuit, 1, QStringLiteral("Álvaro"), QStringLiteral("2024-01-02"), 1, -1});
    sql(trabajo, {cuit, 1, QStringLiteral("Zeta"), QStringLiteral("2024-01-01"), 0, 0});
    sql("INSERT INTO CargaParcela (cuit, numero, par_Planilla, par_Pdo, par_Pda, par_ParN, "
        "operador, fecha) VALUES (?,?,?,?,?,?,?,?)",
        {cuit, 1, 101, 55, 4, 0, QStringLiteral("josé"), QStringLiteral("2024-01-02 03:04:05")});
    // The seed is 2^64 - 1, which does not fit in a signed 64-bit integer, so it has to travel as
    // text.
    sql("INSERT INTO MuestraVerificacion (cuit, numero, muestra, semilla, porcentaje, "
        "supervisor, fecha) VALUES (?,?,?,?,?,?,?)",
        {cuit, 1, 1, QStringLiteral("18446744073709551615"), 10, QStringLiteral("Ñuñez"),
         QStringLiteral("2024-01-03 00:00:00")});
    sql("INSERT INTO ParcelaVerificada (cuit, numero, par_Planilla, par_Pdo, par_Pda, par_ParN, "
        "muestra, operador, verificador, verificada, campos, erroresOperador, "
        "erroresVerificador, fecha) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        {cuit, 1, 101, 55, 4, 0, 1, QStringLiteral("josé"), QStringLiteral("Ñuñez"), 1, 9, 1, 0,
         QStringLiteral("2024-01-03 10:00:00")});
    // Una reserva de "Mod" no se muda: vale para una sesión abierta sobre el archivo.
    sql("INSERT INTO ReservaParcela (cuit, numero, par_Planilla, par_Pdo, par_Pda, par_ParN, "
        "operador, equipo, sesion, vence) VALUES (?,?,?,?,?,?,?,?,?,?)",
        {cuit, 1, 101, 55, 4, 0, QStringLiteral("josé"), QStringLiteral("pc"), QStringLiteral("s"),
         1.7e12});
    b.Cerrar();
}

// Cada tabla del archivo, fila por fila, con el rowid y el tipo guardado de cada valor.
QStringList volcado(const QString& ruta) {
    CBaseDatos b;
    // A file that does not open gives one recognisable line instead of an empty list, so it cannot
    // pass for a file with no rows.
    if (b.Abrir(ruta, QString(), false, true) != 0) {
        return {QStringLiteral("no abre")};
    }
    QStringList filas;
    QStringList nombres = migracion::TablasMigradas();
    // The reservation table is not migrated but is dumped as well, so that a change to it in the
    // source would show. idaYVuelta removes these lines before comparing with the new file.
    nombres << QStringLiteral("ReservaParcela");
    for (const QString& tabla : nombres) {
        // HistorialCambios is read without a rowid; evento and columna, already among its columns,
        // tell its rows apart in this data.
        const bool sinRowid = tabla == QLatin1String("HistorialCambios");
        Sentencia s(b, QStringLiteral("SELECT %1* FROM %2")
                           .arg(sinRowid ? QString() : QStringLiteral("rowid, "), tabla));
        while (s.paso()) {
            QStringList valores{tabla};
            for (int i = 0; i < s.columnas(); ++i) {
                const QVariant v = s.columna(i);
                // The type name goes before the value, so the text 123 and the integer 123 give
                // different lines. Null has a mark of its own.
                valores << (v.isNull() ? QStringLiteral("<nulo>")
                                       : QString::fromLatin1(v.typeName()) + QLatin1Char(':') +
                                             v.toString());
            }
            filas << valores.join(QLatin1Char('|'));
        }
    }
    // The queries have no ORDER BY, so sorting makes two dumps comparable whatever order the rows
    // came in.
    filas.sort();
    return filas;
}

// Los índices del archivo, con su definición.
QStringList indices(const QString& ruta) {
    CBaseDatos b;
    if (b.Abrir(ruta, QString(), false, true) != 0) {
        return {QStringLiteral("no abre")};
    }
    QStringList lista;
    // SQLite leaves sql null for the indexes it creates itself for UNIQUE and PRIMARY KEY. Without
    // ifnull the whole concatenation would be null and the index name would be lost.
    Sentencia s(b, QStringLiteral("SELECT name || ' ' || ifnull(sql, '') FROM sqlite_master "
                                  "WHERE type='index' ORDER BY name"));
    while (s.paso()) {
        lista << s.columna(0).toString();
    }
    return lista;
}

// A file that is missing or cannot be read gives the same empty array as an empty file, which is
// why idaYVuelta also checks that the content is not empty.
QByteArray contenido(const QString& ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Lo que una corrida fallida o cortada podría dejar en la carpeta.
QStringList restosDePaso(const QString& carpeta) {
    // The pattern asks for a dot after mdb, so the finished Calix.mdb is not counted as a
    // leftover. QDir sorts by name by default, and the last test compares this list in that order.
    return QDir(carpeta).entryList({QStringLiteral("Calix.mdb.*"), QStringLiteral("migrar-*")},
                                   QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
}

// Adds up the rows of the migrated tables, so a single row left behind in one of them changes the
// total.
qint64 filasEnServidor(CBaseDatos& servidor) {
    qint64 total = 0;
    for (const QString& tabla : migracion::TablasMigradas()) {
        total += servidor.Escalar(QStringLiteral("SELECT count(*) FROM ") + tabla).toLongLong();
    }
    return total;
}

// Returns an empty text when nothing is thrown, so the callers' contains checks fail if the
// expected error does not arrive. Exceptions outside ErrorBase are not caught here and reach the
// test framework.
QString errorDe(const std::function<void()>& hacer) {
    try {
        hacer();
    } catch (const ErrorBase& e) {
        return e.descripcion();
    }
    return {};
}

}  // namespace

class tst_migracion : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Qt Test runs this before each test function and again for each data row, so a skip here
    // covers them one by one.
    void init();
    void idaYVuelta();
    void archivoAnteriorSinTocarlo();
    void destinoConDatos_data();
    void destinoConDatos();
    void archivoYaExiste();
    void diferenciaNoDejaNada_data();
    void diferenciaNoDejaNada();
    void lineaDeOrdenes();
    void sinServidor();
    void restosDeUnaCopiaCortada();
};

void tst_migracion::init() {
    // Migrar es entre el archivo y el servidor: sin el servidor de las pruebas no hay qué probar,
    // salvo que la orden lo diga.
    if (QTest::currentTestFunction() == QLatin1String("sinServidor")) {
        SOLO_ARCHIVO("sin servidor en Calix.ini");
    } else if (!Entorno::EnServidor()) {
        QSKIP("Necesita el servidor de pruebas (variante _pg).");
    }
}

void tst_migracion::idaYVuelta() {
    Entorno e;
    const QString calix = e.carpeta() + QStringLiteral("/Calix.mdb");
    llenarArchivo(calix);
    const QStringList antes = volcado(calix);
    QVERIFY(e.arrancar());
    // In this variant conexionLocal leads to the server, while the file is reached by its path.
    CBaseDatos& servidor = e.sesion().conexionLocal;

    const migracion::Resultado ida = migracion::AlServidor(e.sesion());
    // The lots come ordered by cuit and then numero: 1, 2 and 3 of 20123456789, then -5 of
    // 30712345678. The first has rowids 1000 and 5 as parcels, the second 77 and 78.
    QCOMPARE(ida.lotes.size(), 4);
    QCOMPARE(ida.lotes[0].cuit, 20123456789LL);
    QCOMPARE(ida.lotes[0].numero, 1);
    QCOMPARE(ida.lotes[0].parcelas, 2LL);
    QCOMPARE(ida.lotes[1].parcelas, 2LL);
    QCOMPARE(ida.lotes[2].parcelas, 0LL);  // el lote sin parcelas también se nombra
    QCOMPARE(ida.lotes[3].cuit, 30712345678LL);
    QCOMPARE(ida.lotes[3].numero, -5);
    QCOMPARE(ida.lotes[0].resumen.size(), 64);
    QCOMPARE(contenido(calix).isEmpty(), false);
    QCOMPARE(volcado(calix), antes);  // el origen no se toca

    // En el servidor, los valores como eran.
    QCOMPARE(servidor
                 .Escalar(QStringLiteral("SELECT par_Calle FROM Parcelas WHERE par_Pda=4 AND "
                                         "numero=1"))
                 .toString(),
             QStringLiteral("O'Higgins \"Ñandú\" ºª½¿"));
    QCOMPARE(
        servidor.Escalar(QStringLiteral("SELECT par_Calle FROM Parcelas WHERE rowid=5")).toString(),
        QStringLiteral("a\\b\tc\nd\re"));
    // Rowids 1000 and 3. A third would mean that the empty text of rowid 77 had arrived as null.
    QCOMPARE(
        servidor.Escalar(QStringLiteral("SELECT count(*) FROM Parcelas WHERE par_ParL IS NULL"))
            .toInt(),
        2);
    QCOMPARE(servidor.Escalar(QStringLiteral("SELECT count(*) FROM ReservaParcela")).toInt(), 0);

    // De vuelta a un archivo nuevo: el mismo contenido, rowid y tipos incluidos (salvo la
    // reserva, que no viaja).
    QVERIFY(QFile::rename(calix, e.carpeta() + QStringLiteral("/original.mdb")));
    // The rename above is needed because AlArchivo refuses to write over an existing Calix.mdb; it
    // also keeps the original at hand to compare its indexes.
    const migracion::Resultado vuelta = migracion::AlArchivo(e.sesion());
    QStringList esperado = antes;
    esperado.removeIf(
        [](const QString& f) { return f.startsWith(QLatin1String("ReservaParcela")); });
    QCOMPARE(volcado(calix), esperado);
    QCOMPARE(indices(calix), indices(e.carpeta() + QStringLiteral("/original.mdb")));
    QCOMPARE(vuelta.lotes.size(), ida.lotes.size());
    // The summaries must match in both directions, so they have to depend on the values alone and
    // not on which database they were read from.
    for (int i = 0; i < ida.lotes.size(); ++i) {
        QCOMPARE(vuelta.lotes[i].resumen, ida.lotes[i].resumen);
    }
    for (int i = 0; i < ida.tablas.size(); ++i) {
        QCOMPARE(vuelta.tablas[i].nombre, ida.tablas[i].nombre);
        QCOMPARE(vuelta.tablas[i].resumen, ida.tablas[i].resumen);
    }
    QVERIFY(restosDePaso(e.carpeta()).isEmpty());

    // Lo que se agregue después en el servidor toma números nuevos.
    QCOMPARE(servidor
                 .Escalar(QStringLiteral("INSERT INTO HistorialOperadores (nombre) VALUES (?) "
                                         "RETURNING id"),
                          {QStringLiteral("nuevo")})
                 .toLongLong(),
             8LL);
    // The highest rowid copied was 1000, so this gets 1001, just as the operator above got 8 after
    // 7. A copy that brought explicit identifiers without moving the server's counters forward
    // would reuse low numbers and collide sooner or later.
    QCOMPARE(servidor
                 .Escalar(QStringLiteral("INSERT INTO Parcelas (cuit, numero, par_Planilla, "
                                         "par_Pdo, par_Pda, par_ParN) VALUES (1, 1, 1, 1, 1, 1) "
                                         "RETURNING rowid"))
                 .toLongLong(),
             1001LL);
}

void tst_migracion::archivoAnteriorSinTocarlo() {
    Entorno e;
    const QString calix = e.carpeta() + QStringLiteral("/Calix.mdb");
    llenarArchivo(calix);
    {
        // Un archivo de la versión anterior: sin supervisión ni reservas.
        CBaseDatos b;
        QVERIFY(b.Abrir(calix, QString(), false, false) == 0);
        for (const char* tabla : {"TrabajoOperador", "CargaParcela", "MuestraVerificacion",
                                  "ParcelaVerificada", "ReservaParcela", "UltimoDomicilio"}) {
            b.Ejecutar(QStringLiteral("DROP TABLE ") + QString::fromLatin1(tabla));
        }
        // Zero is what SQLite reports for a file whose user_version was never set.
        b.Ejecutar(QStringLiteral("PRAGMA user_version=0"));
    }
    // Read before arrancar, so the comparison at the end covers both start-up and the migration.
    const QByteArray original = contenido(calix);
    QVERIFY(e.arrancar());
    const migracion::Resultado r = migracion::AlServidor(e.sesion());
    QCOMPARE(r.lotes.size(), 4);
    // Three changes of event 1 and two of event 2: the history arrives in full even though six
    // other tables are absent from the file.
    QCOMPARE(e.sesion()
                 .conexionLocal.Escalar(QStringLiteral("SELECT count(*) FROM HistorialCambios"))
                 .toInt(),
             5);
    // Comparing bytes is stricter than comparing dumps: it would also notice a schema upgrade or a
    // new version number written to the source.
    QVERIFY(contenido(calix) == original);
    QVERIFY(restosDePaso(e.carpeta()).isEmpty());
}

// One occupied table of each kind, so checking that Varesta alone is empty would not be enough to
// pass.
void tst_migracion::destinoConDatos_data() {
    QTest::addColumn<QString>("tabla");
    QTest::addColumn<QString>("fila");
    QTest::newRow("lote") << "Varesta"
                          << "INSERT INTO Varesta (cuit, numero) VALUES (1, 1)";
    QTest::newRow("historial") << "HistorialOperadores"
                               << "INSERT INTO HistorialOperadores (nombre) VALUES ('x')";
    QTest::newRow("supervisión") << "TrabajoOperador"
                                 << "INSERT INTO TrabajoOperador (cuit, numero, operador, dia) "
                                    "VALUES (1, 1, 'x', '2024-01-01')";
}

void tst_migracion::destinoConDatos() {
    QFETCH(QString, tabla);
    QFETCH(QString, fila);
    Entorno e;
    llenarArchivo(e.carpeta() + QStringLiteral("/Calix.mdb"));
    QVERIFY(e.arrancar());
    CBaseDatos& servidor = e.sesion().conexionLocal;
    servidor.Ejecutar(fila);
    const QString error = errorDe([&] { migracion::AlServidor(e.sesion()); });
    // The message has to name both the destination and the table that holds data, so that whoever
    // reads it knows where to look.
    QVERIFY2(error.contains(servidor.Ruta()) && error.contains(tabla), qPrintable(error));
    QVERIFY(error.contains(QStringLiteral("vacía")));
    // Only the row inserted by the test remains: the refusal came without adding anything from the
    // file.
    QCOMPARE(filasEnServidor(servidor), 1LL);
}

void tst_migracion::archivoYaExiste() {
    Entorno e;
    const QString calix = e.carpeta() + QStringLiteral("/Calix.mdb");
    QVERIFY(e.arrancar());
    // The file is created after arrancar and is not a database, so the refusal must rest on its
    // mere existence and not on being able to open it.
    QFile f(calix);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("no es una base");
    f.close();
    const QString error = errorDe([&] { migracion::AlArchivo(e.sesion()); });
    QVERIFY2(error.contains(QStringLiteral("Ya existe")) && error.contains(calix),
             qPrintable(error));
    QCOMPARE(contenido(calix), QByteArray("no es una base"));
    QVERIFY(restosDePaso(e.carpeta()).isEmpty());
}

// Each row gives the direction, a statement that spoils the destination and a fragment of the
// expected message. Parcel changes must be reported under their lot, and history changes under
// their table.
void tst_migracion::diferenciaNoDejaNada_data() {
    QTest::addColumn<bool>("alArchivo");
    QTest::addColumn<QString>("cambio");
    QTest::addColumn<QString>("dice");
    const QString parcela =
        QStringLiteral("UPDATE Parcelas SET par_Calle='Otra' WHERE numero=2 AND par_Pdo=14");
    const QString historial =
        QStringLiteral("DELETE FROM HistorialCambios WHERE evento=2 AND columna=1");
    // Rowid 77 held an empty text, so this case passes only if the check tells empty from null.
    // The local nulo is an SQL statement and hides the null QVariant declared above.
    const QString nulo = QStringLiteral("UPDATE Parcelas SET par_ParL=NULL WHERE rowid=77");
    QTest::newRow("servidor parcela") << false << parcela << "Varesta 2";
    QTest::newRow("servidor historial") << false << historial << "HistorialCambios";
    QTest::newRow("servidor nulo") << false << nulo << "Varesta 2";
    // Lot 3 has no parcels, so its loss changes no parcel data and is noticed only if the lots
    // themselves are compared.
    QTest::newRow("servidor lote") << false << QStringLiteral("DELETE FROM Varesta WHERE numero=3")
                                   << "Varesta 3 del C.U.I.T. 20123456789 no llegó";
    QTest::newRow("archivo parcela") << true << parcela << "Varesta 2";
    QTest::newRow("archivo historial") << true << historial << "HistorialCambios";
}

// Una fila que el destino no guardó como vino (aquí la cambia el gancho de la prueba) se nota en
// la comprobación, que lo dice y deshace todo.
void tst_migracion::diferenciaNoDejaNada() {
    QFETCH(bool, alArchivo);
    QFETCH(QString, cambio);
    QFETCH(QString, dice);
    Entorno e;
    const QString calix = e.carpeta() + QStringLiteral("/Calix.mdb");
    llenarArchivo(calix);
    QVERIFY(e.arrancar());
    CBaseDatos& servidor = e.sesion().conexionLocal;
    // To test the way back, the server is filled first from the same file, which is then removed
    // because AlArchivo does not accept an existing one.
    if (alArchivo) {
        migracion::AlServidor(e.sesion());
        QVERIFY(QFile::remove(calix));
    }
    // Taken after that preparation: a failed copy to the file must leave the server as full as it
    // was, and a failed copy to the server must add nothing to it.
    const qint64 filasAntes = filasEnServidor(servidor);
    migracion::Opciones opciones;
    // The hook receives the destination's connection, so the same statement works against the
    // server or against the file being written.
    opciones.antesDeComprobar = [&](CBaseDatos& destino) { destino.Ejecutar(cambio); };
    const QString error = errorDe([&] {
        alArchivo ? migracion::AlArchivo(e.sesion(), opciones)
                  : migracion::AlServidor(e.sesion(), opciones);
    });
    QVERIFY2(error.contains(dice) && error.contains(QStringLiteral("No se copió nada")),
             qPrintable(error));
    QCOMPARE(filasEnServidor(servidor), filasAntes);
    // Going to the file, no Calix.mdb may appear; going to the server, the source must still be
    // there.
    QCOMPARE(QFileInfo::exists(calix), !alArchivo);
    QVERIFY(restosDePaso(e.carpeta()).isEmpty());
    // Sin el cambio, la misma migración pasa.
    if (alArchivo) {
        migracion::AlArchivo(e.sesion());
        QVERIFY(QFileInfo::exists(calix));
    } else {
        // AlServidor rejects a server with data, so getting through here also shows that the
        // failed attempt left it empty.
        QCOMPARE(migracion::AlServidor(e.sesion()).lotes.size(), 4);
    }
}

void tst_migracion::lineaDeOrdenes() {
    Entorno e;
    llenarArchivo(e.carpeta() + QStringLiteral("/Calix.mdb"));
    // There is no arrancar in this test: the command has to open the file and the server by
    // itself, from the arguments built for this environment.
    const cli::Corrida ida = cli::correr(cli::argumentos(e, {QStringLiteral("migrar")}));
    QVERIFY2(ida.estado == 0, qPrintable(ida.errores));
    const QStringList lineas = ida.salida.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The output has one line for each of the four lots and then one for each migrated table.
    QCOMPARE(lineas.size(), 4 + migracion::TablasMigradas().size());
    // The fields, separated by tabs, are cuit, numero, parcels, sixteen hexadecimal digits and the
    // result. The first lot has two parcels, hence 1 and then 2.
    static const QRegularExpression lote(QStringLiteral("^20123456789\t1\t2\t[0-9a-f]{16}\tok$"));
    QVERIFY2(lote.match(lineas[0]).hasMatch(), qPrintable(lineas[0]));
    QVERIFY(lineas[3].startsWith(QStringLiteral("30712345678\t-5\t1\t")));
    // Five is the total of Parcelas: rowids 1000, 5, 77, 78 and 3.
    QVERIFY(lineas.contains(QRegularExpression(QStringLiteral("^Parcelas\t5\t[0-9a-f]{16}\tok$"))));
    // Una segunda vez el servidor ya tiene datos; una opción desconocida es un error de uso.
    const cli::Corrida otra = cli::correr(cli::argumentos(e, {QStringLiteral("migrar")}));
    QCOMPARE(otra.estado, 1);
    QVERIFY2(otra.errores.contains(QStringLiteral("ya tiene datos")), qPrintable(otra.errores));
    // The exit status separates the cases: 0 when the copy succeeds, 1 when the migration is
    // refused and 2 when the arguments are wrong.
    QCOMPARE(cli::correr(cli::argumentos(e, {QStringLiteral("migrar"), QStringLiteral("--otra")}))
                 .estado,
             2);
}

void tst_migracion::sinServidor() {
    Entorno e;
    const cli::Corrida r = cli::correr(cli::argumentos(e, {QStringLiteral("migrar")}));
    QCOMPARE(r.estado, 1);
    QVERIFY2(r.errores.contains(QStringLiteral("no nombra un servidor")), qPrintable(r.errores));
    // No se arrancó: no quedó un Calix.mdb nuevo.
    QVERIFY(!QFileInfo::exists(e.carpeta() + QStringLiteral("/Calix.mdb")));
}

// Lo que deja una copia al archivo cortada (kill -9: el archivo de paso, su diario y el candado
// de un proceso que ya no está) lo borran el arranque y la copia siguiente; lo de una copia que
// sigue en curso queda.
void tst_migracion::restosDeUnaCopiaCortada() {
    Entorno e;
    const QDir carpeta(e.carpeta());
    QProcess terminado;
    terminado.start(QStringLiteral("true"), {});
    QVERIFY(terminado.waitForStarted());
    // The number is read while the process has not yet been waited for, because QProcess returns 0
    // once it has finished.
    const qint64 pidMuerto = terminado.processId();
    QVERIFY(terminado.waitForFinished());
    auto escribir = [&](const QString& nombre, const QByteArray& contenido) {
        QFile f(carpeta.filePath(nombre));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(contenido);
    };
    // Writes the step file and its journal, and on request a lock in QLockFile's layout: process,
    // application and host, one per line. The host must be this machine's, since QLockFile can
    // tell that a process is gone only on its own host.
    auto resto = [&](const QString& sufijo, bool conCandado) {
        const QString nombre = QStringLiteral("Calix.mdb.migrando-") + sufijo;
        escribir(nombre, QByteArray(4096, 'x'));
        escribir(nombre + QStringLiteral("-journal"), QByteArray(512, 'j'));
        if (conCandado) {
            escribir(nombre + QStringLiteral(".candado"), QStringLiteral("%1\ncalix-cli\n%2\n")
                                                              .arg(pidMuerto)
                                                              .arg(QSysInfo::machineHostName())
                                                              .toUtf8());
        }
    };
    // Two kinds of remains that must go: one whose lock names a finished process and one with no
    // lock at all.
    resto(QStringLiteral("Cortad"), true);
    resto(QStringLiteral("Viejo1"), false);
    // Una copia en curso: su candado lo tiene este proceso.
    QLockFile enCurso(carpeta.filePath(QStringLiteral("Calix.mdb.migrando-EnCurs.candado")));
    // Zero turns off expiry by age for this lock object, which by default is thirty seconds.
    enCurso.setStaleLockTime(0);
    QVERIFY(enCurso.lock());
    // Without a lock of its own, because enCurso has already created the file with that name and
    // writing it here would replace the contents of the real one.
    resto(QStringLiteral("EnCurs"), false);
    const QStringList suya{QStringLiteral("Calix.mdb.migrando-EnCurs"),
                           QStringLiteral("Calix.mdb.migrando-EnCurs-journal"),
                           QStringLiteral("Calix.mdb.migrando-EnCurs.candado")};

    QVERIFY(e.arrancar());
    QCOMPARE(restosDePaso(e.carpeta()), suya);

    // Created after arrancar, so this time only AlArchivo can have removed it.
    resto(QStringLiteral("Otra12"), true);
    migracion::AlArchivo(e.sesion());
    QVERIFY(QFileInfo::exists(carpeta.filePath(QStringLiteral("Calix.mdb"))));
    QCOMPARE(restosDePaso(e.carpeta()), suya);
    // Unlocking deletes the lock file and leaves the step file and journal without an owner, like
    // those of Viejo1, so the next copy must clear them too. Calix.mdb is removed first because
    // AlArchivo would otherwise stop at the existing file.
    enCurso.unlock();
    QVERIFY(QFile::remove(carpeta.filePath(QStringLiteral("Calix.mdb"))));
    migracion::AlArchivo(e.sesion());
    QCOMPARE(restosDePaso(e.carpeta()), QStringList());
}

QTEST_GUILESS_MAIN(tst_migracion)
#include "tst_migracion.moc"
