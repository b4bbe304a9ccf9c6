#include <QtTest>
#include <memory>

#include "Cli.h"

// Dos calix-cli sobre la misma carpeta: cada uno termina bien (uno después del otro) o avisa
// que el archivo está en uso sin cambiar nada; nunca dos "exitosa" con parcelas de menos ni
// parcelas cuyo lote ya no está.
namespace {

const QString kExitosa = QStringLiteral("ha sido exitosa");

struct Resultado {
    cli::Corrida corrida;
    bool exitosa() const { return corrida.estado == 0 && corrida.salida.contains(kExitosa); }
};

// Arranca las dos órdenes, la segunda demora milisegundos después, y espera a ambas.
QList<Resultado> aLaVez(const QStringList& a, const QStringList& b, int demora) {
    QProcess p1;
    QProcess p2;
    cli::preparar(p1, a);
    cli::preparar(p2, b);
    p1.start();
    if (demora > 0) {
        QThread::msleep(static_cast<unsigned long>(demora));
    }
    p2.start();
    return {{cli::esperar(p1)}, {cli::esperar(p2)}};
}

qint64 enLote(const Entorno& e, int lote) {
    return cli::contar(cli::local(e),
                       QStringLiteral("SELECT count(*) FROM Parcelas WHERE numero=%1").arg(lote));
}

QString contar(const QList<Resultado>& r) {
    QString t;
    for (const Resultado& x : r) {
        t += QStringLiteral("[%1] %2 %3\n")
                 .arg(x.corrida.estado)
                 .arg(x.corrida.errores, x.corrida.salida.right(300));
    }
    return t;
}

constexpr int kLineas = 3000;

}  // namespace

class tst_concurrencia : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void dosImportaciones_data();
    void dosImportaciones();
    void importarContraEliminar_data();
    void importarContraEliminar();
};

void tst_concurrencia::dosImportaciones_data() {
    QTest::addColumn<int>("loteB");
    QTest::addColumn<int>("demora");
    for (int demora : {0, 40, 150}) {
        QTest::addRow("dos lotes, %d ms", demora) << 2 << demora;
        QTest::addRow("un lote, %d ms", demora) << 1 << demora;
    }
}

void tst_concurrencia::dosImportaciones() {
    QFETCH(int, loteB);
    QFETCH(int, demora);
    Entorno e;
    QCOMPARE(cli::correr(cli::argumentos(e, {"varesta", "agregar", "1"})).estado, 0);
    QCOMPARE(cli::correr(cli::argumentos(e, {"varesta", "agregar", "2"})).estado, 0);
    // Planillas distintas: en un mismo lote las dos entran sin chocar.
    const QString a = cli::archivoParcelas(e, QStringLiteral("a.txt"), kLineas, 1);
    const QString b = cli::archivoParcelas(e, QStringLiteral("b.txt"), kLineas, 5000);
    const QList<Resultado> r =
        aLaVez(cli::argumentos(e, {"importar", "1", a}),
               cli::argumentos(e, {"importar", QString::number(loteB), b}), demora);
    const QString detalle = contar(r);
    for (const Resultado& x : r) {
        // O entra entera, o falla con un aviso y sin "exitosa".
        QVERIFY2(x.exitosa() || (x.corrida.estado == 1 && !x.corrida.salida.contains(kExitosa)),
                 qPrintable(detalle));
    }
    const int exitosas = int(r[0].exitosa()) + int(r[1].exitosa());
    QVERIFY2(exitosas >= 1, qPrintable(detalle));
    qint64 esperadas1 = r[0].exitosa() ? kLineas : 0;
    qint64 esperadas2 = 0;
    (loteB == 1 ? esperadas1 : esperadas2) += r[1].exitosa() ? kLineas : 0;
    QCOMPARE(enLote(e, 1), esperadas1);
    QCOMPARE(enLote(e, 2), esperadas2);
    QCOMPARE(cli::integridad(cli::local(e)), QStringLiteral("ok"));
}

void tst_concurrencia::importarContraEliminar_data() {
    QTest::addColumn<int>("demora");
    for (int demora : {0, 60, 120, 250, 400}) {
        QTest::addRow("%d ms", demora) << demora;
    }
}

void tst_concurrencia::importarContraEliminar() {
    QFETCH(int, demora);
    Entorno e;
    QCOMPARE(cli::correr(cli::argumentos(e, {"varesta", "agregar", "1"})).estado, 0);
    const QString a = cli::archivoParcelas(e, QStringLiteral("a.txt"), kLineas);
    const QList<Resultado> r = aLaVez(cli::argumentos(e, {"importar", "1", a}),
                                      cli::argumentos(e, {"varesta", "eliminar", "1"}), demora);
    const QString detalle = contar(r);
    const qint64 lote =
        cli::contar(cli::local(e), QStringLiteral("SELECT count(*) FROM Varesta WHERE numero=1"));
    QCOMPARE(cli::huerfanas(cli::local(e)), 0);
    QCOMPARE(cli::integridad(cli::local(e)), QStringLiteral("ok"));
    const bool eliminado = r[1].corrida.estado == 0;
    QCOMPARE(lote, eliminado ? 0 : 1);
    if (!eliminado) {
        // El borrado no pudo: la importación, si dijo exitosa, dejó todas sus parcelas.
        QVERIFY2(r[1].corrida.estado == 1, qPrintable(detalle));
        QCOMPARE(enLote(e, 1), r[0].exitosa() ? kLineas : 0);
    } else {
        QCOMPARE(enLote(e, 1), 0);
    }
    QVERIFY2(r[0].exitosa() || r[0].corrida.estado == 1, qPrintable(detalle));
}

QTEST_GUILESS_MAIN(tst_concurrencia)
#include "tst_concurrencia.moc"
