#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "services/CBaseDatos.h"

class tst_basedatos : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void init();
    void abrirFallas_data();
    void abrirFallas();
    void exclusivaTomadaPorOtro();
    void soloLecturaNoEscribe();
    void registrosNavegarAgregarEditar();
    void sinRegistroActivo();
    void buscarPrimeroYCriterio();
    void transaccionesAnidadas();
    void literales_data();
    void literales();

  private:
    QString crearBase(const QString& nombre);
    std::unique_ptr<QTemporaryDir> dir_;
};

void tst_basedatos::init() {
    dir_ = std::make_unique<QTemporaryDir>();
}

QString tst_basedatos::crearBase(const QString& nombre) {
    const QString ruta = dir_->filePath(nombre);
    CBaseDatos b;
    b.Crear(ruta);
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
    QTest::newRow("archivo de sólo lectura") << "atributo" << false << 3051;
    QTest::newRow("sólo lectura pedido") << "atributo" << true << 0;
}

void tst_basedatos::abrirFallas() {
    QFETCH(QString, caso);
    QFETCH(bool, soloLectura);
    QFETCH(int, numero);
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
    const QByteArray antes = QFileInfo(ruta).isFile() ? [&] {
        QFile f(ruta);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }() : QByteArray();
    CBaseDatos b;
    int n = -1;
    QString texto;
    QCOMPARE(b.Abrir(ruta, QStringLiteral("vopk"), false, soloLectura, &n, &texto), numero);
    if (numero != 0) {
        QCOMPARE(n, numero);
        QVERIFY(!texto.isEmpty());
        QVERIFY(!b.EstaAbierta());
    }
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
    QVERIFY2(n == 3356 || n == 3045, qPrintable(QString::number(n)));
    CBaseDatos exclusiva;
    const int m = exclusiva.Abrir(ruta, QStringLiteral("vopk"), true, false);
    QVERIFY2(m == 3356 || m == 3045, qPrintable(QString::number(m)));
    otro.reset();
    QCOMPARE(compartida.Abrir(ruta, QStringLiteral("vopk"), false, false), 0);
}

void tst_basedatos::soloLecturaNoEscribe() {
    const QString ruta = crearBase(QStringLiteral("x.mdb"));
    CBaseDatos b;
    QCOMPARE(b.Abrir(ruta, QStringLiteral("vopk"), false, true), 0);
    try {
        b.Ejecutar(QStringLiteral("DELETE FROM t"));
        QFAIL("debió fallar");
    } catch (const ErrorBase& e) {
        QCOMPARE(e.numero(), 3027);
    }
    QCOMPARE(b.Escalar(QStringLiteral("SELECT count(*) FROM t")).toInt(), 3);
}

void tst_basedatos::registrosNavegarAgregarEditar() {
    CBaseDatos b;
    QCOMPARE(b.Abrir(crearBase(QStringLiteral("x.mdb")), {}, false, false), 0);
    auto r = b.AbrirConsulta(QStringLiteral("select * from t order by a desc"));
    QCOMPARE(r->CantidadRegistros(), 3);
    QCOMPARE(r->Campos(),
             (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    r->MoverPrimero();
    QCOMPARE(r->Valor(QStringLiteral("A")).toInt(), 3);
    r->MoverUltimo();
    QCOMPARE(r->Valor(QStringLiteral("b")).toString(), QStringLiteral("uno"));
    r->MoverSiguiente();
    QVERIFY(r->Fin());

    r->AgregarNuevo();
    r->Fijar(QStringLiteral("a"), 9);
    r->Actualizar();
    r->IrAUltimoModificado();
    QCOMPARE(r->Valor(QStringLiteral("b")).toString(),
             QStringLiteral("x"));  // el defecto del motor
    r->Editar();
    r->Fijar(QStringLiteral("b"), QStringLiteral("nueve"));
    r->Actualizar();
    QCOMPARE(b.Escalar(QStringLiteral("SELECT b FROM t WHERE a=9")).toString(),
             QStringLiteral("nueve"));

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
    QVERIFY_THROWS_EXCEPTION(ErrorBase, instantanea->AgregarNuevo());
}

void tst_basedatos::sinRegistroActivo() {
    CBaseDatos b;
    QCOMPARE(b.Abrir(crearBase(QStringLiteral("x.mdb")), {}, false, false), 0);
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
    QVERIFY(muchas->BuscarPrimero(QStringLiteral("b LIKE 'n2000%'")));
    QCOMPARE(muchas->Valor(QStringLiteral("a")).toInt(), 2000);
    QVERIFY(muchas->BuscarPrimero(QStringLiteral("a > 20005")));
    QCOMPARE(muchas->Valor(QStringLiteral("a")).toInt(), 20006);
}

void tst_basedatos::transaccionesAnidadas() {
    CBaseDatos b;
    QCOMPARE(b.Abrir(crearBase(QStringLiteral("x.mdb")), {}, false, false), 0);
    b.IniciarTransaccion();
    b.Ejecutar(QStringLiteral("INSERT INTO t (a) VALUES (10)"));
    b.IniciarTransaccion();
    b.Ejecutar(QStringLiteral("INSERT INTO t (a) VALUES (11)"));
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
    QTest::newRow("inyección") << QVariant(QStringLiteral("1' or '1'='1")) << "'1'' or ''1''=''1'";
    QTest::newRow("nulo") << QVariant() << "NULL";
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
