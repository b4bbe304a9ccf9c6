#include <QtTest>

#include "Cli.h"
#include "services/CBaseDatos.h"

namespace {

const QString kDanada = QStringLiteral("está dañada. Restaure una copia de respaldo.");
const QString kSistema = QStringLiteral("No se pudo abrir la base de datos del sistema.");

// Lote 1 con n parcelas importadas por calix-cli, como lo deja el uso normal.
void prepararLote(Entorno& e, int n) {
    QCOMPARE(cli::correr(cli::argumentos(e, {"varesta", "agregar", "1"})).estado, 0);
    const QString archivo = cli::archivoParcelas(e, QStringLiteral("previo.txt"), n);
    QCOMPARE(cli::correr(cli::argumentos(e, {"importar", "1", archivo})).estado, 0);
}

// Pisa el comienzo de una página (la cabecera de la página del árbol) con basura.
void danarPagina(const QString& ruta, qint64 pagina) {
    qint64 tamano = 0;
    {
        CBaseDatos b;
        QCOMPARE(b.Abrir(ruta, QString(), false, true), 0);
        tamano = b.Escalar(QStringLiteral("PRAGMA page_size")).toLongLong();
    }
    QVERIFY(pagina > 1);
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.seek((pagina - 1) * tamano));
    QCOMPARE(f.write(QByteArray(64, '\xA5')), 64);
}

qint64 pagina(const QString& ruta, const QString& sql) {
    CBaseDatos b;
    if (b.Abrir(ruta, QString(), false, true) != 0) {
        return 0;
    }
    return b.Escalar(sql).toLongLong();
}

QStringList orden(const Entorno& e, const QString& cual) {
    if (cual == QLatin1String("listar")) {
        return {"varesta", "listar"};
    }
    if (cual == QLatin1String("agregar")) {
        return {"varesta", "agregar", "2"};
    }
    if (cual == QLatin1String("eliminar")) {
        return {"varesta", "eliminar", "1"};
    }
    return {"importar", "1", cli::archivoParcelas(e, QStringLiteral("nuevo.txt"), 50, 900)};
}

}  // namespace

class tst_fallas : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void baseDanada_data();
    void baseDanada();
    void danoHalladoAlUsar();
    void sistemaAjeno_data();
    void sistemaAjeno();
    void carpetaSoloLectura_data();
    void carpetaSoloLectura();
    void discoLleno();
};

void tst_fallas::baseDanada_data() {
    QTest::addColumn<QString>("cual");
    for (const char* o : {"listar", "agregar", "importar", "eliminar"}) {
        QTest::newRow(o) << QString::fromLatin1(o);
    }
}

void tst_fallas::baseDanada() {
    // Una página del árbol de Parcelas pisada: ninguna orden escribe ni se cae, todas dicen
    // que el archivo está dañado y que hay que volver a la copia de respaldo.
    QFETCH(QString, cual);
    Entorno e;
    prepararLote(e, 300);
    const qint64 raiz = pagina(
        cli::local(e), QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name='Parcelas'"));
    danarPagina(cli::local(e), raiz);
    const QStringList args = cli::argumentos(e, orden(e, cual));
    const QByteArray antes = cli::huella(cli::local(e));
    const cli::Corrida c = cli::correr(args);
    QCOMPARE(c.estado, 2);
    QVERIFY2(c.errores.contains(kDanada), qPrintable(c.errores));
    QVERIFY2(c.errores.contains(cli::local(e)), qPrintable(c.errores));
    QCOMPARE(cli::huella(cli::local(e)), antes);
}

void tst_fallas::danoHalladoAlUsar() {
    // En un archivo grande el arranque no recorre cada página de Parcelas: el daño aparece al
    // leerla, como un error con su mensaje y no como un proceso que aborta.
    Entorno e;
    QCOMPARE(cli::correr(cli::argumentos(e, {"varesta", "agregar", "1"})).estado, 0);
    {
        CBaseDatos b;
        QCOMPARE(b.Abrir(cli::local(e), QString(), false, false), 0);
        b.Ejecutar(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 199999) "
            "INSERT INTO Parcelas (cuit, numero, par_Planilla, par_Pdo, par_Pda, par_ParN, "
            "par_Nomen, par_Calle) SELECT 20123456789, 1, 1 + i / 25, 55, 1 + i, 0, "
            "printf('%062d', i), 'Calle larga de la prueba' FROM n"));
        QVERIFY(b.Escalar(QStringLiteral("PRAGMA page_count")).toLongLong() > 6000);
    }
    const qint64 hoja = pagina(
        cli::local(e), QStringLiteral("SELECT max(pageno) FROM dbstat WHERE name='Parcelas' AND "
                                      "pagetype='leaf'"));
    danarPagina(cli::local(e), hoja);
    const QByteArray antes = cli::huella(cli::local(e));
    for (const QString& cual : {QStringLiteral("listar"), QStringLiteral("eliminar")}) {
        const cli::Corrida c = cli::correr(cli::argumentos(e, orden(e, cual)));
        QVERIFY2(c.estado == 1, qPrintable(cual + QStringLiteral(": ") + c.errores));
        QVERIFY2(!c.errores.trimmed().isEmpty(), qPrintable(cual));
        QCOMPARE(cli::huella(cli::local(e)), antes);
    }
}

void tst_fallas::sistemaAjeno_data() {
    QTest::addColumn<QByteArray>("contenido");
    QTest::newRow("vacío") << QByteArray();
    QTest::newRow("otra base") << QByteArray("ajena");
}

void tst_fallas::sistemaAjeno() {
    // Sin las tablas de consulta la importación daría un error por línea: se corta al arrancar.
    QFETCH(QByteArray, contenido);
    Entorno e;
    prepararLote(e, 10);
    const QString sistema = e.carpeta() + QStringLiteral("/Sistema.mdb");
    QVERIFY(QFile::remove(sistema));
    if (contenido.isEmpty()) {
        QFile f(sistema);
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else {
        CBaseDatos b;
        b.Crear(sistema);
        b.Ejecutar(QStringLiteral("CREATE TABLE clientes (nombre TEXT)"));
    }
    const QByteArray antes = cli::huella(cli::local(e));
    const cli::Corrida c = cli::correr(cli::argumentos(e, orden(e, QStringLiteral("importar"))));
    QCOMPARE(c.estado, 2);
    QVERIFY2(c.errores.startsWith(kSistema), qPrintable(c.errores));
    QVERIFY(c.salida.isEmpty());
    QCOMPARE(cli::huella(cli::local(e)), antes);
}

void tst_fallas::carpetaSoloLectura_data() {
    baseDanada_data();
}

void tst_fallas::carpetaSoloLectura() {
    // root escribe aunque falten los permisos: la carpeta se monta de sólo lectura.
    if (!cli::puedeMontar()) {
        QSKIP("Esta máquina no deja montar en un espacio propio (unshare -m).");
    }
    QFETCH(QString, cual);
    Entorno e;
    prepararLote(e, 20);
    const QByteArray antes = cli::huella(cli::local(e));
    const QString carpeta = e.carpeta();
    const cli::Corrida c = cli::correrMontado(
        QStringLiteral("mount --bind '%1' '%1'\nmount -o remount,bind,ro '%1'").arg(carpeta),
        cli::argumentos(e, orden(e, cual)), QString());
    if (cual == QLatin1String("listar")) {
        QCOMPARE(c.estado, 0);
    } else {
        QCOMPARE(c.estado, 1);
        QVERIFY2((c.errores + c.salida).contains(QStringLiteral("es de sólo lectura")),
                 qPrintable(c.errores + c.salida));
    }
    QCOMPARE(cli::huella(cli::local(e)), antes);
    QCOMPARE(cli::integridad(cli::local(e)), QStringLiteral("ok"));
}

void tst_fallas::discoLleno() {
    // La carpeta de la aplicación en un disco que se llena a mitad de la importación. Lo que
    // queda en ese disco se copia afuera antes de desmontarlo.
    if (!cli::puedeMontar()) {
        QSKIP("Esta máquina no deja montar en un espacio propio (unshare -m).");
    }
    Entorno e;
    prepararLote(e, 20);
    const QString copia = e.anfitrion() + QStringLiteral("/copia");
    QVERIFY(QDir().mkpath(copia));
    const QString carpeta = e.carpeta();
    const QByteArray antes = cli::huella(cli::local(e));
    qint64 ocupado = 0;
    for (const QFileInfo& i : QDir(carpeta).entryInfoList(QDir::Files)) {
        ocupado += i.size();
    }
    const QString archivo = cli::archivoParcelas(e, QStringLiteral("grande.txt"), 20000, 100);
    const cli::Corrida c = cli::correrMontado(
        QStringLiteral("cp -a '%1/.' '%2'\nmount -t tmpfs -o size=%3k tmpfs '%1'\n"
                       "cp -a '%2/.' '%1'")
            .arg(carpeta, copia)
            .arg((ocupado + 512 * 1024) / 1024),
        cli::argumentos(e, {"importar", "1", archivo}),
        QStringLiteral("rm -rf '%2'/*\ncp -a '%1/.' '%2'").arg(carpeta, copia));
    QCOMPARE(c.estado, 1);
    QVERIFY2(
        (c.errores + c.salida).contains(QStringLiteral("No hay espacio suficiente en el disco")),
        qPrintable(c.errores + c.salida));
    // Con el disco lleno el motor puede no alcanzar a deshacer: deja el diario, y quien abre
    // después deja el archivo como estaba, byte por byte.
    QCOMPARE(cli::integridad(copia + QStringLiteral("/Calix.mdb")), QStringLiteral("ok"));
    QVERIFY(!QFile::exists(copia + QStringLiteral("/Calix.mdb-journal")));
    QCOMPARE(cli::huella(copia + QStringLiteral("/Calix.mdb")), antes);
}

QTEST_GUILESS_MAIN(tst_fallas)
#include "tst_fallas.moc"
