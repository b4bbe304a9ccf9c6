#include <signal.h>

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
    QProcess p;
    cli::preparar(p, args);
    p.start();
    if (!p.waitForStarted()) {
        return {};
    }
    QElapsedTimer espera;
    espera.start();
    while (!interrumpirCuando() && p.state() == QProcess::Running && espera.elapsed() < 60000) {
        QTest::qWait(5);
    }
    ::kill(static_cast<pid_t>(p.processId()), SIGINT);
    return cli::esperar(p, 120000);
}

qint64 contarEn(const Entorno& e, const QString& sql) {
    return cli::contar(cli::local(e), sql);
}

}  // namespace

class tst_cli : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void uso_data();
    void uso();
    void lotes();
    void importar();
    void importarRechazos_data();
    void importarRechazos();
    void interrumpir();
    void importarConLaBaseTomada();
};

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
    QCOMPARE(s.estado, 2);
    QVERIFY2(s.errores.contains(error), qPrintable(s.errores));
}

void tst_cli::lotes() {
    Entorno e;
    QCOMPARE(correr(argumentos(e, {"varesta", "agregar", "1"})).estado, 0);
    QCOMPARE(correr(argumentos(e, {"varesta", "agregar", "7"})).estado, 0);
    Salida s = correr(argumentos(e, {"varesta", "agregar", "1"}));
    QCOMPARE(s.estado, 1);
    QCOMPARE(s.errores, QStringLiteral("El Varesta ya existe.\n"));
    s = correr(argumentos(e, {"varesta", "agregar", "40000"}));
    QCOMPARE(s.estado, 1);
    QVERIFY2(s.errores.contains(QStringLiteral("Desbordamiento")), qPrintable(s.errores));

    const QString archivo = escribir(e, QStringLiteral("p.txt"), lineas(3));
    QCOMPARE(correr(argumentos(e, {"importar", "7", archivo})).estado, 0);
    s = correr(argumentos(e, {"varesta", "listar"}));
    QCOMPARE(s.estado, 0);
    QCOMPARE(s.salida, QStringLiteral("1\tNo\t\t0\t0\t0\t0\t0\t0\t0\n"
                                      "7\tNo\t\t3\t0\t3\t0\t1\t0\t0\n"));

    QCOMPARE(correr(argumentos(e, {"varesta", "eliminar", "7"})).estado, 0);
    s = correr(argumentos(e, {"varesta", "eliminar", "7"}));
    QCOMPARE(s.estado, 1);
    QCOMPARE(s.errores, QStringLiteral("No existe el Varesta 7.\n"));
    QCOMPARE(correr(argumentos(e, {"varesta", "listar"})).salida,
             QStringLiteral("1\tNo\t\t0\t0\t0\t0\t0\t0\t0\n"));
    QCOMPARE(contarEn(e, QStringLiteral("SELECT count(*) FROM Parcelas")), 0);
}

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
    QCOMPARE(s.errores, QStringLiteral("Importación Correcta\nCantidad de Lineas Leidas: 120\n"));
    QVERIFY(QFile::exists(e.carpeta() + QStringLiteral("/InconImport.txt")));
    QCOMPARE(contarEn(e, QStringLiteral("SELECT count(*) FROM Parcelas WHERE numero=1")), 120);

    // El mismo archivo otra vez choca con las parcelas que ya están.
    const Salida otra = correr(argumentos(e, {"importar", "1", archivo}));
    QCOMPARE(otra.estado, 1);
    QVERIFY(otra.salida.contains(QStringLiteral("Error: Ya fué Importado anteriormente")));
}

void tst_cli::importarRechazos_data() {
    QTest::addColumn<QString>("lote");
    QTest::addColumn<QString>("archivo");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("salida");
    QTest::newRow("lote inexistente") << "5"
                                      << "p.txt"
                                      << "No existe el Varesta 5.\n"
                                      << "";
    QTest::newRow("lote que no cabe") << "99999999999"
                                      << "p.txt"
                                      << "No existe el Varesta 99999999999.\n"
                                      << "";
    QTest::newRow("archivo inexistente") << "1"
                                         << "nada.txt"
                                         << "No se pudo localizar el archivo especificado.\n"
                                         << "";
    QTest::newRow("carpeta") << "1"
                             << "."
                             << "No se pudo localizar el archivo especificado.\n"
                             << "";
    QTest::newRow("formato") << "1"
                             << "malo.txt"
                             << ""
                             << "Error en línea 1: los campos delimitados exceden el largo";
}

void tst_cli::importarRechazos() {
    QFETCH(QString, lote);
    QFETCH(QString, archivo);
    QFETCH(QString, error);
    QFETCH(QString, salida);
    Entorno e;
    QCOMPARE(correr(argumentos(e, {"varesta", "agregar", "1"})).estado, 0);
    escribir(e, QStringLiteral("p.txt"), lineas(2));
    escribir(e, QStringLiteral("malo.txt"), "corta\r\n");
    const Salida s =
        correr(argumentos(e, {"importar", lote, e.anfitrion() + QLatin1Char('/') + archivo}));
    QCOMPARE(s.estado, 1);
    QCOMPARE(s.errores, error);
    QVERIFY2(s.salida.contains(salida), qPrintable(s.salida));
    QCOMPARE(contarEn(e, QStringLiteral("SELECT count(*) FROM Parcelas")), 0);
}

void tst_cli::interrumpir() {
    // Ctrl+C hace de ESC: la corrida termina cancelada y no queda ninguna parcela.
    Entorno e;
    QCOMPARE(correr(argumentos(e, {"varesta", "agregar", "1"})).estado, 0);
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
    QCOMPARE(correr(argumentos(e, {"varesta", "agregar", "1"})).estado, 0);
    escribir(e, QStringLiteral("p.txt"), lineas(2));
    // Otro programa escribe en la base durante toda la corrida.
    CBaseDatos otro;
    QCOMPARE(otro.Abrir(cli::local(e), QString(), false, false), 0);
    otro.IniciarTransaccion();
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

QTEST_GUILESS_MAIN(tst_cli)
#include "tst_cli.moc"
