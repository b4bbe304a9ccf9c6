/*
 * Checks CBaseDatos against real SQLite files: opening modes, lock waits, record sets, searches,
 * error translation, nested transactions and SQL literals. init hands each test function and data
 * row a fresh temporary folder, and crearBase fills it with the three-row table t that most of the
 * database tests start from. A failure can reach the test as the return value of Abrir, as a
 * thrown ErrorBase or through Traducir, and the expected numbers tie these routes together: a
 * repeated key is 3022 both when thrown and when translated by hand. Tests with a _data partner
 * run once per row of it.
 */
#include <sqlite3.h>

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include "services/CBaseDatos.h"

class tst_basedatos : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // QtTest calls init before each test function and again before each data row, so rows cannot
    // see files left by earlier ones.
    void init();
    void abrirFallas_data();
    void abrirFallas();
    void exclusivaTomadaPorOtro();
    void esperaOcupado_data();
    void esperaOcupado();
    void soloLecturaNoEscribe();
    void registrosNavegarAgregarEditar();
    void sinRegistroActivo();
    void buscarPrimeroYCriterio();
    void buscarEnElOrden_data();
    void buscarEnElOrden();
    void buscarTrasCambios();
    void erroresDelMotor_data();
    void erroresDelMotor();
    void codigosExtendidos();
    void archivoDanado_data();
    void archivoDanado();
    void transaccionesAnidadas();
    void literales_data();
    void literales();

  private:
    QString crearBase(const QString& nombre);
    // Held by pointer so that init can swap in a new folder; destroying the old QTemporaryDir
    // removes its files.
    std::unique_ptr<QTemporaryDir> dir_;
};

void tst_basedatos::init() {
    dir_ = std::make_unique<QTemporaryDir>();
}

// Returns the path, not the connection: b is local and gone by the time the caller opens the file
// with the mode under test. Many expected values below rest on these three rows, so changing them
// breaks searches, counts and key collisions elsewhere.
QString tst_basedatos::crearBase(const QString& nombre) {
    const QString ruta = dir_->filePath(nombre);
    CBaseDatos b;
    b.Crear(ruta);
    // The default 'x' of b is what a later test reads back after adding a row without b, and the
    // primary key on a is what provokes the 3022 cases.
    b.Ejecutar(QStringLiteral(
        "CREATE TABLE t (a INTEGER PRIMARY KEY, b TEXT DEFAULT 'x', c INTEGER DEFAULT 0) STRICT"));
    b.Ejecutar(QStringLiteral("INSERT INTO t (a, b) VALUES (1, 'uno'), (2, 'dos'), (3, 'tres')"));
    return ruta;
}

void tst_basedatos::abrirFallas_data() {
    QTest::addColumn<QString>("caso");
    QTest::addColumn<bool>("soloLectura");
    QTest::addColumn<int>("numero");
    QTest::newRow("no existe") << "falta" << false << 3024;
    QTest::newRow("no es base") << "texto" << false << 3343;
    QTest::newRow("carpeta") << "carpeta" << true << 3024;
    // The same write-protected file appears twice: asking for write access gives 3051, asking for
    // read-only access gives 0, so the number depends on the request as well as on the file.
    QTest::newRow("archivo de sólo lectura") << "atributo" << false << 3051;
    QTest::newRow("sólo lectura pedido") << "atributo" << true << 0;
}

void tst_basedatos::abrirFallas() {
    QFETCH(QString, caso);
    QFETCH(bool, soloLectura);
    QFETCH(int, numero);
    // For the missing-file row nothing is created here, so the path stays free and Abrir must
    // answer 3024.
    QString ruta = dir_->filePath(QStringLiteral("x.mdb"));
    if (caso == QLatin1String("texto")) {
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("esto no es una base de datos, es texto comun y corriente...........");
    } else if (caso == QLatin1String("carpeta")) {
        QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("x.mdb")));
    } else if (caso == QLatin1String("atributo")) {
        ruta = crearBase(QStringLiteral("x.mdb"));
        QFile::setPermissions(ruta, QFile::ReadOwner | QFile::ReadUser);
    }
    // Taken after the fixture is in place and before Abrir, to be compared at the end. A missing
    // path or a folder has no bytes to read and yields an empty array.
    const QByteArray antes = QFileInfo(ruta).isFile() ? [&] {
        QFile f(ruta);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }() : QByteArray();
    CBaseDatos b;
    // Starts at -1, which no row expects, so the later comparison proves that Abrir filled in the
    // output number.
    int n = -1;
    QString texto;
    QCOMPARE(b.Abrir(ruta, QStringLiteral("vopk"), false, soloLectura, &n, &texto), numero);
    if (numero != 0) {
        QCOMPARE(n, numero);
        QVERIFY(!texto.isEmpty());
        QVERIFY(!b.EstaAbierta());
    }
    // Closed before the bytes are read again, so the comparison also covers whatever closing might
    // write. Cerrar is called here on failed openings too.
    b.Cerrar();
    if (QFileInfo(ruta).isFile()) {
        QFile f(ruta);
        f.open(QIODevice::ReadOnly);
        QCOMPARE(f.readAll(), antes);  // el archivo queda como estaba
    }
}

void tst_basedatos::exclusivaTomadaPorOtro() {
    const QString ruta = crearBase(QStringLiteral("x.mdb"));
    // Otra conexión toma el archivo en forma exclusiva y lo retiene.
    auto otro = std::make_unique<CBaseDatos>();
    QCOMPARE(otro->Abrir(ruta, QStringLiteral("vopk"), true, false), 0);
    CBaseDatos compartida;
    const int n = compartida.Abrir(ruta, QStringLiteral("vopk"), false, false);
    // Either number is accepted for a file held by another connection, in shared and in exclusive
    // mode alike.
    QVERIFY2(n == 3356 || n == 3045, qPrintable(QString::number(n)));
    CBaseDatos exclusiva;
    const int m = exclusiva.Abrir(ruta, QStringLiteral("vopk"), true, false);
    QVERIFY2(m == 3356 || m == 3045, qPrintable(QString::number(m)));
    otro.reset();
    // Reuses the object whose first Abrir failed: a refused opening must leave it able to open
    // once the holder is gone.
    QCOMPARE(compartida.Abrir(ruta, QStringLiteral("vopk"), false, false), 0);
}

void tst_basedatos::esperaOcupado_data() {
    QTest::addColumn<QByteArray>("variable");  // vacía: sin la variable
    QTest::addColumn<int>("espera");
    QTest::newRow("sin variable: la de la aplicación") << QByteArray() << 2000;
    QTest::newRow("la de las pruebas") << QByteArray("100") << 100;
    QTest::newRow("sin espera") << QByteArray("0") << 0;
    // Values that cannot be used fall back to 2000 instead of being clamped: text, a negative
    // number, and 600000, which is over the limit of one minute. Zero is valid and means no wait.
    QTest::newRow("no es un número") << QByteArray("rápido") << 2000;
    QTest::newRow("negativa") << QByteArray("-5") << 2000;
    QTest::newRow("más de un minuto") << QByteArray("600000") << 2000;
}

void tst_basedatos::esperaOcupado() {
    // Cada conexión nace con la espera del proceso y la aplica al motor al abrir o al crear;
    // cambiarla con la base abierta vale desde la sentencia siguiente.
    QFETCH(QByteArray, variable);
    QFETCH(int, espera);
    const QByteArray antes = qgetenv(CBaseDatos::VariableEsperaOcupado);
    // qgetenv gives an empty array both for an unset variable and for an empty one, so whether it
    // existed is recorded apart; otherwise the restore could not tell which state to return to.
    const bool habia = qEnvironmentVariableIsSet(CBaseDatos::VariableEsperaOcupado);
    if (variable.isEmpty()) {
        qunsetenv(CBaseDatos::VariableEsperaOcupado);
    } else {
        qputenv(CBaseDatos::VariableEsperaOcupado, variable);
    }
    const QString ruta = dir_->filePath(QStringLiteral("espera.mdb"));
    // Both connections must be constructed while the variable holds the test value, because that
    // is when they take their wait.
    CBaseDatos creada;
    creada.Crear(ruta);
    CBaseDatos abierta;
    const int n = abierta.Abrir(ruta, QString(), false, false);
    // Restored before the first QCOMPARE: a failed check returns from the function at once and
    // would leave the altered variable for the rows and tests that follow.
    if (habia) {
        qputenv(CBaseDatos::VariableEsperaOcupado, antes);
    } else {
        qunsetenv(CBaseDatos::VariableEsperaOcupado);
    }
    QCOMPARE(n, 0);
    QCOMPARE(CBaseDatos::EsperaOcupadoMs, 2000);
    for (CBaseDatos* b : {&creada, &abierta}) {
        QCOMPARE(b->EsperaOcupado(), espera);
        QCOMPARE(b->Escalar(QStringLiteral("PRAGMA busy_timeout")).toInt(), espera);
    }
    abierta.FijarEsperaOcupado(300);
    QCOMPARE(abierta.Escalar(QStringLiteral("PRAGMA busy_timeout")).toInt(), 300);
    // A wait set before opening must survive Abrir: the engine reports 50, not the wait the object
    // was born with. Opening read-only makes no difference.
    CBaseDatos fijadaAntes;
    fijadaAntes.FijarEsperaOcupado(50);
    QCOMPARE(fijadaAntes.Abrir(ruta, QString(), false, true), 0);
    QCOMPARE(fijadaAntes.Escalar(QStringLiteral("PRAGMA busy_timeout")).toInt(), 50);
}

void tst_basedatos::soloLecturaNoEscribe() {
    const QString ruta = crearBase(QStringLiteral("x.mdb"));
    CBaseDatos b;
    QCOMPARE(b.Abrir(ruta, QStringLiteral("vopk"), false, true), 0);
    try {
        b.Ejecutar(QStringLiteral("DELETE FROM t"));
        // QFAIL leaves the function, so the catch block is reached only by a thrown ErrorBase. The
        // later tests with this shape work the same way.
        QFAIL("debió fallar");
    } catch (const ErrorBase& e) {
        QCOMPARE(e.numero(), 3027);
    }
    // Counts through the same connection after the refusal: reading still works and the three rows
    // remain.
    QCOMPARE(b.Escalar(QStringLiteral("SELECT count(*) FROM t")).toInt(), 3);
}

void tst_basedatos::registrosNavegarAgregarEditar() {
    CBaseDatos b;
    QCOMPARE(b.Abrir(crearBase(QStringLiteral("x.mdb")), {}, false, false), 0);
    // Descending order gives a = 3, 2, 1, so the first row is 3 and the last is 'uno'.
    auto r = b.AbrirConsulta(QStringLiteral("select * from t order by a desc"));
    QCOMPARE(r->CantidadRegistros(), 3);
    QCOMPARE(r->Campos(),
             (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    r->MoverPrimero();
    // Asked for as A although the field is a: field names are matched without regard to case.
    QCOMPARE(r->Valor(QStringLiteral("A")).toInt(), 3);
    r->MoverUltimo();
    QCOMPARE(r->Valor(QStringLiteral("b")).toString(), QStringLiteral("uno"));
    // One step past the last row is allowed and sets Fin; it does not throw.
    r->MoverSiguiente();
    QVERIFY(r->Fin());

    r->AgregarNuevo();
    r->Fijar(QStringLiteral("a"), 9);
    r->Actualizar();
    // Needed before reading or editing, since it makes the added row the current one. The value of
    // b then comes from the database, as the test never set it.
    r->IrAUltimoModificado();
    QCOMPARE(r->Valor(QStringLiteral("b")).toString(),
             QStringLiteral("x"));  // el defecto del motor
    r->Editar();
    r->Fijar(QStringLiteral("b"), QStringLiteral("nueve"));
    r->Actualizar();
    QCOMPARE(b.Escalar(QStringLiteral("SELECT b FROM t WHERE a=9")).toString(),
             QStringLiteral("nueve"));

    // The condition rejects each row, so the set is empty yet still knows its table and accepts a
    // new record. Key 1 is already in t, which makes Actualizar fail with 3022, not AgregarNuevo.
    auto vacio = b.AbrirConsulta(QStringLiteral("select * from t where False"));
    QCOMPARE(vacio->CantidadRegistros(), 0);
    vacio->AgregarNuevo();
    vacio->Fijar(QStringLiteral("a"), 1);
    try {
        vacio->Actualizar();
        QFAIL("clave repetida");
    } catch (const ErrorBase& e) {
        QCOMPARE(e.numero(), 3022);
    }
    auto instantanea = b.AbrirConsulta(QStringLiteral("select * from t"), CBaseDatos::Instantanea);
    // A snapshot refuses at AgregarNuevo itself, before any field is set.
    QVERIFY_THROWS_EXCEPTION(ErrorBase, instantanea->AgregarNuevo());
}

void tst_basedatos::sinRegistroActivo() {
    CBaseDatos b;
    QCOMPARE(b.Abrir(crearBase(QStringLiteral("x.mdb")), {}, false, false), 0);
    // No row has a above 10, so there is no current record and reading a field throws 3021 instead
    // of giving an empty value.
    auto r = b.AbrirConsulta(QStringLiteral("select * from t where a > 10"));
    try {
        r->Valor(QStringLiteral("a"));
        QFAIL("debió fallar");
    } catch (const ErrorBase& e) {
        QCOMPARE(e.numero(), 3021);
    }
}

void tst_basedatos::buscarPrimeroYCriterio() {
    CBaseDatos b;
    QCOMPARE(b.Abrir(crearBase(QStringLiteral("x.mdb")), {}, false, false), 0);
    // The criterion can use grito, which exists in the query but not in table t.
    auto r = b.AbrirConsulta(QStringLiteral("select *, b || '!' as grito from t order by b"));
    QVERIFY(r->BuscarPrimero(QStringLiteral("grito='tres!'")));
    QCOMPARE(r->Valor(QStringLiteral("a")).toInt(), 3);
    QVERIFY(!r->BuscarPrimero(QStringLiteral("a=99")));
    QVERIFY(r->SinCoincidencia());

    // Muchas filas: la búsqueda va por tandas y da la primera en el orden de la consulta.
    b.Ejecutar(
        QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 10 UNION ALL SELECT x + 1 FROM n "
                       "WHERE x < 20009) INSERT INTO t (a, b) SELECT x, 'n' || x FROM n"));
    auto muchas = b.AbrirConsulta(QStringLiteral("select * from t order by a"));
    // Matches n2000 and also n20000 to n20009; ordered by a, the first is 2000. The recursive
    // insert adds 20000 rows, 10 to 20009, after the original three.
    QVERIFY(muchas->BuscarPrimero(QStringLiteral("b LIKE 'n2000%'")));
    QCOMPARE(muchas->Valor(QStringLiteral("a")).toInt(), 2000);
    QVERIFY(muchas->BuscarPrimero(QStringLiteral("a > 20005")));
    QCOMPARE(muchas->Valor(QStringLiteral("a")).toInt(), 20006);
}

void tst_basedatos::buscarEnElOrden_data() {
    QTest::addColumn<QString>("consulta");
    QTest::addColumn<QVariantList>("parametros");
    QTest::addColumn<QString>("criterio");
    QTest::addColumn<QString>("esperado");  // columna b de la fila hallada; vacío: ninguna
    QTest::newRow("orden descendente")
        << "select * from t order by a desc" << QVariantList{} << "a < 3"
        << "dos";
    QTest::newRow("sin orden") << "select * from t" << QVariantList{} << "a >= 2"
                               << "dos";
    // The query ends in a semicolon on purpose of coverage: searching must cope with it as well as
    // with the calculated column.
    QTest::newRow("columna calculada")
        << "select *, b || '!' as grito from t order by b;" << QVariantList{} << "grito = 'tres!'"
        << "tres";
    // The criterion holds for both remaining rows, 2 and 3, so the answer depends on the order: b
    // descending puts 'tres' before 'dos'. The query's own parameter must still apply during the
    // search.
    QTest::newRow("con parámetros")
        << "select * from t where a > ? order by b desc" << QVariantList{1} << "a > 0"
        << "tres";
    // Groups come out as uno, tres, dos; n is 1 in each, and b < 'tres' leaves 'dos'. These rows
    // match no single table row by key.
    QTest::newRow("agrupada") << "select b, count(*) as n from t group by b order by b desc"
                              << QVariantList{} << "n = 1 and b < 'tres'"
                              << "dos";
    QTest::newRow("ninguna") << "select * from t order by a" << QVariantList{} << "a = 99"
                             << "";
}

void tst_basedatos::buscarEnElOrden() {
    QFETCH(QString, consulta);
    QFETCH(QVariantList, parametros);
    QFETCH(QString, criterio);
    QFETCH(QString, esperado);
    CBaseDatos b;
    QCOMPARE(b.Abrir(crearBase(QStringLiteral("x.mdb")), {}, false, false), 0);
    auto r = b.AbrirConsulta(consulta, CBaseDatos::Dinamico, parametros);
    // Starts from the last row to show that BuscarPrimero searches from the beginning, not from
    // the current position.
    r->MoverUltimo();
    QCOMPARE(r->BuscarPrimero(criterio), !esperado.isEmpty());
    QCOMPARE(r->SinCoincidencia(), esperado.isEmpty());
    if (!esperado.isEmpty()) {
        QCOMPARE(r->Valor(QStringLiteral("b")).toString(), esperado);
    }
    try {
        // The second equals sign is a syntax error, so 3075 is expected in each row, even for the
        // grouped query, which has no column a.
        r->BuscarPrimero(QStringLiteral("a = = 1"));
        QFAIL("debió fallar");
    } catch (const ErrorBase& e) {
        QCOMPARE(e.numero(), 3075);
    }
}

void tst_basedatos::buscarTrasCambios() {
    CBaseDatos b;
    QCOMPARE(b.Abrir(crearBase(QStringLiteral("x.mdb")), {}, false, false), 0);
    // Otro cambió la tabla después de abrir: vale la fila guardada, no la posición de ahora.
    auto r = b.AbrirConsulta(QStringLiteral("select * from t order by a"));
    b.Ejecutar(QStringLiteral("DELETE FROM t WHERE a = 1"));
    QVERIFY(r->BuscarPrimero(QStringLiteral("a = 3")));
    // Positions count from 0 over the rows as they were when opened: 1, 2, 3. Row 3 is therefore
    // at 2, although the table now holds it second.
    QCOMPARE(r->Posicion(), 2);
    QCOMPARE(r->Valor(QStringLiteral("b")).toString(), QStringLiteral("tres"));

    // Una fila agregada queda en el conjunto aunque no cumpla la condición de la consulta, y
    // una editada se busca por sus valores nuevos.
    auto d = b.AbrirConsulta(QStringLiteral("select * from t where a < 3 order by a desc"));
    d->AgregarNuevo();
    d->Fijar(QStringLiteral("a"), 9);
    d->Fijar(QStringLiteral("b"), QStringLiteral("nueve"));
    d->Actualizar();
    d->MoverPrimero();
    d->Editar();
    d->Fijar(QStringLiteral("b"), QStringLiteral("zzz"));
    d->Actualizar();
    QVERIFY(d->BuscarPrimero(QStringLiteral("b = 'nueve'")));
    QCOMPARE(d->Posicion(), 1);  // quedaban 2 y la nueva
    // Both 'zzz' and 'nueve' satisfy this, and the edited row comes first in the set, so position
    // 0 wins.
    QVERIFY(d->BuscarPrimero(QStringLiteral("b >= 'nueve'")));
    QCOMPARE(d->Posicion(), 0);
    QCOMPARE(d->Valor(QStringLiteral("b")).toString(), QStringLiteral("zzz"));
    // The old value of the edited row must no longer be found.
    QVERIFY(!d->BuscarPrimero(QStringLiteral("b = 'dos'")));
}

void tst_basedatos::erroresDelMotor_data() {
    QTest::addColumn<QString>("sentencia");
    QTest::addColumn<int>("numero");
    QTest::addColumn<QString>("nombra");  // lo que la descripción debe nombrar
    QTest::newRow("clave principal") << "INSERT INTO r (id) VALUES (1)" << 3022 << "";
    QTest::newRow("índice único") << "INSERT INTO r (id, u) VALUES (2, 'a')" << 3022 << "";
    // Rows breaking a named CHECK expect a number specific to that rule and the column in quotes;
    // the unnamed CHECK on libre gets the general 3317.
    QTest::newRow("largo") << "INSERT INTO r (cod) VALUES ('abcd')" << 3163 << "'cod'";
    QTest::newRow("rango") << "UPDATE r SET n = 40000" << 3349 << "'n'";
    QTest::newRow("sí/no") << "UPDATE r SET s = 2" << 3421 << "'s'";
    QTest::newRow("regla sin nombre") << "UPDATE r SET libre = 0" << 3317 << "";
    QTest::newRow("requerido") << "UPDATE r SET req = NULL" << 3314 << "r.req";
    // Text in n would also break its range CHECK, but the strict type error is the one expected:
    // 3421 and not 3349.
    QTest::newRow("tipo estricto") << "UPDATE r SET n = 'texto'" << 3421 << "r.n";
    QTest::newRow("tabla") << "SELECT * FROM nada" << 3078 << "nada";
    QTest::newRow("columna") << "SELECT nada FROM r" << 3061 << "nada";
    QTest::newRow("sintaxis") << "SELEC 1" << 3075 << "";
}

void tst_basedatos::erroresDelMotor() {
    QFETCH(QString, sentencia);
    QFETCH(int, numero);
    QFETCH(QString, nombra);
    CBaseDatos b;
    b.Crear(dir_->filePath(QStringLiteral("r.mdb")));
    b.Ejecutar(QStringLiteral(
        "CREATE TABLE r (id INTEGER PRIMARY KEY, cod TEXT CONSTRAINT largo_cod "
        "CHECK (length(cod) <= 3), n INTEGER CONSTRAINT rango_n CHECK (n BETWEEN -32768 AND "
        "32767), s INTEGER CONSTRAINT sino_s CHECK (s IN (0, 1)), req TEXT NOT NULL DEFAULT '', "
        "libre INTEGER CHECK (libre > 0), u TEXT UNIQUE) STRICT"));
    // The UPDATE cases need an existing row, since an update touching no rows breaks no
    // constraint. Its id 1 and u 'a' are also the values the two repeated-key cases collide with.
    b.Ejecutar(QStringLiteral("INSERT INTO r (id, u) VALUES (1, 'a')"));
    try {
        b.Ejecutar(sentencia);
        QFAIL("debió fallar");
    } catch (const ErrorBase& e) {
        QCOMPARE(e.numero(), numero);
        // An empty nombra is contained in any text, so for those rows the number alone decides.
        QVERIFY2(e.descripcion().contains(nombra), qPrintable(e.descripcion()));
    }
}

void tst_basedatos::codigosExtendidos() {
    // Quien usa Qt SQL directo sobre la conexión también recibe el código extendido.
    CBaseDatos b;
    QCOMPARE(b.Abrir(crearBase(QStringLiteral("x.mdb")), {}, false, false), 0);
    QSqlQuery q(b.db());
    QVERIFY(!q.exec(QStringLiteral("INSERT INTO t (a) VALUES (1)")));
    // The extended code tells a primary key failure from other constraint failures; the basic
    // SQLITE_CONSTRAINT would not. Qt hands it over as text, hence the conversion.
    QCOMPARE(q.lastError().nativeErrorCode(), QString::number(SQLITE_CONSTRAINT_PRIMARYKEY));
    QCOMPARE(CBaseDatos::Traducir(q.lastError(), b.Ruta()).numero(), 3022);
}

void tst_basedatos::archivoDanado_data() {
    QTest::addColumn<qint64>("desde");
    QTest::addColumn<QByteArray>("bytes");
    // La página 2 es la raíz de la tabla: su contenido pisado.
    QTest::newRow("páginas pisadas") << qint64(4096) << QByteArray(4096, '\xA5');
    // Un tamaño de página imposible en la cabecera: el motor ya no la reconoce como base.
    QTest::newRow("cabecera dañada") << qint64(16) << QByteArray("\x00\x03", 2);
}

void tst_basedatos::archivoDanado() {
    QFETCH(qint64, desde);
    QFETCH(QByteArray, bytes);
    const QString ruta = crearBase(QStringLiteral("x.mdb"));
    {
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Makes sure the bytes replace existing content instead of lengthening the file: the first
        // row needs at least 4096 + 4096 = 8192 bytes.
        QVERIFY(f.size() >= desde + bytes.size());
        f.seek(desde);
        f.write(bytes);
    }
    CBaseDatos b;
    int numero = 0;
    QString texto;
    try {
        // Damage may show at opening, through the returned number, or later when the table is
        // read, through an exception. Both routes fill numero and texto, so the checks below are
        // shared.
        if (b.Abrir(ruta, {}, false, false, &numero, &texto) == 0) {
            b.Escalar(QStringLiteral("SELECT count(*) FROM t"));
            QFAIL("debió fallar");
        }
    } catch (const ErrorBase& e) {
        numero = e.numero();
        texto = e.descripcion();
    }
    QCOMPARE(numero, 3049);
    QCOMPARE(texto,
             QStringLiteral("La base de datos '%1' está dañada. Restaure una copia de respaldo.")
                 .arg(ruta));
}

void tst_basedatos::transaccionesAnidadas() {
    CBaseDatos b;
    QCOMPARE(b.Abrir(crearBase(QStringLiteral("x.mdb")), {}, false, false), 0);
    b.IniciarTransaccion();
    b.Ejecutar(QStringLiteral("INSERT INTO t (a) VALUES (10)"));
    b.IniciarTransaccion();
    b.Ejecutar(QStringLiteral("INSERT INTO t (a) VALUES (11)"));
    // Undoes the innermost open block: 11 is dropped while 10 waits for the outer confirmation.
    // Each start is matched by one undo or confirm, which brings the depth back to 0.
    b.DeshacerTransaccion();  // sólo el bloque interior
    b.ConfirmarTransaccion();
    QCOMPARE(b.Escalar(QStringLiteral("SELECT group_concat(a) FROM t WHERE a >= 10")).toString(),
             QStringLiteral("10"));
    QCOMPARE(b.ProfundidadTransaccion(), 0);
}

void tst_basedatos::literales_data() {
    QTest::addColumn<QVariant>("valor");
    QTest::addColumn<QString>("literal");
    QTest::newRow("comilla") << QVariant(QStringLiteral("O'Higgins")) << "'O''Higgins'";
    // Each inner quote is doubled, so the whole value stays a single text literal inside a
    // statement.
    QTest::newRow("inyección") << QVariant(QStringLiteral("1' or '1'='1")) << "'1'' or ''1''=''1'";
    QTest::newRow("nulo") << QVariant() << "NULL";
    // A double without decimals must come out as plain digits, with no exponent or decimal point,
    // even beyond the 32-bit integer range.
    QTest::newRow("cuit como doble") << QVariant(20123456789.0) << "20123456789";
    QTest::newRow("fecha") << QVariant(QDateTime(QDate(2008, 3, 14), QTime(10, 22, 33)))
                           << "'2008-03-14 10:22:33'";
    QTest::newRow("lógico") << QVariant(true) << "TRUE";
}

void tst_basedatos::literales() {
    QFETCH(QVariant, valor);
    QFETCH(QString, literal);
    QCOMPARE(LiteralSql(valor), literal);
}

QTEST_GUILESS_MAIN(tst_basedatos)
#include "tst_basedatos.moc"
