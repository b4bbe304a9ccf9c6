#include <signal.h>

#include <QRandomGenerator>
#include <QtTest>

#include "Cli.h"

// Corta calix-cli con SIGKILL en puntos repartidos por su corrida (importar y eliminar) y
// revisa cada vez que el archivo está sano, que el lote tiene todas sus parcelas o ninguna y
// que la corrida siguiente anda. bench/crash la corre en grande con CALIX_CAIDA_LINEAS,
// CALIX_CAIDA_PUNTOS y CALIX_CAIDA_SEMILLA (puntos al azar).
namespace {

struct Cifras {
    int cortes = 0;
    int parciales = 0;
    int danadas = 0;
    int diarios = 0;
    int siguientesFallidas = 0;
    int huerfanas = 0;
};

int entorno(const char* nombre, int porOmision) {
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(nombre, &ok);
    return ok ? v : porOmision;
}

}  // namespace

class tst_caida : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void cortes();

  private:
    // Corre la orden y la mata a los ms milisegundos de empezar (si todavía corre).
    void cortar(const QStringList& args, qint64 ms, Cifras& cifras);
    // Revisa el archivo después del corte; devuelve cuántas parcelas tiene el lote 1.
    qint64 revisar(const Entorno& e, int lineas, Cifras& cifras);
};

void tst_caida::cortar(const QStringList& args, qint64 ms, Cifras& cifras) {
    QProcess p;
    cli::preparar(p, args);
    QElapsedTimer reloj;
    p.start();
    reloj.start();
    QVERIFY(p.waitForStarted());
    while (reloj.elapsed() < ms && p.state() == QProcess::Running) {
        p.waitForFinished(1);
    }
    if (p.state() == QProcess::Running) {
        ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
        ++cifras.cortes;
    }
    p.waitForFinished(60000);
}

qint64 tst_caida::revisar(const Entorno& e, int lineas, Cifras& cifras) {
    const QString local = cli::local(e);
    const QFileInfo diario(local + QStringLiteral("-journal"));
    if (diario.exists() && diario.size() > 0) {
        ++cifras.diarios;
    }
    if (cli::integridad(local) != QStringLiteral("ok")) {
        ++cifras.danadas;
        return -1;
    }
    const qint64 lote =
        cli::contar(local, QStringLiteral("SELECT count(*) FROM Varesta WHERE numero=1"));
    const qint64 parcelas = cli::contar(local, QStringLiteral("SELECT count(*) FROM Parcelas"));
    if ((parcelas != 0 && parcelas != lineas) || (lote == 0 && parcelas != 0)) {
        ++cifras.parciales;
    }
    cifras.huerfanas += static_cast<int>(cli::huerfanas(local));
    return lote == 0 ? -2 : parcelas;
}

void tst_caida::cortes() {
    const int lineas = entorno("CALIX_CAIDA_LINEAS", 3000);
    const int puntos = entorno("CALIX_CAIDA_PUNTOS", 20);
    const int semilla = entorno("CALIX_CAIDA_SEMILLA", 0);
    QRandomGenerator azar(static_cast<quint32>(semilla));
    Entorno e;
    const QString archivo = cli::archivoParcelas(e, QStringLiteral("parcelas.txt"), lineas);
    const QStringList importar = cli::argumentos(e, {"importar", "1", archivo});
    const QStringList eliminar = cli::argumentos(e, {"varesta", "eliminar", "1"});
    const QStringList agregar = cli::argumentos(e, {"varesta", "agregar", "1"});

    // Una corrida entera de cada orden da la escala de los puntos de corte.
    QCOMPARE(cli::correr(agregar).estado, 0);
    QElapsedTimer reloj;
    reloj.start();
    QCOMPARE(cli::correr(importar).estado, 0);
    const qint64 tImportar = reloj.restart();
    QCOMPARE(cli::correr(eliminar).estado, 0);
    const qint64 tEliminar = reloj.elapsed();
    QCOMPARE(cli::correr(agregar).estado, 0);

    Cifras cifras;
    for (int i = 0; i < puntos; ++i) {
        const double fraccion = semilla ? azar.generateDouble() : (i + 0.5) / puntos;
        cortar(importar, static_cast<qint64>(fraccion * tImportar), cifras);
        qint64 parcelas = revisar(e, lineas, cifras);
        if (parcelas == 0 && cli::correr(importar).estado != 0) {
            ++cifras.siguientesFallidas;
        }
        cortar(eliminar, static_cast<qint64>(fraccion * tEliminar), cifras);
        parcelas = revisar(e, lineas, cifras);
        if (parcelas >= 0 && cli::correr(eliminar).estado != 0) {
            ++cifras.siguientesFallidas;
        }
        if (cli::correr(agregar).estado != 0) {
            ++cifras.siguientesFallidas;
        }
    }
    qInfo("líneas %d, corrida entera %lld ms (eliminar %lld ms), puntos %d%s", lineas, tImportar,
          tEliminar, puntos, semilla ? " al azar" : " repartidos");
    qInfo(
        "cortes con SIGKILL: %d; lotes a medias: %d; archivos dañados: %d; diarios que quedaron "
        "y se deshicieron al abrir: %d; corridas siguientes fallidas: %d; parcelas huérfanas: "
        "%d",
        cifras.cortes, cifras.parciales, cifras.danadas, cifras.diarios, cifras.siguientesFallidas,
        cifras.huerfanas);
    QVERIFY(cifras.cortes >= puntos);
    QCOMPARE(cifras.parciales, 0);
    QCOMPARE(cifras.danadas, 0);
    QCOMPARE(cifras.siguientesFallidas, 0);
    QCOMPARE(cifras.huerfanas, 0);
}

QTEST_GUILESS_MAIN(tst_caida)
#include "tst_caida.moc"
