#include <signal.h>

#include <QRandomGenerator>
#include <QtTest>

#include "Cli.h"

// Corta calix-cli con SIGKILL en puntos repartidos por su corrida (importar y eliminar) y
// revisa cada vez que el archivo está sano, que el lote tiene todas sus parcelas o ninguna y
// que la corrida siguiente anda. En el servidor, lo mismo con lo que ven los otros puestos.
// bench/crash la corre en grande con CALIX_CAIDA_LINEAS, CALIX_CAIDA_PUNTOS y CALIX_CAIDA_SEMILLA
// (puntos al azar).
//
// Los puntos se miden en bytes escritos por el proceso (wchar de /proc/PID/io), no en tiempo:
// la base, su diario, los resultados y lo que se manda al servidor crecen con el trabajo hecho, así
// que el mismo punto cae en el mismo lugar de la corrida en una máquina lenta o rápida, o con otra
// carga.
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

// Bytes que lleva escritos el proceso; -1 si no se pueden leer.
qint64 escrito(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/io").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& renglon : f.readAll().split('\n')) {
        if (renglon.startsWith("wchar:")) {
            bool ok = false;
            const qint64 v = renglon.mid(6).trimmed().toLongLong(&ok);
            return ok ? v : -1;
        }
    }
    return -1;
}

// Lo que lleva hecho el proceso: en el archivo, sus bytes escritos; en el servidor, lo que manda
// va por el socket (send, que /proc no cuenta) y el avance se mide en microsegundos.
qint64 avance(qint64 pid, const QElapsedTimer& reloj) {
    return Entorno::EnServidor() ? reloj.nsecsElapsed() / 1000 : escrito(pid);
}

}  // namespace

class tst_caida : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void cortes();

  private:
    // Corre la orden entera y devuelve lo último que se le vio escrito (su trabajo).
    qint64 medir(const QStringList& args);
    // Corre la orden y la mata en cuanto lleva escritos "bytes" (si todavía corre).
    void cortar(const QStringList& args, qint64 bytes, Cifras& cifras);
    // Revisa el archivo después del corte; devuelve cuántas parcelas tiene el lote 1.
    qint64 revisar(const Entorno& e, int lineas, Cifras& cifras);

    const Entorno* entorno_ = nullptr;
};

qint64 tst_caida::medir(const QStringList& args) {
    QProcess p;
    cli::preparar(p, args);
    p.start();
    if (!p.waitForStarted()) {
        return -1;
    }
    qint64 visto = 0;
    QElapsedTimer plazo;
    plazo.start();
    while (!p.waitForFinished(1) && plazo.elapsed() < 120000) {
        visto = qMax(visto, avance(p.processId(), plazo));
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        return -1;
    }
    return visto;
}

void tst_caida::cortar(const QStringList& args, qint64 bytes, Cifras& cifras) {
    QProcess p;
    cli::preparar(p, args);
    p.start();
    QVERIFY(p.waitForStarted());
    const qint64 pid = p.processId();
    QElapsedTimer plazo;
    plazo.start();
    while (!p.waitForFinished(1) && plazo.elapsed() < 60000) {
        if (avance(pid, plazo) >= bytes) {
            ::kill(static_cast<pid_t>(pid), SIGKILL);
            ++cifras.cortes;
            break;
        }
    }
    p.waitForFinished(60000);
    cli::esperarCandadosLibres(*entorno_);
}

qint64 tst_caida::revisar(const Entorno& e, int lineas, Cifras& cifras) {
    // En el servidor no hay archivo ni diario: lo que el corte deja a medias lo deshace el
    // servidor, y sólo se mira lo que ven los demás puestos.
    if (!Entorno::EnServidor()) {
        const QString local = cli::local(e);
        const QFileInfo diario(local + QStringLiteral("-journal"));
        if (diario.exists() && diario.size() > 0) {
            ++cifras.diarios;
        }
        if (cli::integridad(local) != QStringLiteral("ok")) {
            ++cifras.danadas;
            return -1;
        }
    }
    const qint64 lote =
        cli::contar(e, QStringLiteral("SELECT count(*) FROM Varesta WHERE numero=1"));
    const qint64 parcelas = cli::contar(e, QStringLiteral("SELECT count(*) FROM Parcelas"));
    if (lote < 0 || parcelas < 0) {
        ++cifras.danadas;
        return -1;
    }
    if ((parcelas != 0 && parcelas != lineas) || (lote == 0 && parcelas != 0)) {
        ++cifras.parciales;
    }
    cifras.huerfanas += static_cast<int>(cli::huerfanas(e));
    return lote == 0 ? -2 : parcelas;
}

void tst_caida::cortes() {
    const int lineas = entorno("CALIX_CAIDA_LINEAS", 3000);
    const int puntos = entorno("CALIX_CAIDA_PUNTOS", 20);
    const int semilla = entorno("CALIX_CAIDA_SEMILLA", 0);
    QRandomGenerator azar(static_cast<quint32>(semilla));
    Entorno e;
    entorno_ = &e;
    const QString archivo = cli::archivoParcelas(e, QStringLiteral("parcelas.txt"), lineas);
    const QStringList importar = cli::argumentos(e, {"importar", "1", archivo});
    const QStringList eliminar = cli::argumentos(e, {"varesta", "eliminar", "1"});
    const QStringList agregar = cli::argumentos(e, {"varesta", "agregar", "1"});

    // Una vuelta entera deja la base como la encuentra cada corte (con páginas libres de un
    // lote borrado); la segunda da el trabajo de cada orden, la escala de los puntos de corte.
    QCOMPARE(cli::correr(agregar).estado, 0);
    QCOMPARE(cli::correr(importar).estado, 0);
    QCOMPARE(cli::correr(eliminar).estado, 0);
    QCOMPARE(cli::correr(agregar).estado, 0);
    const qint64 wImportar = medir(importar);
    const qint64 wEliminar = medir(eliminar);
    QVERIFY2(wImportar > 0 && wEliminar > 0,
             "No se pudo seguir lo que escribe calix-cli en /proc/PID/io.");
    QCOMPARE(cli::correr(agregar).estado, 0);

    Cifras cifras;
    for (int i = 0; i < puntos; ++i) {
        const double fraccion = semilla ? azar.generateDouble() : (i + 0.5) / puntos;
        cortar(importar, static_cast<qint64>(fraccion * double(wImportar)), cifras);
        qint64 parcelas = revisar(e, lineas, cifras);
        if (parcelas == 0 && cli::correr(importar).estado != 0) {
            ++cifras.siguientesFallidas;
        }
        cortar(eliminar, static_cast<qint64>(fraccion * double(wEliminar)), cifras);
        parcelas = revisar(e, lineas, cifras);
        if (parcelas >= 0 && cli::correr(eliminar).estado != 0) {
            ++cifras.siguientesFallidas;
        }
        if (cli::correr(agregar).estado != 0) {
            ++cifras.siguientesFallidas;
        }
    }
    qInfo("líneas %d, corrida entera %lld %s (eliminar %lld), puntos %d%s", lineas, wImportar,
          Entorno::EnServidor() ? "µs" : "bytes escritos", wEliminar, puntos,
          semilla ? " al azar" : " repartidos");
    qInfo(
        "cortes con SIGKILL: %d; lotes a medias: %d; archivos dañados: %d; diarios que "
        "quedaron "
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
