/*
 * Runs the transaction guard and the prepared statement against a real SQLite file. Before each
 * test a new temporary folder receives a database whose table t holds the single row 1, and each
 * test then opens its own connections on that path. Results are read in three ways: the nesting
 * depth the connection reports, the keys left in t, and the number carried by ErrorBase. Tests
 * that promise an untouched file also compare its bytes, taken before the work and again after the
 * connection is closed.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "services/CBaseDatos.h"
#include "services/Transaccion.h"

// La guardia de transacción y la sentencia preparada: deshacer en toda salida, el primer error
// es el que se informa y el archivo queda como estaba.
class tst_transaccion : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void init();
    void anidadas();
    void excepcionDeshace();
    void confirmarFalla();
    void motorYaDeshizo();
    void discoLleno_data();
    void discoLleno();
    void escritorOcupado();
    void sentencia();

  private:
    QByteArray contenido() const;
    QString valores(CBaseDatos& b);
    std::unique_ptr<QTemporaryDir> dir_;
    QString ruta_;
};

// Qt Test calls this before each test function and before each data row, so no test sees another's
// rows. The connection is local and is gone before the test opens its own. Replacing dir_ destroys
// the previous QTemporaryDir, which deletes its folder.
void tst_transaccion::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    ruta_ = dir_->filePath(QStringLiteral("x.mdb"));
    CBaseDatos b;
    b.Crear(ruta_);
    // INTEGER PRIMARY KEY makes a unique, so with row 1 in place a later insert of 1 is the
    // duplicate-key failure the tests provoke.
    b.Ejecutar(QStringLiteral("CREATE TABLE t (a INTEGER PRIMARY KEY, b TEXT) STRICT"));
    b.Ejecutar(QStringLiteral("INSERT INTO t VALUES (1, 'uno')"));
}

QByteArray tst_transaccion::contenido() const {
    QFile f(ruta_);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString tst_transaccion::valores(CBaseDatos& b) {
    // The inner ORDER BY hands the keys to group_concat in order, so rows 1, 2 and 3 read "1,2,3"
    // whatever order they were inserted in.
    return b.Escalar(QStringLiteral("SELECT group_concat(a) FROM (SELECT a FROM t ORDER BY a)"))
        .toString();
}

void tst_transaccion::anidadas() {
    CBaseDatos b;
    QCOMPARE(b.Abrir(ruta_, {}, false, false), 0);
    {
        Transaccion exterior(b);
        b.Ejecutar(QStringLiteral("INSERT INTO t (a) VALUES (2)"));
        {
            Transaccion confirmada(b);
            b.Ejecutar(QStringLiteral("INSERT INTO t (a) VALUES (3)"));
            // Confirming at depth 2 does not finish the work: row 3 lasts because exterior
            // confirms later.
            confirmada.Confirmar();
        }
        {
            Transaccion interior(b);
            b.Ejecutar(QStringLiteral("INSERT INTO t (a) VALUES (4)"));
            {
                Transaccion masAdentro(b);  // queda abierta: la deshace la de afuera
                b.Ejecutar(QStringLiteral("INSERT INTO t (a) VALUES (5)"));
                // Depth is 3 here. Undoing interior drops rows 4 and 5 and takes the depth to 1,
                // so masAdentro is destroyed when its level no longer exists and must leave
                // exterior alone.
                interior.Deshacer();
            }
            QCOMPARE(b.ProfundidadTransaccion(), 1);
        }
        exterior.Confirmar();
    }
    QCOMPARE(b.ProfundidadTransaccion(), 0);
    QCOMPARE(valores(b), QStringLiteral("1,2,3"));
}

void tst_transaccion::excepcionDeshace() {
    const QByteArray antes = contenido();
    CBaseDatos b;
    QCOMPARE(b.Abrir(ruta_, {}, false, false), 0);
    try {
        Transaccion t(b);
        b.Ejecutar(QStringLiteral("INSERT INTO t (a) VALUES (2)"));
        // Two guards are alive when the insert throws. Unwinding destroys interior first and then
        // t, which is what brings the depth back to 0 before the checks after the catch.
        Transaccion interior(b);
        b.Ejecutar(QStringLiteral("INSERT INTO t (a) VALUES (1)"));  // clave repetida
        QFAIL("debió fallar");
    } catch (const ErrorBase& e) {
        QCOMPARE(e.numero(), 3022);
    }
    QCOMPARE(b.ProfundidadTransaccion(), 0);
    QCOMPARE(valores(b), QStringLiteral("1"));
    // Closing comes before the comparison so that the bytes are read with no connection holding
    // the file.
    b.Cerrar();
    QCOMPARE(contenido(), antes);
}

void tst_transaccion::confirmarFalla() {
    CBaseDatos b;
    QCOMPARE(b.Abrir(ruta_, {}, false, false), 0);
    b.Ejecutar(QStringLiteral("PRAGMA foreign_keys=ON"));
    b.Ejecutar(
        QStringLiteral("CREATE TABLE hija (x INTEGER REFERENCES t(a) "
                       "DEFERRABLE INITIALLY DEFERRED)"));
    // Taken after CREATE TABLE, which changes the file; taken earlier, the final comparison would
    // fail.
    const QByteArray antes = contenido();
    {
        Transaccion t(b);
        b.Ejecutar(QStringLiteral("INSERT INTO hija VALUES (99)"));  // se revisa al confirmar
        try {
            t.Confirmar();
            QFAIL("debió fallar");
        } catch (const ErrorBase& e) {
            QCOMPARE(e.numero(), 3201);
        }
        // La confirmación fallida deja la transacción abierta: la guardia la deshace.
        QCOMPARE(b.ProfundidadTransaccion(), 1);
    }
    QCOMPARE(b.ProfundidadTransaccion(), 0);
    // Row 99 had gone in, since a deferred key is not checked on insert; a count of 0 shows that
    // the guard's destructor removed it.
    QCOMPARE(b.Escalar(QStringLiteral("SELECT count(*) FROM hija")).toInt(), 0);
    b.Cerrar();
    QCOMPARE(contenido(), antes);
}

void tst_transaccion::motorYaDeshizo() {
    CBaseDatos b;
    QCOMPARE(b.Abrir(ruta_, {}, false, false), 0);
    Transaccion t(b);
    b.Ejecutar(QStringLiteral("INSERT INTO t (a) VALUES (2)"));
    Transaccion interior(b);
    try {
        // OR ROLLBACK: el motor deshace él mismo la transacción entera.
        b.Ejecutar(QStringLiteral("INSERT OR ROLLBACK INTO t (a) VALUES (1)"));
        QFAIL("debió fallar");
    } catch (const ErrorBase& e) {
        QCOMPARE(e.numero(), 3022);
    }
    // Quien siguiera sin mirar el error no escribe suelto, fuera de la transacción.
    try {
        // The transaction is already gone in the engine, so a plain insert would be saved on its
        // own. The connection refuses it and repeats the first error, 3022.
        b.Ejecutar(QStringLiteral("INSERT INTO t (a) VALUES (7)"));
        QFAIL("debió fallar");
    } catch (const ErrorBase& e) {
        QCOMPARE(e.numero(), 3022);
    }
    interior.Deshacer();  // sin un segundo error
    // Undoing the inner guard gives 0 and not 1, because the outer level disappeared along with
    // it.
    QCOMPARE(b.ProfundidadTransaccion(), 0);
    // Confirming must not look like success when row 2 has already been lost.
    QVERIFY_THROWS_EXCEPTION(ErrorBase, t.Confirmar());
    QCOMPARE(valores(b), QStringLiteral("1"));
    // La conexión sigue sirviendo para la próxima unidad de trabajo.
    Transaccion otra(b);
    b.Ejecutar(QStringLiteral("INSERT INTO t (a) VALUES (8)"));
    otra.Confirmar();
    QCOMPARE(valores(b), QStringLiteral("1,8"));
}

void tst_transaccion::discoLleno_data() {
    // niveles is how many guards are nested; confirmar says whether the test swallows the failed
    // insert and goes on to confirm.
    QTest::addColumn<int>("niveles");
    QTest::addColumn<bool>("confirmar");
    QTest::newRow("transacción") << 1 << false;
    QTest::newRow("punto de guardado") << 2 << false;
    QTest::newRow("sigue y confirma") << 2 << true;
}

void tst_transaccion::discoLleno() {
    QFETCH(int, niveles);
    QFETCH(bool, confirmar);
    const QByteArray antes = contenido();
    CBaseDatos b;
    QCOMPARE(b.Abrir(ruta_, {}, false, false), 0);
    // Un archivo que no puede crecer: la escritura falla como con el disco lleno.
    b.Ejecutar(QStringLiteral("PRAGMA max_page_count=%1")
                   .arg(b.Escalar(QStringLiteral("PRAGMA page_count")).toInt()));
    QString mensajes;
    int primero = 0;
    try {
        // A vector lets the data row choose the depth. Its destructor promises no back-to-front
        // order, so when the error escapes, the outer guard may be destroyed before the inner one,
        // and the depth must still end at 0.
        std::vector<std::unique_ptr<Transaccion>> guardias;
        for (int i = 0; i < niveles; ++i) {
            guardias.push_back(std::make_unique<Transaccion>(b));
        }
        try {
            // Generates x from 10 to 5000, that is 4991 rows of 200 characters, close to a
            // megabyte, which cannot fit in the few pages the file is limited to.
            b.Ejecutar(
                QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 10 UNION ALL SELECT x + 1 "
                               "FROM n WHERE x < 5000) INSERT INTO t SELECT x, "
                               "printf('%.200c', 'z') FROM n"));
        } catch (const ErrorBase& e) {
            // Without confirmar the error leaves the block and the guards undo on the way out;
            // with it, the number and text are kept and the loop below confirms.
            if (!confirmar) {
                throw;
            }
            primero = e.numero();
            mensajes += e.descripcion();
        }
        // Innermost first: each guard is confirmed before it is destroyed, and the level outside
        // it comes next.
        while (!guardias.empty()) {
            guardias.back()->Confirmar();
            guardias.pop_back();
        }
        // El motor deshizo sólo la sentencia: lo confirmado no escribe nada.
        QVERIFY2(confirmar, "debió fallar");
    } catch (const ErrorBase& e) {
        QCOMPARE(e.numero(), 3026);
        mensajes += e.descripcion();
    }
    if (confirmar) {
        QCOMPARE(primero, 3026);
    }
    QVERIFY2(mensajes.contains(QStringLiteral("No hay espacio suficiente en el disco.")),
             qPrintable(mensajes));
    // The text must speak of the full disk, not of a cleanup command that failed afterwards, so
    // the engine's own words may not appear in it.
    for (const char* ajeno : {"savepoint", "rollback", "transaction"}) {
        QVERIFY2(!mensajes.contains(QLatin1String(ajeno), Qt::CaseInsensitive),
                 qPrintable(mensajes));
    }
    QCOMPARE(b.ProfundidadTransaccion(), 0);
    QCOMPARE(valores(b), QStringLiteral("1"));
    b.Cerrar();
    if (!confirmar) {  // confirmar una transacción vacía sólo cambia el contador del archivo
        QCOMPARE(contenido(), antes);
    }
}

void tst_transaccion::escritorOcupado() {
    CBaseDatos uno;
    CBaseDatos otro;
    QCOMPARE(uno.Abrir(ruta_, {}, false, false), 0);
    QCOMPARE(otro.Abrir(ruta_, {}, false, false), 0);
    Transaccion t(uno);
    uno.Ejecutar(QStringLiteral("INSERT INTO t (a) VALUES (2)"));
    try {
        // Creating the guard is what fails, before a single statement: it asks for the write lock
        // at once. As the constructor throws, there is no guard to undo and otro stays at depth 0.
        Transaccion segunda(otro);
        QFAIL("debió esperar y fallar");
    } catch (const ErrorBase& e) {
        QCOMPARE(e.numero(), 3045);
        QCOMPARE(e.descripcion(),
                 QStringLiteral("No se pudo usar '%1'; el archivo ya está en uso.").arg(ruta_));
    }
    QCOMPARE(otro.ProfundidadTransaccion(), 0);
    t.Confirmar();
    Transaccion segunda(otro);  // ya libre
    otro.Ejecutar(QStringLiteral("INSERT INTO t (a) VALUES (3)"));
    segunda.Confirmar();
    QCOMPARE(valores(uno), QStringLiteral("1,2,3"));
}

void tst_transaccion::sentencia() {
    CBaseDatos b;
    QCOMPARE(b.Abrir(ruta_, {}, false, false), 0);
    b.Ejecutar(QStringLiteral("CREATE TABLE v (n INTEGER, r REAL, s TEXT, f TEXT)"));
    {
        Sentencia alta(b, QStringLiteral("INSERT INTO v VALUES (?, ?, ?, ?)"));
        // A default-constructed QString is null in Qt, yet it has to be stored as empty text and
        // not as NULL.
        const QString vacio;
        for (int i = 0; i < 3; ++i) {
            // Parameters count from 1 and result columns from 0. The four are bound again on every
            // turn, giving n = 0, 1, 2 and r = 0.5, 1.5, 2.5.
            alta.entero(1, i);
            alta.valor(2, 0.5 + i);
            alta.texto(3, vacio);
            alta.valor(4, QDateTime(QDate(2008, 3, 14), QTime(10, 22, 33)));
            alta.ejecutar();
        }
    }
    Sentencia leer(b, QStringLiteral("SELECT n, r, s, f, NULL AS nada FROM v ORDER BY n"));
    QCOMPARE(leer.columnas(), 5);
    QCOMPARE(leer.nombreColumna(4), QStringLiteral("nada"));
    QVERIFY(leer.paso());
    QCOMPARE(leer.columna(0).toLongLong(), 0);
    QCOMPARE(leer.columna(1).toDouble(), 0.5);
    QVERIFY(!leer.columna(2).isNull());  // un texto vacío es vacío, no nulo
    QCOMPARE(leer.columna(3).toString(), QStringLiteral("2008-03-14 10:22:33"));
    QVERIFY(leer.columna(4).isNull());
    // One row has already been read; without going back to the start the loop would count 2
    // instead of 3.
    leer.reiniciar();
    int filas = 0;
    while (leer.paso()) {
        ++filas;
    }
    QCOMPARE(filas, 3);
    try {
        // The bad SQL is reported on construction, with no need to execute it.
        Sentencia mala(b, QStringLiteral("SELECT FROM WHERE"));
        QFAIL("debió fallar");
    } catch (const ErrorBase& e) {
        QCOMPARE(e.numero(), 3075);
    }
}

QTEST_GUILESS_MAIN(tst_transaccion)
#include "tst_transaccion.moc"
