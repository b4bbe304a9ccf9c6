/*
 * Runs the quality command of the command-line tool in-process and checks its exit status, its
 * printed text and the parcels it leaves behind. Qt Test calls init before each test function and
 * each data row, so every run starts from the same four parcels and no test sees another's
 * changes. Commands go through cli::correr, while the stored streets are read back straight from
 * the session's local database, so a wrong message and a wrong write show up separately.
 */
#include <QFile>
#include <QtTest>

#include "fiabilidad/Cli.h"

using cli::argumentos;

// calix-cli calidad: el resumen y su CSV, la unificación y los errores de uso.
class tst_cliCalidad : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void init();
    void resumenYCsv();
    void unificar();
    void errores_data();
    void errores();

  private:
    // Rebuilt by init for each run; the helpers and the tests all dereference it, so nothing here
    // works before init has filled it.
    std::unique_ptr<Entorno> e_;
    // Last par_Pda handed out. It is incremented before use, so the first parcel of a run gets 1
    // and no two share a number.
    int partida_ = 0;
    // Rows go in as loaded and unsent (par_Cargado 1, par_Enviado 0). Unification looks for unsent
    // parcels, as its own error text says, so par_Enviado has to stay 0 here.
    void parcela(const QString& calle, int numero, int partido = 55) {
        Sesion& s = e_->sesion();
        s.conexionLocal.Ejecutar(
            QStringLiteral("INSERT INTO Parcelas (cuit, numero, par_Planilla, par_Pdo, par_Pda, "
                           "par_ParN, par_Cargado, par_NoUbicada, par_Enviado, par_Calle, "
                           "par_Nro, par_CodPo, par_Localidad) VALUES "
                           "(?,1,1,?,?,0,1,0,0,?,?,4620,'CENTRO')"),
            {s.cuitActual.toLongLong(), partido, ++partida_, calle, numero});
    }
    // Flattens the table to partido:calle pairs in insertion order, so one comparison covers both
    // what changed and what had to stay. Right after init it gives
    // 55:MITRE,55:MITRE,55:Mitre,14:Mitre.
    QString calles() {
        QStringList r;
        auto c = e_->sesion().conexionLocal.AbrirConsulta(
            QStringLiteral("SELECT par_Pdo, par_Calle FROM Parcelas ORDER BY rowid"),
            CBaseDatos::Instantanea);
        for (c->MoverPrimero(); !c->Fin(); c->MoverSiguiente()) {
            r << c->Valor(0).toString() + u':' + c->Valor(1).toString();
        }
        return r.join(u',');
    }
};

void tst_cliCalidad::init() {
    e_ = std::make_unique<Entorno>();
    QVERIFY(e_->arrancar());
    e_->agregarLote(1);
    partida_ = 0;
    // These two identical rows form the one duplicate. The two Mitre 300 rows differ in partido,
    // so they do not form a second one, and partido 14 has a single spelling, so it adds no street
    // finding.
    parcela(QStringLiteral("MITRE"), 100);
    parcela(QStringLiteral("MITRE"), 100);
    parcela(QStringLiteral("Mitre"), 300);
    parcela(QStringLiteral("Mitre"), 300, 14);
}

void tst_cliCalidad::resumenYCsv() {
    const QString ruta = e_->anfitrion() + QStringLiteral("/calidad.csv");
    const cli::Corrida r = cli::correr(argumentos(*e_, {"calidad", "1", "--csv", ruta}));
    QVERIFY2(r.estado == 0, qPrintable(r.errores));
    QVERIFY2(r.salida.contains(QStringLiteral("Calles escritas de varias formas: 1\n  partido 55: "
                                              "\"MITRE\" (2), \"Mitre\" (1)")),
             qPrintable(r.salida));
    QVERIFY(r.salida.contains(QStringLiteral("Domicilios duplicados: 1")));
    QVERIFY(r.salida.contains(QStringLiteral("Fuera de lo común: 0")));
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // mid(3) drops the three-byte UTF-8 mark, which would otherwise stick to the first header
    // field.
    const QStringList filas =
        QString::fromUtf8(f.readAll().mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // One header, two spellings and two duplicated parcels. Group numbers run on across kinds: the
    // spellings are group 1 and the duplicates group 2.
    QCOMPARE(filas.size(), 5);
    QVERIFY(filas[0].startsWith(QStringLiteral("tipo;grupo;partido;calle;parcelas;")));
    QCOMPARE(filas[1], QStringLiteral("calle;1;55;MITRE;2;MITRE;;;;;;;;"));
    QCOMPARE(filas[2], QStringLiteral("calle;1;55;Mitre;1;MITRE;;;;;;;;"));
    QVERIFY(filas[3].startsWith(QStringLiteral("duplicado;2;55;MITRE;1;MITRE;1;1;0;100;N;4620;")));
}

void tst_cliCalidad::unificar() {
    // Sin --partido, todos; con --partido, sólo ése.
    cli::Corrida r = cli::correr(
        argumentos(*e_, {"calidad", "1", "unificar", "Mitre", "MITRE", "--partido", "14"}));
    QVERIFY2(r.estado == 0, qPrintable(r.errores));
    QCOMPARE(calles(), QStringLiteral("55:MITRE,55:MITRE,55:Mitre,14:MITRE"));
    // This notice arrives in errores even though the status is 0, so text there does not by itself
    // mean failure.
    QVERIFY(r.errores.contains(QStringLiteral("Se unificaron 1 parcelas.")));
    r = cli::correr(argumentos(*e_, {"calidad", "1", "unificar", "MITRE", "Bartolomé Mitre"}));
    QVERIFY2(r.estado == 0, qPrintable(r.errores));
    // The origin is matched by exact case: both MITRE rows in 55 and the one just rewritten in 14
    // change, while 55:Mitre stays.
    QCOMPARE(calles(), QStringLiteral("55:Bartolomé Mitre,55:Bartolomé Mitre,55:Mitre,"
                                      "14:Bartolomé Mitre"));
    const cli::Corrida h =
        cli::correr(argumentos(*e_, {"historial", "1", "--tipo", "unificacion"}));
    QCOMPARE(h.estado, 0);
    // Four parcels were changed in all, 1 and then 3, so the 6 counts appearances of the word in
    // the listing, not parcels.
    QCOMPARE(h.salida.count(QStringLiteral("Unificación")), 6);
}

void tst_cliCalidad::errores_data() {
    QTest::addColumn<QStringList>("orden");
    // Status 2 goes with commands that are badly written, status 1 with well-formed ones that
    // cannot be carried out, such as asking for lot 9.
    QTest::addColumn<int>("estado");
    QTest::addColumn<QString>("mensaje");
    QTest::newRow("lote que no existe")
        << QStringList{"calidad", "9"} << 1 << "No existe el Varesta 9.";
    QTest::newRow("número mal escrito")
        << QStringList{"calidad", "x"} << 2 << "El número de Varesta no es válido";
    QTest::newRow("sin número") << QStringList{"calidad"} << 2 << "Uso:";
    QTest::newRow("--csv sin archivo")
        << QStringList{"calidad", "1", "--csv"} << 2 << "Falta el archivo";
    QTest::newRow("opción desconocida")
        << QStringList{"calidad", "1", "--cvs", "a"} << 2 << "Opción desconocida";
    QTest::newRow("unificar sin destino") << QStringList{"calidad", "1", "unificar", "Mitre"} << 2
                                          << "unificar \"ORIGEN\" \"DESTINO\"";
    QTest::newRow("partido mal escrito")
        << QStringList{"calidad", "1", "unificar", "Mitre", "MITRE", "--partido", "x"} << 2
        << "El partido no es válido";
    // The euro sign has no code in ISO-8859-1, so this destination cannot be stored.
    QTest::newRow("destino fuera de ISO-8859-1")
        << QStringList{"calidad", "1", "unificar", "Mitre", "MITRE €"} << 1 << "ISO-8859-1";
    QTest::newRow("nada que unificar")
        << QStringList{"calidad", "1", "unificar", "SARMIENTO", "MITRE"} << 1
        << "No hay parcelas sin enviar con esa calle";
    // Relies on /tmp existing as a directory on the machine that runs the test.
    QTest::newRow("csv a una carpeta")
        << QStringList{"calidad", "1", "--csv", "/tmp"} << 1 << "no un archivo";
}

void tst_cliCalidad::errores() {
    QFETCH(QStringList, orden);
    QFETCH(int, estado);
    QFETCH(QString, mensaje);
    // A rejected command must leave the streets as they were, whether it fails while being read or
    // while being carried out.
    const QString antes = calles();
    const cli::Corrida r = cli::correr(argumentos(*e_, orden));
    QCOMPARE(r.estado, estado);
    QVERIFY2(r.errores.contains(mensaje), qPrintable(r.errores));
    QCOMPARE(calles(), antes);
}

QTEST_GUILESS_MAIN(tst_cliCalidad)
#include "tst_cliCalidad.moc"
