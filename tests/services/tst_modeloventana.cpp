#include <QAbstractItemModelTester>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

#include "services/CBaseDatos.h"
#include "services/ModeloVentana.h"
#include "services/Transaccion.h"

// El listado por ventanas sobre una tabla de 100.000 filas: id 1..100000, grupo = id % 7,
// nombre 'n' + id con seis cifras, hecho cuando id es múltiplo de 3.
class tst_modeloventana : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void initTestCase();
    void filaLejanaSinLeerLasAnteriores();
    void buscar_data();
    void buscar();
    void cadaFilaEsLaSiguienteDeLaAnterior_data();
    void cadaFilaEsLaSiguienteDeLaAnterior();
    void reubicarComoReleer_data();
    void reubicarComoReleer();
    void vacio();
    void criterioErroneo_data();
    void criterioErroneo();
    void coherenteComoModelo();
    void noRetieneElArchivo();
    void archivoTomadoNoCortaLaVista();
    void ordenFallidoDejaElAnterior();

  private:
    static constexpr int kFilas = 100000;
    static constexpr auto kConsulta =
        "SELECT *, iif(hecho, 'Si', 'No') AS estado FROM p WHERE id > ?";
    // El orden que debe dar el listado, calculado aparte.
    static QVector<qint64> ordenEsperado(const QString& orden);

    QTemporaryDir dir_;
    CBaseDatos base_;
};

void tst_modeloventana::initTestCase() {
    const QString ruta = dir_.filePath(QStringLiteral("x.mdb"));
    base_.Crear(ruta);
    base_.Ejecutar(
        QStringLiteral("CREATE TABLE p (id INTEGER PRIMARY KEY, grupo INTEGER, "
                       "nombre TEXT, hecho INTEGER) STRICT"));
    base_.Ejecutar(
        QStringLiteral(
            "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < %1) "
            "INSERT INTO p SELECT x, x % 7, printf('n%06d', x), x % 3 = 0 FROM n")
            .arg(kFilas));
}

QVector<qint64> tst_modeloventana::ordenEsperado(const QString& orden) {
    QVector<qint64> ids(kFilas);
    std::iota(ids.begin(), ids.end(), 1);
    if (orden == QLatin1String("grupo DESC, nombre") || orden == QLatin1String("-grupo, nombre")) {
        std::stable_sort(ids.begin(), ids.end(), [](qint64 a, qint64 b) { return a % 7 > b % 7; });
    } else if (orden == QLatin1String("estado")) {  // empates: decide el rowid
        std::stable_sort(ids.begin(), ids.end(),
                         [](qint64 a, qint64 b) { return (a % 3 == 0) < (b % 3 == 0); });
    }
    return ids;
}

void tst_modeloventana::filaLejanaSinLeerLasAnteriores() {
    ModeloVentana m(base_);
    m.Fijar(QString::fromLatin1(kConsulta), {0}, QStringLiteral("grupo DESC, nombre"));
    m.Cargar();
    QCOMPARE(m.rowCount(), kFilas);
    QCOMPARE(m.Campos(),
             (QStringList{QStringLiteral("id"), QStringLiteral("grupo"), QStringLiteral("nombre"),
                          QStringLiteral("hecho"), QStringLiteral("estado")}));
    QCOMPARE(m.VentanasLeidas(), 0);
    const QVector<qint64> esperado = ordenEsperado(QStringLiteral("grupo DESC, nombre"));
    const int lejana = 90000;
    QCOMPARE(m.FilaDeId(esperado[lejana]), lejana);
    QCOMPARE(m.Valor(lejana, QStringLiteral("id")).toLongLong(), esperado[lejana]);
    QCOMPARE(m.Valor(lejana, QStringLiteral("estado")).toString(),
             esperado[lejana] % 3 == 0 ? QStringLiteral("Si") : QStringLiteral("No"));
    QCOMPARE(m.VentanasLeidas(), 1);
    // El resto de su ventana ya está leído, y la última fila también tiene sus valores.
    const int inicio = lejana - lejana % ModeloVentana::FilasPorVentana;
    QCOMPARE(m.data(m.index(inicio, 0)).toLongLong(), esperado[inicio]);
    QCOMPARE(m.VentanasLeidas(), 1);
    QCOMPARE(m.Valor(kFilas - 1, 0).toLongLong(), esperado.last());
    QCOMPARE(m.FilaDeId(kFilas + 1), -1);
}

void tst_modeloventana::buscar_data() {
    QTest::addColumn<QString>("orden");
    QTest::addColumn<QString>("criterio");
    QTest::addColumn<QVariantList>("parametros");
    QTest::addColumn<qint64>("desdeId");     // 0: desde la primera fila
    QTest::addColumn<bool>("siguiente");     // desde la fila después de desdeId
    QTest::addColumn<qint64>("idEsperado");  // -1: ninguna
    const QString orden = QStringLiteral("grupo DESC, nombre");
    QTest::newRow("la última") << orden << "id = 99999" << QVariantList{} << qint64(0) << false
                               << qint64(99999);
    QTest::newRow("primera en el orden")
        << orden << "nombre LIKE ?" << QVariantList{QStringLiteral("n09999%")} << qint64(0) << false
        << qint64(99994);
    QTest::newRow("columna calculada") << orden << "estado = 'Si' AND grupo = 2" << QVariantList{}
                                       << qint64(0) << false << qint64(9);
    QTest::newRow("siguiente") << orden << "estado = 'Si' AND grupo = 2" << QVariantList{}
                               << qint64(9) << true << qint64(30);
    QTest::newRow("la misma fila cuenta")
        << orden << "id = 30" << QVariantList{} << qint64(30) << false << qint64(30);
    QTest::newRow("nada después") << orden << "grupo = 6" << QVariantList{} << qint64(7) << false
                                  << qint64(-1);
    QTest::newRow("ninguna") << orden << "id = 0" << QVariantList{} << qint64(0) << false
                             << qint64(-1);
    QTest::newRow("orden con empates")
        << "estado"
        << "hecho = 0 AND id > ?" << QVariantList{99990} << qint64(0) << false << qint64(99991);
    QTest::newRow("empates, siguiente") << "estado"
                                        << "estado = 'No' AND id > ?" << QVariantList{99990}
                                        << qint64(99991) << false << qint64(99991);
    QTest::newRow("orden con expresión")
        << "-grupo, nombre"
        << "estado = 'Si' AND grupo = 2" << QVariantList{} << qint64(9) << true << qint64(30);
    QTest::newRow("sin orden") << ""
                               << "id % 5000 = 0" << QVariantList{} << qint64(5001) << false
                               << qint64(10000);
}

void tst_modeloventana::buscar() {
    QFETCH(QString, orden);
    QFETCH(QString, criterio);
    QFETCH(QVariantList, parametros);
    QFETCH(qint64, desdeId);
    QFETCH(bool, siguiente);
    QFETCH(qint64, idEsperado);
    ModeloVentana m(base_);
    m.Fijar(QString::fromLatin1(kConsulta), {0}, orden);
    m.Cargar();
    const QVector<qint64> esperado = ordenEsperado(orden);
    const int desde =
        desdeId == 0 ? 0 : static_cast<int>(esperado.indexOf(desdeId)) + (siguiente ? 1 : 0);
    const int fila = m.Buscar(criterio, parametros, desde);
    if (idEsperado < 0) {
        QCOMPARE(fila, -1);
        return;
    }
    QCOMPARE(fila, esperado.indexOf(idEsperado));
    QCOMPARE(m.Valor(fila, QStringLiteral("id")).toLongLong(), idEsperado);
    QCOMPARE(m.VentanasLeidas(), 1);  // encontrar no lee filas
}

void tst_modeloventana::cadaFilaEsLaSiguienteDeLaAnterior_data() {
    QTest::addColumn<QString>("orden");
    QTest::addColumn<int>("sondeo");
    for (const char* orden : {"x", "x DESC", "x DESC, y", "y, x DESC", "y DESC, x DESC", "+x, y",
                              "z DESC, x", "z, y DESC", "z DESC, y DESC, x", "z DESC, x DESC"}) {
        // Sin sondeo se busca siempre recorriendo el orden desde la fila anterior.
        QTest::newRow(orden) << orden << int(ModeloVentana::FilasPorSondeo);
        QTest::newRow(qPrintable(QStringLiteral("%1, sin sondeo").arg(QLatin1String(orden))))
            << orden << 0;
    }
}

void tst_modeloventana::cadaFilaEsLaSiguienteDeLaAnterior() {
    // Nulos y empates en las claves: buscar desde cada fila con un criterio que todas cumplen
    // debe dar esa misma fila, por cualquiera de los caminos (sondeo, columnas o expresiones).
    // z no admite nulos: con ella en DESC la búsqueda usa una cota en el índice.
    QFETCH(QString, orden);
    QFETCH(int, sondeo);
    QTemporaryDir dir;
    CBaseDatos b;
    b.Crear(dir.filePath(QStringLiteral("n.mdb")));
    b.Ejecutar(QStringLiteral(
        "CREATE TABLE n (id INTEGER PRIMARY KEY, x INTEGER, y TEXT, z INTEGER NOT NULL)"));
    b.Ejecutar(QStringLiteral("CREATE INDEX n_z ON n (z, x)"));
    b.Ejecutar(QStringLiteral(
        "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 60) "
        "INSERT INTO n SELECT i, iif(i % 4 = 0, NULL, i % 5), iif(i % 3 = 0, NULL, "
        "char(97 + i % 2)), i % 3 FROM c"));
    ModeloVentana m(b);
    m.LimitarSondeo(sondeo);
    m.Fijar(QStringLiteral("select * from n"), {}, orden);
    m.Cargar();
    QCOMPARE(m.rowCount(), 60);
    for (int fila = 0; fila < m.rowCount(); ++fila) {
        QCOMPARE(m.Buscar(QStringLiteral("1"), {}, fila), fila);
        QCOMPARE(m.Buscar(QStringLiteral("id = ?"), {m.IdDeFila(fila)}, fila), fila);
        // La primera que cumple más allá de la fila: la que está cinco filas después.
        const int lejana = qMin(fila + 5, 59);
        QCOMPARE(m.Buscar(QStringLiteral("id = ?"), {m.IdDeFila(lejana)}, fila), lejana);
    }
    QCOMPARE(m.Buscar(QStringLiteral("1"), {}, 60), -1);
}

void tst_modeloventana::vacio() {
    ModeloVentana m(base_);
    m.Fijar(QString::fromLatin1(kConsulta), {kFilas}, QStringLiteral("nombre"));
    m.Cargar();
    QCOMPARE(m.rowCount(), 0);
    QCOMPARE(m.columnCount(), 5);
    QCOMPARE(m.Buscar(QStringLiteral("id > 0")), -1);
    QVERIFY(!m.Valor(0, 0).isValid());
    QCOMPARE(m.IdDeFila(0), -1);
}

void tst_modeloventana::criterioErroneo_data() {
    QTest::addColumn<QString>("criterio");
    QTest::addColumn<int>("numero");
    QTest::newRow("sintaxis") << "id = = 3" << 3075;
    QTest::newRow("comilla sin cerrar") << "nombre = 'n1" << 3075;
    QTest::newRow("columna que no existe") << "apellido = 'x'" << 3061;
}

void tst_modeloventana::criterioErroneo() {
    QFETCH(QString, criterio);
    QFETCH(int, numero);
    ModeloVentana m(base_);
    m.Fijar(QString::fromLatin1(kConsulta), {0}, QStringLiteral("nombre"));
    m.Cargar();
    try {
        m.Buscar(criterio);
        QFAIL("debió fallar");
    } catch (const ErrorBase& e) {
        QCOMPARE(e.numero(), numero);
        QVERIFY(!e.descripcion().isEmpty());
    }
    QCOMPARE(m.rowCount(), kFilas);  // el listado sigue como estaba
}

void tst_modeloventana::reubicarComoReleer_data() {
    QTest::addColumn<QString>("orden");
    QTest::addColumn<QString>("cambio");  // lo que otro paso hace con la fila elegida
    QTest::newRow("sube") << "x, y"
                          << "x = 0";
    QTest::newRow("baja con nulos") << "x DESC, y"
                                    << "x = NULL";
    QTest::newRow("empate: decide el rowid") << "y"
                                             << "y = 'a'";
    QTest::newRow("mismo lugar") << "x"
                                 << "y = y";
    QTest::newRow("sale del listado") << "y DESC, x"
                                      << "x = 9";
    QTest::newRow("con expresiones") << "+x, y"
                                     << "x = 4";
}

void tst_modeloventana::reubicarComoReleer() {
    // Tras cambiar las claves de una fila, Reubicar debe dejar el listado como lo dejaría
    // volver a leerlo entero, y con un modelo coherente para la grilla.
    QFETCH(QString, orden);
    QFETCH(QString, cambio);
    QTemporaryDir dir;
    CBaseDatos b;
    b.Crear(dir.filePath(QStringLiteral("r.mdb")));
    b.Ejecutar(QStringLiteral("CREATE TABLE n (id INTEGER PRIMARY KEY, x INTEGER, y TEXT)"));
    b.Ejecutar(QStringLiteral(
        "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 40) "
        "INSERT INTO n SELECT i, iif(i % 4 = 0, NULL, i % 5), iif(i % 3 = 0, NULL, "
        "char(97 + i % 2)) FROM c"));
    for (int fila : {0, 17, 39}) {
        ModeloVentana m(b);
        QAbstractItemModelTester revisor(&m,
                                         QAbstractItemModelTester::FailureReportingMode::QtTest);
        m.Fijar(QStringLiteral("select * from n where x is not 9"), {}, orden);
        m.Cargar();
        const qint64 id = m.IdDeFila(fila);
        QVERIFY(m.Valor(fila, 0).isValid());  // ventana ya leída antes del cambio
        Transaccion t(b);
        b.Ejecutar(QStringLiteral("UPDATE n SET %1 WHERE id = ?").arg(cambio), {id});
        const int nueva = m.Reubicar(fila);
        ModeloVentana releido(b);
        releido.Fijar(QStringLiteral("select * from n where x is not 9"), {}, orden);
        releido.Cargar();
        QCOMPARE(nueva, releido.FilaDeId(id));
        QCOMPARE(m.rowCount(), releido.rowCount());
        for (int i = 0; i < m.rowCount(); ++i) {
            QCOMPARE(m.IdDeFila(i), releido.IdDeFila(i));
            QCOMPARE(m.Valor(i, 1), releido.Valor(i, 1));
        }
        t.Deshacer();
    }
}

void tst_modeloventana::coherenteComoModelo() {
    ModeloVentana m(base_);
    m.Fijar(QString::fromLatin1(kConsulta) + QStringLiteral(" AND id <= 700"), {0},
            QStringLiteral("nombre DESC"));
    QAbstractItemModelTester revisor(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    m.Cargar();
    QCOMPARE(m.rowCount(), 700);
    QCOMPARE(m.data(m.index(699, 0)).toInt(), 1);
    QSignalSpy cambio(&m, &QAbstractItemModel::dataChanged);
    m.Releer(600);
    QCOMPARE(cambio.size(), 1);
    QCOMPARE(cambio.first().at(0).toModelIndex().row(), 512);
    QCOMPARE(cambio.first().at(1).toModelIndex().row(), 699);
}

void tst_modeloventana::noRetieneElArchivo() {
    ModeloVentana m(base_);
    m.Fijar(QString::fromLatin1(kConsulta), {0}, QStringLiteral("grupo DESC, nombre"));
    m.Cargar();
    QVERIFY(m.Valor(5000, 0).isValid());
    QVERIFY(m.Buscar(QStringLiteral("id = 5")) >= 0);
    // Otro programa puede escribir enseguida: el modelo no dejó lecturas abiertas.
    CBaseDatos otro;
    QCOMPARE(otro.Abrir(base_.Ruta(), {}, false, false), 0);
    {
        Transaccion t(otro);
        otro.Ejecutar(QStringLiteral("UPDATE p SET hecho = 1 - hecho WHERE id = 5"));
        otro.Ejecutar(QStringLiteral("UPDATE p SET hecho = 1 - hecho WHERE id = 5"));
        t.Confirmar();
    }
    // Una fila borrada después de cargar queda vacía en su lugar; las demás siguen.
    otro.Ejecutar(QStringLiteral("DELETE FROM p WHERE id = 7"));
    const int fila = m.FilaDeId(7);
    m.Releer(fila);
    QVERIFY(!m.Valor(fila, 0).isValid());
    QCOMPARE(m.Valor(fila + 1, 0).toLongLong(), m.IdDeFila(fila + 1));
    otro.Ejecutar(QStringLiteral("INSERT INTO p VALUES (7, 0, 'n000007', 0)"));
}

namespace {

// Otro programa toma el archivo entero (como una escritura que ya vuelca sus páginas): nadie lee
// hasta que lo suelta.
struct Candado {
    explicit Candado(const QString& ruta) {
        QCOMPARE(otro.Abrir(ruta, {}, false, false), 0);
        otro.Ejecutar(QStringLiteral("BEGIN EXCLUSIVE"));
    }
    void soltar() {
        if (tomado) {
            otro.Ejecutar(QStringLiteral("ROLLBACK"));
            tomado = false;
        }
    }
    ~Candado() { soltar(); }
    CBaseDatos otro;
    bool tomado = true;
};

}  // namespace

void tst_modeloventana::archivoTomadoNoCortaLaVista() {
    // Leer filas con el archivo tomado no lanza: se ve lo que había o en blanco, se avisa una
    // vez, no se espera el archivo en cada celda y, suelto, la vista se vuelve a llenar sola.
    ModeloVentana m(base_);
    QAbstractItemModelTester revisor(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
    m.Fijar(QString::fromLatin1(kConsulta), {0}, QStringLiteral("nombre"));
    m.Cargar();
    QCOMPARE(m.data(m.index(10, 0)).toLongLong(), 11);
    QSignalSpy avisos(&m, &ModeloVentana::lecturaFallida);
    Candado candado(base_.Ruta());
    const int lejana = 90000;
    QVariant leido;
    try {
        leido = m.data(m.index(lejana, 0));
        for (int c = 0; c < m.columnCount(); ++c) {
            QVERIFY(!m.data(m.index(lejana + 1, c)).isValid());
        }
        m.Releer(10);  // lo ya leído sigue a la vista si la lectura nueva falla
        QCOMPARE(m.Valor(10, 0).toLongLong(), 11);
        QCOMPARE(m.Valor(12, QStringLiteral("nombre")).toString(), QStringLiteral("n000013"));
    } catch (const ErrorBase& e) {
        QFAIL(qPrintable(QStringLiteral("la vista recibió: ") + e.descripcion()));
    }
    QVERIFY(!leido.isValid());
    QCOMPARE(avisos.size(), 0);  // fuera de la pintura que lo pidió
    QVERIFY(avisos.wait(100));
    QCOMPARE(avisos.size(), 1);
    QVERIFY2(avisos.first().first().toString().contains(QStringLiteral("ya está en uso")),
             qPrintable(avisos.first().first().toString()));
    QCOMPARE(m.VentanasLeidas(), 1);
    candado.soltar();
    m.ReintentarLecturas();
    QCOMPARE(m.data(m.index(lejana, 0)).toLongLong(), lejana + 1);
    QCOMPARE(m.Valor(10, 0).toLongLong(), 11);
    QCOMPARE(m.VentanasLeidas(), 3);
    QTest::qWait(20);
    QCOMPARE(avisos.size(), 1);
    // Otra falla, después de una lectura buena, se avisa otra vez; el reintento llega solo.
    Candado otraVez(base_.Ruta());
    QVERIFY(!m.data(m.index(50000, 0)).isValid());
    otraVez.soltar();
    QVERIFY(avisos.wait(100));
    QCOMPARE(avisos.size(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(m.data(m.index(50000, 0)).toLongLong(), 50001,
                              3 * ModeloVentana::EsperaReintentoMs);
}

void tst_modeloventana::ordenFallidoDejaElAnterior() {
    // Si no se puede leer el orden nuevo, el listado sigue entero en el anterior: sus filas, su
    // orden y lo que busca.
    ModeloVentana m(base_);
    m.Fijar(QString::fromLatin1(kConsulta), {0}, QStringLiteral("nombre"));
    m.Cargar();
    m.Fijar(QString::fromLatin1(kConsulta), {0}, QStringLiteral("grupo DESC, nombre"));
    {
        Candado candado(base_.Ruta());
        try {
            m.Cargar();
            QFAIL("debió fallar");
        } catch (const ErrorBase& e) {
            QCOMPARE(e.numero(), 3045);
        }
    }
    QCOMPARE(m.rowCount(), kFilas);
    QCOMPARE(m.IdDeFila(0), 1);
    QCOMPARE(m.Buscar(QStringLiteral("id = 7")), 6);
    m.LimitarSondeo(0);  // recorre el orden desde la fila anterior
    QCOMPARE(m.Buscar(QStringLiteral("grupo = 6"), {}, 10), 12);
    // Lo fijado se descartó: la lectura siguiente repite la que vale.
    m.Cargar();
    QCOMPARE(m.IdDeFila(1), 2);
}

QTEST_GUILESS_MAIN(tst_modeloventana)
#include "tst_modeloventana.moc"
