/*
 * Runs the command-line program as a separate process and checks what a caller sees of it: exit
 * status, standard output, error output and the rows left in the database. Status 0 means the
 * order was carried out, 1 that it was refused, failed or was cancelled, and 2 that the arguments
 * were wrong. A test builds an Entorno, adds a lot with the program itself if it needs one, writes
 * its input files and then starts the run under test. Counts are taken from the local database
 * after the process has ended, so they do not depend on what the program printed.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QtTest>

#include "Fixtura.h"
#include "fiabilidad/Cli.h"
#include "services/CBaseDatos.h"

using namespace fixtura;

using cli::argumentos;
using Salida = cli::Corrida;

namespace {

// Con interrumpirCuando, Ctrl+C llega en cuanto la condición se cumple.
Salida correr(const QStringList& args, const std::function<bool()>& interrumpirCuando = {}) {
    if (!interrumpirCuando) {
        return cli::correr(args);
    }
    // The signal needs the pid of a live process, so this branch starts the program itself and
    // keeps hold of the QProcess.
    QProcess p;
    cli::preparar(p, args);
    p.start();
    if (!p.waitForStarted()) {
        return {};
    }
    QElapsedTimer espera;
    espera.start();
    // qWait runs the event loop between checks, which is how p.state() learns that the program has
    // ended. The 60 s limit keeps a condition that never comes true from hanging the test.
    while (!interrumpirCuando() && p.state() == QProcess::Running && espera.elapsed() < 60000) {
        QTest::qWait(5);
    }
    ::kill(static_cast<pid_t>(p.processId()), SIGINT);
    return cli::esperar(p, 120000);
}

// Opens the database by its path, the same one importarConLaBaseTomada uses, and so sees only what
// the process really stored.
qint64 contarEn(const Entorno& e, const QString& sql) {
    return cli::contar(cli::local(e), sql);
}

}  // namespace

// Qt Test runs a slot once for each row of the slot with the same name plus _data. Each test has
// its own Entorno, so no lot or parcel passes from one to the next.
class tst_cli : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void uso_data();
    void uso();
    void lotes();
    void importar();
    void importarRechazos_data();
    void importarRechazos();
    void importarNombreLatin1();
    void interrumpir();
    void importarConLaBaseTomada();
};

// The arguments here go after --carpeta: first the taxpayer, then the order and its operands. In
// the last row the order itself is well formed, so only the 99 can be what stops it.
void tst_cli::uso_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("error");
    QTest::newRow("sin argumentos") << QStringList{} << "Uso: calix-cli";
    QTest::newRow("orden desconocida")
        << QStringList{"20123456789", "borrar"} << "Orden desconocida";
    // Un número mal escrito es un error de uso en las tres órdenes que lo piden.
    QTest::newRow("número malo") << QStringList{"20123456789", "importar", "x", "a.txt"}
                                 << "El número de Varesta no es válido: x";
    QTest::newRow("número malo al agregar")
        << QStringList{"20123456789", "varesta", "agregar", "1a"}
        << "El número de Varesta no es válido: 1a";
    QTest::newRow("número malo al eliminar")
        << QStringList{"20123456789", "varesta", "eliminar", "uno"}
        << "El número de Varesta no es válido: uno";
    QTest::newRow("contribuyente desconocido")
        << QStringList{"99", "varesta", "listar"}
        << "Imposible localizar los datos del contribuyente 99";
}

void tst_cli::uso() {
    QFETCH(QStringList, args);
    QFETCH(QString, error);
    Entorno e;
    const Salida s = correr(QStringList{QStringLiteral("--carpeta"), e.carpeta()} + args);
    // A usage error has its own status, 2; a well-formed order that cannot be carried out ends
    // with 1, as in lotes().
    QCOMPARE(s.estado, 2);
    QVERIFY2(s.errores.contains(error), qPrintable(s.errores));
}

// Follows two lots from creation to deletion. The steps depend on each other: the listing expects
// lot 7 to hold the three imported parcels and lot 1 to be empty.
void tst_cli::lotes() {
    Entorno e;
    QCOMPARE(correr(argumentos(e, {"varesta", "agregar", "1"})).estado, 0);
    QCOMPARE(correr(argumentos(e, {"varesta", "agregar", "7"})).estado, 0);
    Salida s = correr(argumentos(e, {"varesta", "agregar", "1"}));
    QCOMPARE(s.estado, 1);
    QCOMPARE(s.errores, QStringLiteral("El Varesta ya existe.\n"));
    // 40000 is a well-formed number, so this is a refused operation with status 1 and not a usage
    // error; the refusal is reported as an overflow.
    s = correr(argumentos(e, {"varesta", "agregar", "40000"}));
    QCOMPARE(s.estado, 1);
    QVERIFY2(s.errores.contains(QStringLiteral("Desbordamiento")), qPrintable(s.errores));

    const QString archivo = escribir(e, QStringLiteral("p.txt"), lineas(3));
    QCOMPARE(correr(argumentos(e, {"importar", "7", archivo})).estado, 0);
    s = correr(argumentos(e, {"varesta", "listar"}));
    QCOMPARE(s.estado, 0);
    // One line per lot, with tabs between columns. Lot 1 stays at zeros and the 3s appear only in
    // the line of lot 7, so the import went to the lot it was given.
    QCOMPARE(s.salida, QStringLiteral("1\tNo\t\t0\t0\t0\t0\t0\t0\t0\n"
                                      "7\tNo\t\t3\t0\t3\t0\t1\t0\t0\n"));

    QCOMPARE(correr(argumentos(e, {"varesta", "eliminar", "7"})).estado, 0);
    s = correr(argumentos(e, {"varesta", "eliminar", "7"}));
    QCOMPARE(s.estado, 1);
    QCOMPARE(s.errores, QStringLiteral("No existe el Varesta 7.\n"));
    QCOMPARE(correr(argumentos(e, {"varesta", "listar"})).salida,
             QStringLiteral("1\tNo\t\t0\t0\t0\t0\t0\t0\t0\n"));
    // The only parcels were those imported into lot 7, so a zero here shows that deleting a lot
    // also removes its parcels.
    QCOMPARE(contarEn(e, QStringLiteral("SELECT count(*) FROM Parcelas")), 0);
}

// Checks which stream gets what: the full results go to standard output and the closing notice to
// error output.
void tst_cli::importar() {
    Entorno e;
    QCOMPARE(correr(argumentos(e, {"varesta", "agregar", "1"})).estado, 0);
    const QString archivo = escribir(e, QStringLiteral("p.txt"), lineas(120));
    const Salida s = correr(argumentos(e, {"importar", "1", archivo}));
    QCOMPARE(s.estado, 0);
    QVERIFY(s.salida.startsWith(QStringLiteral("- Día: ")));
    QVERIFY(s.salida.contains(QStringLiteral(" - RESULTADO: La importación del archivo ") +
                              archivo +
                              QStringLiteral(" ha sido exitosa.\n -                      Se "
                                             "han importado 120 de 120 registro(s).")));
    QVERIFY(s.salida.endsWith(QStringLiteral("-   FIN   - - - - - - - - - - - - -\n")));
    // The whole error output is compared, so a successful run may print nothing there beyond these
    // two lines. The window shows the same notice with a carriage return between them.
    QCOMPARE(s.errores, QStringLiteral("Importación Correcta\nCantidad de Lineas Leidas: 120\n"));
    QVERIFY(QFile::exists(e.carpeta() + QStringLiteral("/InconImport.txt")));
    QCOMPARE(contarEn(e, QStringLiteral("SELECT count(*) FROM Parcelas WHERE numero=1")), 120);

    // El mismo archivo otra vez choca con las parcelas que ya están.
    const Salida otra = correr(argumentos(e, {"importar", "1", archivo}));
    QCOMPARE(otra.estado, 1);
    QVERIFY(otra.salida.contains(QStringLiteral("Error: Ya fué Importado anteriormente")));
}

// The column error is compared with the whole error output, while salida only has to appear
// somewhere in standard output.
void tst_cli::importarRechazos_data() {
    QTest::addColumn<QString>("lote");
    QTest::addColumn<QString>("archivo");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("salida");
    QTest::newRow("lote inexistente") << "5"
                                      << "p.txt"
                                      << "No existe el Varesta 5.\n"
                                      << "";
    // The number does not fit in 32 bits (the maximum is 2147483647), yet it is made of digits
    // only, so it is answered like a lot that does not exist and not as a badly written number.
    QTest::newRow("lote que no cabe") << "99999999999"
                                      << "p.txt"
                                      << "No existe el Varesta 99999999999.\n"
                                      << "";
    QTest::newRow("archivo inexistente") << "1"
                                         << "nada.txt"
                                         << "No se pudo localizar el archivo especificado.\n"
                                         << "";
    // %1: la ruta que se pidió importar.
    QTest::newRow("carpeta") << "1"
                             << "."
                             << "'%1' es una carpeta, no un archivo de parcelas: no se puede "
                                "importar.\n"
                             << "";
    // This device never reaches an end of file, so the refusal has to come from its type and not
    // from reading it.
    QTest::newRow("dispositivo") << "1"
                                 << "/dev/zero"
                                 << "'%1' es un dispositivo, no un archivo de parcelas: no se "
                                    "puede importar.\n"
                                 << "";
    // Nobody writes to this FIFO, and a plain open for reading would block waiting for a writer.
    QTest::newRow("tubería") << "1"
                             << "tubo"
                             << "'%1' es una tubería (FIFO), no un archivo de parcelas: no se "
                                "puede importar.\n"
                             << "";
    // This row and the next get as far as the run, so their reason is in the results on standard
    // output and not in the error output.
    QTest::newRow("vacío") << "1"
                           << "vacio.txt"
                           << ""
                           << "importado.\nEl archivo está vacío: no tiene ninguna línea.\n";
    QTest::newRow("formato") << "1"
                             << "malo.txt"
                             << ""
                             << "Error en línea 1: los campos delimitados exceden el largo";
}

// Every row gets the same lot 1 and the same set of files; only the lot and the path passed to the
// program change.
void tst_cli::importarRechazos() {
    QFETCH(QString, lote);
    QFETCH(QString, archivo);
    QFETCH(QString, error);
    QFETCH(QString, salida);
    Entorno e;
    QCOMPARE(correr(argumentos(e, {"varesta", "agregar", "1"})).estado, 0);
    escribir(e, QStringLiteral("p.txt"), lineas(2));
    escribir(e, QStringLiteral("malo.txt"), "corta\r\n");
    escribir(e, QStringLiteral("vacio.txt"), QByteArray());
    QCOMPARE(::mkfifo(QFile::encodeName(e.anfitrion() + QStringLiteral("/tubo")).constData(), 0600),
             0);
    // An absolute name such as /dev/zero is used as it is; the others are taken from the folder of
    // the test.
    const QString ruta =
        archivo.startsWith(QLatin1Char('/')) ? archivo : e.anfitrion() + QLatin1Char('/') + archivo;
    const Salida s = correr(argumentos(e, {"importar", lote, ruta}));
    QCOMPARE(s.estado, 1);
    // The program names the path in its clean form: for the row with "." it is asked for
    // "folder/." and must answer with "folder". arg() is called only when there is a %1, because
    // Qt prints a warning when the marker is missing.
    QCOMPARE(s.errores,
             error.contains(QLatin1String("%1")) ? error.arg(QDir::cleanPath(ruta)) : error);
    QVERIFY2(s.salida.contains(salida), qPrintable(s.salida));
    QCOMPARE(contarEn(e, QStringLiteral("SELECT count(*) FROM Parcelas")), 0);
}

void tst_cli::importarNombreLatin1() {
    // Un nombre en ISO-8859-1 ("ñandú.txt" de otro sistema) no es UTF-8: se importa igual.
    Entorno e;
    QCOMPARE(correr(argumentos(e, {"varesta", "agregar", "1"})).estado, 0);
    // The literal is split after \xF1 because a hexadecimal escape takes every hex digit that
    // follows, and the "a" of "and" is one.
    const QByteArray nombre = QFile::encodeName(e.anfitrion()) +
                              "/\xF1"
                              "and\xFA.txt";
    {
        const QByteArray datos = lineas(3);
        // QFile takes its name as a QString and encodes it again, so the file is created with the
        // system call, which receives the bytes untouched.
        const int f = ::open(nombre.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        QVERIFY(f >= 0);
        QCOMPARE(::write(f, datos.constData(), static_cast<size_t>(datos.size())),
                 static_cast<ssize_t>(datos.size()));
        ::close(f);
    }
    // QProcess pasa los argumentos en UTF-8: el nombre lo arma el intérprete con sus bytes.
    QStringList orden;
    for (const QString& a : argumentos(e, {"importar", "1"})) {
        orden << a;
    }
    QProcess p;
    p.setProgram(QStringLiteral("sh"));
    // In the script \361 and \372 are the octal forms of the bytes F1 and FA. The "sh" after it
    // fills $0, so "$@" begins at the program's path. With exec the program replaces the shell,
    // and the status collected is its own.
    p.setArguments({QStringLiteral("-c"),
                    QStringLiteral("exec \"$@\" \"$(printf '%s/\\361and\\372.txt' \"$D\")\""),
                    QStringLiteral("sh"), QStringLiteral(CALIX_CLI)});
    // The order goes after the program's path and the script adds the file name last, giving:
    // program, arguments, importar, 1, file.
    p.setArguments(p.arguments() + orden);
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    // The folder travels in the environment, so the shell does not parse its characters as part of
    // the script.
    entorno.insert(QStringLiteral("D"), e.anfitrion());
    p.setProcessEnvironment(entorno);
    p.start();
    QVERIFY(p.waitForStarted());
    const Salida s = cli::esperar(p);
    QVERIFY2(s.estado == 0, qPrintable(s.errores + s.salida));
    // The results must show the two bytes read as ISO-8859-1, F1 as ñ and FA as ú.
    QVERIFY2(s.salida.contains(QStringLiteral("La importación del archivo ") + e.anfitrion() +
                               QStringLiteral("/ñandú.txt ha sido exitosa.")),
             qPrintable(s.salida));
    QCOMPARE(contarEn(e, QStringLiteral("SELECT count(*) FROM Parcelas WHERE numero=1")), 3);
}

void tst_cli::interrumpir() {
    // Ctrl+C hace de ESC: la corrida termina cancelada y no queda ninguna parcela.
    Entorno e;
    QCOMPARE(correr(argumentos(e, {"varesta", "agregar", "1"})).estado, 0);
    // The run must still be going when the signal arrives, and correr() looks for the file only
    // every 5 ms; a short import could finish first.
    const QString archivo = escribir(e, QStringLiteral("grande.txt"), lineas(300000));
    // La pasada de importación crea InconImport.txt: para entonces la corrida ya empezó.
    const QString incon = e.carpeta() + QStringLiteral("/InconImport.txt");
    const Salida s =
        correr(argumentos(e, {"importar", "1", archivo}), [&] { return QFile::exists(incon); });
    QCOMPARE(s.estado, 1);
    QVERIFY2(s.salida.contains(QStringLiteral("ha sido cancelada por el usuario.")),
             qPrintable(s.salida));
    QCOMPARE(contarEn(e, QStringLiteral("SELECT count(*) FROM Parcelas")), 0);
}

void tst_cli::importarConLaBaseTomada() {
    Entorno e;
    // The lot is added before the other connection starts its transaction, since adding it also
    // writes to the database.
    QCOMPARE(correr(argumentos(e, {"varesta", "agregar", "1"})).estado, 0);
    escribir(e, QStringLiteral("p.txt"), lineas(2));
    // Otro programa escribe en la base durante toda la corrida.
    CBaseDatos otro;
    QCOMPARE(otro.Abrir(cli::local(e), QString(), false, false), 0);
    otro.IniciarTransaccion();
    // correr() returns when the program has ended, so the transaction stays open for the whole
    // run; waiting for the other writer cannot help, and the run has to give up and say why.
    const Salida s =
        correr(argumentos(e, {"importar", "1", e.anfitrion() + QStringLiteral("/p.txt")}));
    otro.DeshacerTransaccion();
    otro.Cerrar();
    QCOMPARE(s.estado, 1);
    // El motivo va también a la salida de errores, no sólo a los resultados.
    QVERIFY2(s.errores.contains(QStringLiteral("ya está en uso")), qPrintable(s.errores));
    QVERIFY2(s.salida.contains(QStringLiteral("ya está en uso")), qPrintable(s.salida));
    QCOMPARE(contarEn(e, QStringLiteral("SELECT count(*) FROM Parcelas")), 0);
}

// QProcess and qWait need an application object but no window, so the test can run without a
// display.
QTEST_GUILESS_MAIN(tst_cli)
#include "tst_cli.moc"
