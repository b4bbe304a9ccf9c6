/*
 * Each test fills a local database with parcels, runs the command-line program as a separate
 * process and checks its exit status, its two output streams, the destination folder and how many
 * parcels are marked as sent. The failing runs must leave the destination empty and no parcel
 * marked. The disk tests go on to repeat the same command on the ordinary folder, which shows that
 * the failure did not prevent a later generation.
 */
#include <signal.h>

#include <QDir>
#include <QProcess>
#include <QtTest>

#include "Paquete.h"
#include "data/general.h"
#include "fiabilidad/Cli.h"
#include "services/Transaccion.h"

// calix-cli generar: la misma generación sin ventanas, con sus códigos de salida; y las fallas
// del disco de destino que sólo se pueden armar montando (root escribe sin permisos).
class tst_cliGenerar : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Qt Test pairs this with generar by its _data suffix and calls generar once per row.
    void generar_data();
    void generar();
    void dosSeguidas();
    void ctrlC();
    void destinoDeSoloLectura();
    void destinoLleno();
};

namespace {

void lote(Entorno& e, int n, int pendientes = 0) {
    // Todo en una transacción: una escritura por parcela con synchronous=FULL llevaría segundos.
    Transaccion t(e.sesion().conexionLocal);
    e.agregarLote(1);
    for (int i = 0; i < n; ++i) {
        paquete::parcela(e, 1, {{"par_Planilla", 1 + i / 25}, {"par_Pda", 1 + i}});
    }
    // Pending parcels all go to planilla 1 and are numbered from 1000, so they do not collide with
    // the loaded ones as long as n stays below 1000 when both kinds are used.
    for (int i = 0; i < pendientes; ++i) {
        paquete::parcela(e, 1, {{"par_Planilla", 1}, {"par_Pda", 1000 + i}, {"par_Cargado", 0}});
    }
    t.Confirmar();
}

cli::Corrida correr(const QStringList& args, const QString& path = {}) {
    QProcess p;
    cli::preparar(p, args);
    // A null path keeps the environment as it is, whereas an empty but non-null one would replace
    // PATH. The rest of the system environment is copied because setProcessEnvironment substitutes
    // the whole set.
    if (!path.isNull()) {
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        entorno.insert(QStringLiteral("PATH"), path);
        p.setProcessEnvironment(entorno);
    }
    p.start();
    if (!p.waitForStarted()) {
        return {};
    }
    return cli::esperar(p);
}

qint64 enviadas(const Entorno& e) {
    return cli::contar(cli::local(e),
                       QStringLiteral("SELECT count(*) FROM Parcelas WHERE par_Enviado=1"));
}

}  // namespace

void tst_cliGenerar::generar_data() {
    // A one-character caso is passed as the lot number itself; the longer names choose how generar
    // prepares the data, the arguments or the PATH. In these rows, status 2 goes with badly
    // written arguments and 1 with a generation that could not be done.
    QTest::addColumn<QString>("caso");
    QTest::addColumn<int>("estado");
    QTest::addColumn<QString>("error");  // lo que dice la salida de errores
    // A successful run also writes to the error stream, which leaves standard output for the path
    // alone.
    QTest::newRow("bien") << "bien" << 0 << "Nombre del Archivo a Transmitir: Calix-";
    QTest::newRow("lote inexistente") << "9" << 1 << "No existe el Varesta 9.";
    QTest::newRow("número mal escrito") << "x" << 2 << "El número de Varesta no es válido: x";
    QTest::newRow("falta la carpeta") << "sinArgumento" << 2 << "Uso: calix-cli";
    QTest::newRow("nada que informar") << "nada" << 1 << "No Existen Datos A Informar";
    QTest::newRow("planilla incompleta")
        << "incompleta" << 1 << "Debe Completar la Información de Varesta de la Planilla 1";
    QTest::newRow("carpeta inexistente") << "sinCarpeta" << 1 << "No existe la carpeta de destino";
    // The leading line break requires the message to start on a line of its own, after earlier
    // text.
    QTest::newRow("sin zip") << "sinZip" << 1 << "\nError con el Archivo Zip.";
}

void tst_cliGenerar::generar() {
    QFETCH(QString, caso);
    QFETCH(int, estado);
    QFETCH(QString, error);
    Entorno e;
    QVERIFY(e.arrancar());
    QTemporaryDir raiz;
    // The blank in the folder name checks that the path survives being passed along to the
    // programs that use it.
    QString destino = raiz.filePath(QStringLiteral("con blancos"));
    QVERIFY(QDir().mkpath(destino));
    // "nada" has 0 loaded and 3 pending parcels, "incompleta" has 30 and 3, and the other cases
    // have 30 and 0.
    lote(e, caso == "nada" ? 0 : 30, caso == "nada" || caso == "incompleta" ? 3 : 0);

    QStringList orden{"generar", caso.size() == 1 ? caso : "1", destino};
    if (caso == "sinArgumento") {
        orden.removeLast();
    } else if (caso == "sinCarpeta") {
        // Only the argument changes; destino itself exists in every case, so its contents can be
        // checked after any failure.
        orden.last() = destino + "/no";
    }
    // For "sinZip" the PATH is reduced to the temporary root, which holds just the destination
    // folder and therefore no zip program.
    const cli::Corrida c =
        correr(cli::argumentos(e, orden), caso == "sinZip" ? raiz.path() : QString());
    // The message is compared before the status so that a failure prints what the program actually
    // said.
    QVERIFY2(c.errores.contains(error), qPrintable(c.errores));
    QCOMPARE(c.estado, estado);
    if (estado != 0) {
        QCOMPARE(c.salida, QString());
        QCOMPARE(enviadas(e), 0);
        QCOMPARE(paquete::archivos(destino), QStringList());
        return;
    }
    // La salida normal es la ruta del paquete, y nada más.
    const QStringList archivos = paquete::archivos(destino);
    QCOMPARE(archivos.size(), 1);
    QCOMPARE(c.salida, destino + "/" + archivos.first() + "\n");
    // The data document carries one DATOS element per parcel, hence 30.
    QCOMPARE(paquete::textos(paquete::leer(destino + "/" + archivos.first()).datos, "DATOS").size(),
             30);
    QCOMPARE(enviadas(e), 30);
}

void tst_cliGenerar::dosSeguidas() {
    Entorno e;
    QVERIFY(e.arrancar());
    lote(e, 30);
    QTemporaryDir destino;
    const QStringList args = cli::argumentos(e, {"generar", "1", destino.path()});
    const cli::Corrida primera = correr(args);
    QCOMPARE(primera.estado, 0);
    // The date is read as whole seconds, and no lot filter is needed because lote creates a single
    // one.
    const auto fecha = [&] {
        return cli::contar(cli::local(e), "SELECT strftime('%s', par_fecha) FROM Varesta");
    };
    const qint64 primeraFecha = fecha();
    // With a resolution of one second, a shorter wait could hide a date that had been rewritten.
    // After 1.1 seconds a new date would have to differ.
    QTest::qWait(1100);
    // La segunda no tiene nada que enviar: no escribe nada ni mueve la fecha del lote.
    const cli::Corrida segunda = correr(args);
    QCOMPARE(segunda.estado, 1);
    QVERIFY2(segunda.errores.contains("No Existen Datos A Informar"), qPrintable(segunda.errores));
    QCOMPARE(segunda.salida, QString());
    // The only file left must be the one whose path the first run printed; trimmed removes the
    // final line break.
    QCOMPARE(paquete::archivos(destino.path()),
             QStringList{QFileInfo(primera.salida.trimmed()).fileName()});
    QCOMPARE(fecha(), primeraFecha);
    QCOMPARE(enviadas(e), 30);
}

void tst_cliGenerar::ctrlC() {
    Entorno e;
    QVERIFY(e.arrancar());
    lote(e, 30);
    QTemporaryDir destino;
    // Un zip que avisa que empezó y no termina: el Ctrl+C llega con la corrida a medias.
    const QString marca = destino.filePath("../zip-empezo-" + QFileInfo(destino.path()).fileName());
    QFile zip(e.carpeta() + "/zip");
    QVERIFY(zip.open(QIODevice::WriteOnly));
    // The script creates the marker and then exec replaces the shell with sleep, so no second
    // process is left behind it. The marker lives beside the destination, not inside, because the
    // destination has to end up empty.
    zip.write("#!/bin/sh\ntouch '" + QFile::encodeName(marca) + "'\nexec sleep 60\n");
    zip.close();
    QVERIFY(zip.setPermissions(zip.permissions() | QFile::ExeOwner));
    QProcess p;
    cli::preparar(p, cli::argumentos(e, {"generar", "1", destino.path()}));
    p.start();
    QVERIFY(p.waitForStarted());
    // Waiting for the marker ensures that the signal arrives once zip is running, not while the
    // program is still starting.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marca), 30000);
    ::kill(static_cast<pid_t>(p.processId()), SIGINT);
    // The 30 second limit is shorter than the script's 60 second sleep, so the cancellation should
    // not depend on zip finishing by itself.
    const cli::Corrida c = cli::esperar(p, 30000);
    QFile::remove(marca);
    QCOMPARE(c.estado, 1);
    QVERIFY2(c.errores.contains("Generación cancelada por el usuario"), qPrintable(c.errores));
    QCOMPARE(enviadas(e), 0);
    QCOMPARE(paquete::archivos(destino.path()), QStringList());
    // Cancelling must also leave no row behind in GeneracionEnCurso.
    QCOMPARE(cli::contar(cli::local(e), "SELECT count(*) FROM GeneracionEnCurso"), 0);
}

void tst_cliGenerar::destinoDeSoloLectura() {
    if (!cli::puedeMontar()) {
        QSKIP("Esta máquina no deja montar en un espacio propio (unshare -m).");
    }
    Entorno e;
    QVERIFY(e.arrancar());
    lote(e, 30);
    QTemporaryDir raiz;
    const QString destino = raiz.path();
    // The folder is bound onto itself and then remounted read-only, a restriction that applies to
    // root too. It exists only in the private mount space, so the same folder stays writable
    // outside.
    const cli::Corrida c = cli::correrMontado(
        QStringLiteral("mount --bind '%1' '%1'\nmount -o remount,bind,ro '%1'").arg(destino),
        cli::argumentos(e, {"generar", "1", destino}), QString());
    QCOMPARE(c.estado, 1);
    QVERIFY2(c.errores.contains(
                 QStringLiteral("No se pudo crear la carpeta '%1/_tmp_Calix-").arg(destino)) &&
                 c.errores.contains("El disco o la carpeta es de sólo lectura."),
             qPrintable(c.errores));
    QCOMPARE(c.salida, QString());
    QCOMPARE(enviadas(e), 0);

    // The same command without the mount must now send all 30 parcels.
    const cli::Corrida otra = cli::correr(cli::argumentos(e, {"generar", "1", destino}));
    QCOMPARE(otra.estado, 0);
    QCOMPARE(enviadas(e), 30);
}

void tst_cliGenerar::destinoLleno() {
    if (!cli::puedeMontar()) {
        QSKIP("Esta máquina no deja montar en un espacio propio (unshare -m).");
    }
    Entorno e;
    QVERIFY(e.arrancar());
    // Unos 250 KB de documento de datos en un disco de 64 KB. Lo que queda en ese disco se
    // lista afuera antes de desmontarlo.
    lote(e, 2000);
    QTemporaryDir raiz;
    const QString destino = raiz.filePath("destino");
    QVERIFY(QDir().mkpath(destino));
    // The listing is written outside the small disk, since it would otherwise take up space there,
    // appear in its own output and vanish on unmounting.
    const QString lista = raiz.filePath("quedo.txt");
    const cli::Corrida c =
        cli::correrMontado(QStringLiteral("mount -t tmpfs -o size=64k tmpfs '%1'").arg(destino),
                           cli::argumentos(e, {"generar", "1", destino}),
                           QStringLiteral("ls -A '%1' > '%2'").arg(destino, lista));
    QCOMPARE(c.estado, 1);
    QVERIFY2(c.errores.contains("No hay espacio suficiente en el disco."), qPrintable(c.errores));
    QCOMPARE(enviadas(e), 0);
    QFile quedo(lista);
    // The file must exist, which proves that the listing ran; its being empty then means that
    // nothing was left on the disk.
    QVERIFY(quedo.open(QIODevice::ReadOnly));
    QCOMPARE(quedo.readAll(), QByteArray());

    // Outside the mount, destino is an ordinary folder with enough room, and the 2000 parcels are
    // still waiting to be sent.
    const cli::Corrida otra = cli::correr(cli::argumentos(e, {"generar", "1", destino}));
    QCOMPARE(otra.estado, 0);
    QCOMPARE(enviadas(e), 2000);
}

// The guiless main creates a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(tst_cliGenerar)
#include "tst_cliGenerar.moc"
