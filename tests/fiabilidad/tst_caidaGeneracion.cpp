#include <signal.h>

#include <QRandomGenerator>
#include <QSet>
#include <QStandardPaths>
#include <QtTest>

#include "Cli.h"
#include "output/Paquete.h"

// Corta calix-cli generar con SIGKILL y revisa cada vez que la generación siguiente anda, que
// en la carpeta queda exactamente un paquete por corrida confirmada (ni restos ni paquetes sin
// marcas) y que cada parcela marcada está en un solo paquete. Sin variables, los cortes caen
// en puntos fijos (antes y después de cada llamada a zip, por un zip que mata a calix-cli), sin
// depender de la velocidad de la máquina. bench/crash-generate la corre en grande con
// CALIX_CAIDA_PARCELAS y CALIX_CAIDA_PUNTOS: cortes a tiempos repartidos por una corrida.
namespace {

int entorno(const char* nombre, int porOmision) {
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(nombre, &ok);
    return ok ? v : porOmision;
}

struct Cifras {
    int cortes = 0;
    int confirmadasAlCortar = 0;
    int marcasAMedias = 0;
    int siguientesFallidas = 0;
    int exitosas = 0;
};

}  // namespace

class tst_caidaGeneracion : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void cortes();
    void dosLotesEnUnaCarpeta();

  private:
    // Parcelas cargadas del lote, de las planillas [desde, desde + n / 25).
    void cargar(Entorno& e, int desde, int n, int lote = 1);
    qint64 marcadas(Entorno& e, int desde, int hasta);
    QProcess* lanzar(Entorno& e, const QString& destino, const QString& corte);
};

void tst_caidaGeneracion::cargar(Entorno& e, int desde, int n, int lote) {
    e.sesion().conexionLocal.Ejecutar(
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ? - 1) "
            "INSERT INTO Parcelas (cuit, numero, par_Planilla, par_Pdo, par_Pda, par_ParN, "
            "par_ParL, par_SubP, par_Calle, par_Nro, par_CodPo, par_Cargado, par_NoUbicada) "
            "SELECT ?, ?, ? + i / 25, 1 + i % 7, 1 + i, i % 100, iif(i % 5 = 0, 'A', ''), '', "
            "'Calle ' || (i % 997), 1 + i % 5000, 1900, 1, iif(i % 13 = 0, 1, 0) FROM n"),
        {n, e.sesion().cuitActual.toLongLong(), lote, desde});
}

qint64 tst_caidaGeneracion::marcadas(Entorno& e, int desde, int hasta) {
    return cli::contar(e, QStringLiteral("SELECT count(*) FROM Parcelas WHERE par_Enviado=1 AND "
                                         "par_Planilla BETWEEN %1 AND %2")
                              .arg(desde)
                              .arg(hasta));
}

QProcess* tst_caidaGeneracion::lanzar(Entorno& e, const QString& destino, const QString& corte) {
    auto* p = new QProcess(this);
    cli::preparar(*p, cli::argumentos(e, {"generar", "1", destino}));
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    variables.insert(QStringLiteral("CALIX_ZIP_CORTE"), corte);
    variables.insert(QStringLiteral("CALIX_ZIP_CUENTA"), e.carpeta() + QStringLiteral("/cuenta"));
    p->setProcessEnvironment(variables);
    QFile::remove(e.carpeta() + QStringLiteral("/cuenta"));
    p->start();
    return p;
}

void tst_caidaGeneracion::cortes() {
    const int parcelas = entorno("CALIX_CAIDA_PARCELAS", 60);
    const int puntos = entorno("CALIX_CAIDA_PUNTOS", 0);
    const bool porTiempo = puntos > 0;
    const QString zipReal = QStandardPaths::findExecutable(QStringLiteral("zip"));
    QVERIFY(!zipReal.isEmpty());
    Entorno e;
    QVERIFY(e.arrancar());
    e.agregarLote(1);
    QTemporaryDir raiz;
    const QString destino = raiz.filePath(QStringLiteral("Resultados con blancos"));
    QVERIFY(QDir().mkpath(destino));
    // El zip de la aplicación: el real, que en la llamada CALIX_ZIP_CORTE ("2:antes") mata a
    // calix-cli antes o después de trabajar.
    QFile zip(e.carpeta() + QStringLiteral("/zip"));
    QVERIFY(zip.open(QIODevice::WriteOnly));
    zip.write(
        "#!/bin/sh\n"
        "n=$(( $(cat \"$CALIX_ZIP_CUENTA\" 2>/dev/null || echo 0) + 1 ))\n"
        "echo $n > \"$CALIX_ZIP_CUENTA\"\n"
        "[ \"$CALIX_ZIP_CORTE\" = \"$n:antes\" ] && kill -9 $PPID && sleep 5\n"
        "'" +
        QFile::encodeName(zipReal) +
        "' \"$@\"\n"
        "r=$?\n"
        "[ \"$CALIX_ZIP_CORTE\" = \"$n:despues\" ] && kill -9 $PPID && sleep 5\n"
        "exit $r\n");
    zip.close();
    QVERIFY(zip.setPermissions(zip.permissions() | QFile::ExeOwner));

    QStringList cortesFijos;
    for (int llamada = 1; llamada <= 3; ++llamada) {
        cortesFijos << QStringLiteral("%1:antes").arg(llamada)
                    << QStringLiteral("%1:despues").arg(llamada);
    }
    const int vueltas = porTiempo ? puntos : static_cast<int>(cortesFijos.size());
    const int planillasPorVuelta = parcelas / 25 + 2;

    // Una corrida entera da la escala de los cortes por tiempo.
    qint64 tCorrida = 0;
    int siguiente = 1;
    Cifras cifras;
    if (porTiempo) {
        cargar(e, siguiente, parcelas);
        siguiente += planillasPorVuelta;
        QElapsedTimer reloj;
        reloj.start();
        QScopedPointer<QProcess> p(lanzar(e, destino, QString()));
        const cli::Corrida c = cli::esperar(*p);
        tCorrida = reloj.elapsed();
        QVERIFY2(c.estado == 0, qPrintable(c.errores));
        ++cifras.exitosas;
    }
    int confirmadas = cifras.exitosas;
    for (int i = 0; i < vueltas; ++i) {
        const int desde = siguiente;
        cargar(e, desde, parcelas);
        siguiente += planillasPorVuelta;
        QScopedPointer<QProcess> p(lanzar(e, destino, porTiempo ? QString() : cortesFijos[i]));
        QVERIFY(p->waitForStarted());
        if (porTiempo) {
            const qint64 ms = static_cast<qint64>((i + 0.5) / puntos * tCorrida);
            QElapsedTimer reloj;
            reloj.start();
            while (reloj.elapsed() < ms && p->state() == QProcess::Running) {
                p->waitForFinished(1);
            }
            if (p->state() == QProcess::Running) {
                ::kill(static_cast<pid_t>(p->processId()), SIGKILL);
            }
        }
        p->waitForFinished(120000);
        const bool cortado = p->exitStatus() != QProcess::NormalExit;
        cifras.cortes += cortado ? 1 : 0;
        if (!cortado && p->exitCode() == 0) {
            ++cifras.exitosas;
        }
        const qint64 m = marcadas(e, desde, desde + planillasPorVuelta - 1);
        if (m == parcelas) {
            ++confirmadas;
            cifras.confirmadasAlCortar += cortado ? 1 : 0;
        } else if (m != 0) {
            ++cifras.marcasAMedias;
        }
        // La siguiente, con algo nuevo que enviar, anda siempre.
        cli::esperarCandadosLibres(e);
        cargar(e, siguiente, 5);
        siguiente += 1;
        QScopedPointer<QProcess> otra(lanzar(e, destino, QString()));
        const cli::Corrida c = cli::esperar(*otra);
        if (c.estado != 0) {
            ++cifras.siguientesFallidas;
            qWarning("generación siguiente fallida: %s", qPrintable(c.errores));
        } else {
            ++confirmadas;
            ++cifras.exitosas;
        }
    }

    // Lo que quedó: sólo paquetes, uno por corrida confirmada, y cada parcela marcada en uno.
    const paquete::Destino quedo = paquete::leerDestino(destino);
    QVERIFY2(quedo.error.isEmpty(), qPrintable(quedo.error));
    for (const QString& nombre : quedo.otros) {
        qWarning("quedó en la carpeta: %s", qPrintable(nombre));
    }
    const int paquetes = quedo.paquetes;
    const int ajenos = static_cast<int>(quedo.otros.size());
    const QStringList& claves = quedo.claves;
    const qint64 enviadas =
        cli::contar(e, QStringLiteral("SELECT count(*) FROM Parcelas WHERE par_Enviado=1"));
    const QSet<QString> distintas(claves.cbegin(), claves.cend());
    const qint64 registro =
        cli::contar(e, QStringLiteral("SELECT count(*) FROM GeneracionEnCurso"));
    qInfo("parcelas por corrida %d, corrida entera %lld ms, puntos %d%s", parcelas, tCorrida,
          vueltas, porTiempo ? " por tiempo" : " fijos (antes y después de cada zip)");
    qInfo(
        "cortes con SIGKILL: %d (confirmadas al cortar: %d); corridas exitosas: %d; "
        "siguientes fallidas: %d; marcas a medias: %d",
        cifras.cortes, cifras.confirmadasAlCortar, cifras.exitosas, cifras.siguientesFallidas,
        cifras.marcasAMedias);
    qInfo(
        "paquetes en la carpeta: %d, corridas confirmadas: %d, otros archivos: %d; parcelas "
        "en paquetes: %lld (distintas %lld), marcadas: %lld; registro pendiente: %lld",
        paquetes, confirmadas, ajenos, static_cast<qint64>(claves.size()),
        static_cast<qint64>(distintas.size()), enviadas, registro);
    QVERIFY(cifras.cortes >= (porTiempo ? 1 : vueltas));
    QCOMPARE(cifras.siguientesFallidas, 0);
    QCOMPARE(cifras.marcasAMedias, 0);
    QCOMPARE(ajenos, 0);
    QCOMPARE(paquetes, confirmadas);
    QCOMPARE(static_cast<qint64>(claves.size()), enviadas);
    QCOMPARE(static_cast<qint64>(distintas.size()), enviadas);
    QCOMPARE(registro, 0);
}

void tst_caidaGeneracion::dosLotesEnUnaCarpeta() {
    // Dos generaciones de lotes distintos a la vez en la misma carpeta (dos puestos sobre una
    // carpeta compartida). En el servidor las dos andan; en el archivo la segunda puede hallar
    // la base tomada. Ninguna pisa los archivos de la otra.
    const QString zipReal = QStandardPaths::findExecutable(QStringLiteral("zip"));
    QVERIFY(!zipReal.isEmpty());
    Entorno e;
    QVERIFY(e.arrancar());
    e.agregarLote(1);
    e.agregarLote(2);
    cargar(e, 1, 200, 1);
    cargar(e, 100, 150, 2);
    QTemporaryDir raiz;
    const QString destino = raiz.path();
    // Un zip lento: las dos corridas están a la vez en la carpeta (en el archivo, la segunda
    // puede esperar la base más de lo que espera y dice que está en uso).
    QFile zip(e.carpeta() + QStringLiteral("/zip"));
    QVERIFY(zip.open(QIODevice::WriteOnly));
    zip.write("#!/bin/sh\nsleep 1.5\nexec '" + QFile::encodeName(zipReal) + "' \"$@\"\n");
    zip.close();
    QVERIFY(zip.setPermissions(zip.permissions() | QFile::ExeOwner));

    QProcess p1;
    QProcess p2;
    cli::preparar(p1, cli::argumentos(e, {"generar", "1", destino}));
    cli::preparar(p2, cli::argumentos(e, {"generar", "2", destino}));
    p1.start();
    p2.start();
    const QList<cli::Corrida> corridas{cli::esperar(p1), cli::esperar(p2)};
    int exitosas = 0;
    for (const cli::Corrida& c : corridas) {
        if (c.estado == 0) {
            ++exitosas;
        } else {
            QVERIFY2(!Entorno::EnServidor() && c.errores.contains(QStringLiteral("en uso")),
                     qPrintable(c.errores));
        }
    }
    QVERIFY(exitosas >= 1);

    // Sólo paquetes, uno por corrida exitosa, y cada parcela marcada en uno solo.
    const paquete::Destino quedo = paquete::leerDestino(destino);
    QVERIFY2(quedo.error.isEmpty(), qPrintable(quedo.error));
    QCOMPARE(quedo.otros, QStringList());
    QCOMPARE(quedo.paquetes, exitosas);
    const QStringList& claves = quedo.claves;
    const qint64 enviadas =
        cli::contar(e, QStringLiteral("SELECT count(*) FROM Parcelas WHERE par_Enviado=1"));
    QCOMPARE(static_cast<qint64>(claves.size()), enviadas);
    QCOMPARE(static_cast<qint64>(QSet<QString>(claves.cbegin(), claves.cend()).size()), enviadas);
    QVERIFY(enviadas == 350 || (exitosas == 1 && (enviadas == 200 || enviadas == 150)));

    // En el archivo, la que halló la base tomada no pudo borrar su registro: su proceso ya no
    // está, así que no estorba y la generación siguiente lo resuelve.
    cargar(e, 200, 25, 1);
    const cli::Corrida otra = cli::correr(cli::argumentos(e, {"generar", "1", destino}));
    QVERIFY2(otra.estado == 0, qPrintable(otra.errores));
    QCOMPARE(paquete::leerDestino(destino).otros, QStringList());
    QCOMPARE(cli::contar(e, QStringLiteral("SELECT count(*) FROM GeneracionEnCurso")), 0);
}

QTEST_GUILESS_MAIN(tst_caidaGeneracion)
#include "tst_caidaGeneracion.moc"
