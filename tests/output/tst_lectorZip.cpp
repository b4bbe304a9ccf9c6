/*
 * Checks a zip reader and a package check against archives built on the spot by the external zip
 * program, which therefore has to be reachable through the path. Each test works in its own
 * temporary folder: it writes input files, packs them, then reads the archive back or hands it to
 * the check. Damage goes into the input, the bytes of the archive or the list of entries, and the
 * text of the exception is compared with the reason given in the test's table.
 */
#include <QBuffer>
#include <QDir>
#include <QProcess>
#include <QtTest>

#include "output/FallaSalida.h"
#include "output/LectorZip.h"

// El lector de zip con que se controla el paquete antes de marcar nada, contra archivos que
// arma Info-ZIP.
class tst_lectorZip : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void leeLoQueArmaZip_data();
    void leeLoQueArmaZip();
    void noLeeLoDanado_data();
    void noLeeLoDanado();
    void controlarPaquete_data();
    void controlarPaquete();
};

namespace {

// Gives false alike when the program does not start, takes more than 60 seconds, crashes or ends
// with a nonzero code. Names in args are relative to carpeta, since it is the working directory of
// the process.
bool zip(const QString& carpeta, const QStringList& args) {
    QProcess p;
    p.setWorkingDirectory(carpeta);
    p.start(QStringLiteral("zip"), QStringList{QStringLiteral("-q")} + args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The destructor closes the file on return, so zip, a separate process, finds the data complete.
// Empty data also succeeds: zero bytes written equals size zero.
bool escribir(const QString& ruta, const QByteArray& datos) {
    QFile f(ruta);
    return f.open(QIODevice::WriteOnly) && f.write(datos) == datos.size();
}

// Texto de unos 300 KB, poco repetido: cruza varios trozos de lectura comprimido o no.
QByteArray textoLargo() {
    QByteArray t;
    quint32 x = 20080314;
    // The seed is fixed and the unsigned product wraps modulo 2^32, so the bytes are the same on
    // every run. Each round adds about 7 bytes, number and separator.
    for (int i = 0; i < 40000; ++i) {
        x = x * 1103515245u + 12345u;
        t += QByteArray::number(x % 1000003) + (i % 7 ? ' ' : '\n');
    }
    return t;
}

// A record takes 121 bytes: 7 of opening tag, 106 of zero-padded number and 8 of closing tag, so
// 3000 of them make 363000 bytes. With cerrado false the records stay whole and only the end of
// the root element is missing.
QByteArray documentoDatos(int registros, bool cerrado = true) {
    QByteArray d =
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<DDJJ-CALIX TipoXml=\"XML_\">"
        "<DATOS-WEB><N-CUIT>20123456789</N-CUIT></DATOS-WEB>";
    for (int i = 0; i < registros; ++i) {
        d += "<DATOS>" + QByteArray::number(i).rightJustified(106, '0') + "</DATOS>";
    }
    if (cerrado) {
        d += "</DDJJ-CALIX>\n";
    }
    return d;
}

QByteArray documentoControl(qint64 tamanio) {
    return "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<DDJJ-CALIX TipoXml=\"XML_\">"
           "<DATOS-WEB><TAMANIO>" +
           QByteArray::number(tamanio) + "</TAMANIO></DATOS-WEB></DDJJ-CALIX>\n";
}

}  // namespace

void tst_lectorZip::leeLoQueArmaZip_data() {
    QTest::addColumn<QStringList>("opciones");
    QTest::addColumn<int>("metodo");
    // The zip format marks stored data as method 0 and deflate as method 8, whatever the
    // compression level.
    QTest::newRow("guardado") << QStringList{"-0"} << 0;
    QTest::newRow("deflate") << QStringList() << 8;
    QTest::newRow("deflate máximo") << QStringList{"-9"} << 8;
}

void tst_lectorZip::leeLoQueArmaZip() {
    QFETCH(QStringList, opciones);
    QFETCH(int, metodo);
    QTemporaryDir dir;
    const QByteArray largo = textoLargo();
    QVERIFY(escribir(dir.filePath("largo.txt"), largo));
    QVERIFY(escribir(dir.filePath("Vacío.txt"), QByteArray()));
    QVERIFY(zip(dir.path(), opciones + QStringList{"a.zip", "largo.txt", "Vacío.txt"}));

    QFile f(dir.filePath("a.zip"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    salida::LectorZip z(f, 0, f.size());
    QCOMPARE(z.Entradas().size(), 2);
    QCOMPARE(z.Entradas()[0].nombre, QStringLiteral("largo.txt"));
    QCOMPARE(z.Entradas()[1].nombre, QStringLiteral("Vacío.txt"));
    QCOMPARE(int(z.Entradas()[0].metodo), metodo);
    QByteArray leido;
    int trozos = 0;
    z.Leer(z.Entradas()[0], [&](QByteArrayView t) {
        leido += t;
        ++trozos;
    });
    QCOMPARE(leido, largo);
    // With a single piece the comparison above would not prove that pieces are joined in order and
    // without gaps.
    QVERIFY(trozos > 1);
    // The lambda appends, so the buffer must be emptied between entries. For the empty file the
    // test passes whether the callback gets an empty piece or is not called.
    leido.clear();
    z.Leer(z.Entradas()[1], [&](QByteArrayView t) { leido += t; });
    QCOMPARE(leido, QByteArray());
}

void tst_lectorZip::noLeeLoDanado_data() {
    QTest::addColumn<QString>("dano");
    QTest::addColumn<QString>("motivo");
    QTest::newRow("byte cambiado en datos guardados") << "byte"
                                                      << "no coincide con su CRC";
    QTest::newRow("cortado al final") << "corte"
                                      << "no es un archivo zip";
    QTest::newRow("texto cualquiera") << "texto"
                                      << "no es un archivo zip";
    QTest::newRow("vacío") << "vacio"
                           << "no es un archivo zip";
}

void tst_lectorZip::noLeeLoDanado() {
    QFETCH(QString, dano);
    QFETCH(QString, motivo);
    QTemporaryDir dir;
    QVERIFY(escribir(dir.filePath("largo.txt"), textoLargo()));
    QVERIFY(zip(dir.path(), {"-0", "a.zip", "largo.txt"}));
    QFile f(dir.filePath("a.zip"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    if (dano == "byte") {
        // Byte 1000 lies past the short local header, inside the stored text. Flipping one bit
        // there always changes the byte, and with no compression involved only the CRC can reveal
        // it.
        bytes[1000] = static_cast<char>(bytes[1000] ^ 0x20);
    } else if (dano == "corte") {
        // The closing record of a zip takes at least 22 bytes, so losing 10 leaves it incomplete.
        bytes.chop(10);
    } else if (dano == "texto") {
        bytes = textoLargo();
    } else {
        bytes.clear();
    }
    // The buffer works on bytes itself, not on a copy, so the damage is done before and bytes has
    // to outlive it.
    QBuffer b(&bytes);
    b.open(QIODevice::ReadOnly);
    try {
        // The constructor is inside the try as well, because the failure may come while opening
        // the archive or only when an entry is read.
        salida::LectorZip z(b, 0, b.size());
        for (const auto& e : z.Entradas()) {
            z.Leer(e, [](QByteArrayView) {});
        }
        QFAIL("leyó un zip dañado");
    } catch (const salida::FallaSalida& f) {
        QVERIFY2(f.texto().contains(motivo), qPrintable(f.texto()));
    }
}

void tst_lectorZip::controlarPaquete_data() {
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("motivo");  // vacío si el paquete pasa
    QTest::newRow("como lo arma la generación") << "bien"
                                                << "";
    QTest::newRow("paquete interior comprimido") << "interiorComprimido"
                                                 << "";
    QTest::newRow("una entrada de más") << "entradaDeMas"
                                        << "no tiene sólo las entradas";
    QTest::newRow("entradas con carpeta") << "conCarpeta"
                                          << "no tiene sólo las entradas";
    QTest::newRow("falta el control") << "sinControl"
                                      << "no tiene sólo las entradas";
    QTest::newRow("un registro de menos") << "registros"
                                          << "tiene 2999 registros y se escribieron 3000";
    QTest::newRow("documento cortado") << "cortado"
                                       << "el documento de datos está incompleto";
    QTest::newRow("carácter de control en un registro")
        << "control"
        << "el documento de datos no es XML bien formado";
    QTest::newRow("elemento sin cerrar") << "sinCerrar"
                                         << "el documento de datos no es XML bien formado";
    QTest::newRow("tamaño del control distinto") << "tamanio"
                                                 << "no tiene el tamaño";
    QTest::newRow("dos documentos adentro") << "dosAdentro"
                                            << "no tiene sólo el documento";
}

void tst_lectorZip::controlarPaquete() {
    QFETCH(QString, caso);
    QFETCH(QString, motivo);
    QTemporaryDir dir;
    const QString d = dir.path();
    // 3000 registros: unos 350 KB, varios trozos de lectura con marcas partidas entre ellos.
    QByteArray datos = documentoDatos(caso == "registros" ? 2999 : 3000, caso != "cortado");
    if (caso == "control") {
        // Del mismo tamaño y con todas sus marcas: sólo leerlo como XML lo encuentra.
        datos[datos.indexOf("<DATOS>", 200000) + 20] = '\x01';
    } else if (caso == "sinCerrar") {
        // One closing tag becomes an opening one, which leaves 3001 openings against 2999
        // closings. The chop only takes the final line break, so the root still closes.
        datos.replace(datos.indexOf("</DATOS>", 100000), 8, "<DATOS>");
        datos.chop(1);
    }
    // Measured after the damage, so that the size agrees with the file and cannot be what gives
    // the other cases away. Only in the case tamanio does the control document state one byte
    // more, the bool adding 1.
    const qint64 tamanio = datos.size();
    QVERIFY(escribir(d + "/DJCalix.xml", datos));
    QVERIFY(escribir(d + "/Control.XML", documentoControl(tamanio + (caso == "tamanio"))));
    QVERIFY(escribir(d + "/otro.txt", "otro"));
    QStringList interior{"-j", "DJCALIX.zip", "DJCalix.xml"};
    if (caso == "dosAdentro") {
        interior << "otro.txt";
    }
    QVERIFY(zip(d, interior));
    QStringList final{"-j", "final.zip", "DJCALIX.zip"};
    if (caso == "interiorComprimido") {
        // Info-ZIP stores files ending in .zip unless told otherwise. The option -n replaces that
        // list of suffixes with one that matches nothing here, so the inner package gets
        // compressed. Prepending in this order leaves -n before its value.
        final.prepend(".nada");
        final.prepend("-n");
    }
    if (caso != "sinControl") {
        final << "Control.XML";
    }
    if (caso == "entradaDeMas") {
        final << "otro.txt";
    }
    if (caso == "conCarpeta") {
        QVERIFY(QDir(d).mkdir("sub"));
        QVERIFY(QFile::copy(d + "/Control.XML", d + "/sub/Control.XML"));
        // The list is made anew without -j, which would drop the folder. The number of entries is
        // right and only the name sub/Control.XML is wrong.
        final = QStringList{"final.zip", "DJCALIX.zip", "sub/Control.XML"};
    }
    QVERIFY(zip(d, final));

    const QString ruta = d + "/final.zip";
    try {
        // The expected count is always 3000, even when the case registros wrote 2999.
        salida::ControlarPaquete(ruta, 3000, tamanio);
        QVERIFY2(motivo.isEmpty(), "el paquete pasó el control");
    } catch (const salida::FallaSalida& f) {
        // A failure in a case that should pass ends here and shows its text.
        QVERIFY2(!motivo.isEmpty(), qPrintable(f.texto()));
        QVERIFY2(
            f.texto().startsWith(QStringLiteral("El paquete '%1' no pasó el control: ").arg(ruta)),
            qPrintable(f.texto()));
        QVERIFY2(f.texto().contains(motivo), qPrintable(f.texto()));
        QVERIFY(f.texto().endsWith(QStringLiteral(".\rError con el Archivo Zip.")));
    }
}

QTEST_GUILESS_MAIN(tst_lectorZip)
#include "tst_lectorZip.moc"
