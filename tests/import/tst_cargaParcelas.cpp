#include <QBuffer>
#include <QtTest>

#include "Fixtura.h"
#include "services/CBaseDatos.h"
#include "support/FailDevice.h"

using namespace fixtura;

namespace {

const QString kFallo = QStringLiteral("Error verificando datos: ");

// Una corrida con algo de antes: una parcela del lote y una fila que otra corrida cancelada
// dejó en la tabla de paso. Lo que una corrida fallida no debe tocar.
struct CasoConDatos : Caso {
    CasoConDatos() {
        e.agregarParcela(1, 900, 900);
        e.sesion().conexionLocal.Ejecutar(
            QStringLiteral("INSERT INTO importacion (cuit, numero) VALUES (1, 9)"));
    }
    void exigirIntacto() {
        QCOMPARE(parcelas(), 1);
        QCOMPARE(enPaso(), 1);
        QVERIFY(sinTransaccion(e));
        QVERIFY(!e.cajas.textos()
                     .join(QLatin1Char('|'))
                     .contains(QStringLiteral("Importación Correcta")));
        QVERIFY(c.Resultados().contains(
            QStringLiteral("ha fracasado, ningun registro se ha importado.")));
    }
};

// Otra conexión a Calix.mdb, como la de otro programa sobre la misma carpeta. Las dos esperan
// poco al candado del otro: cada caso choca a propósito, y con los 2 s de la aplicación la
// espera se llevaba casi todo el tiempo de la prueba.
struct OtraConexion {
    static constexpr int kEsperaMs = 100;
    CBaseDatos base;
    explicit OtraConexion(Entorno& e) {
        base.FijarEsperaOcupado(kEsperaMs);
        if (base.Abrir(e.sesion().RutaLocal(), QString(), false, false) != 0) {
            qFatal("No se abrió la segunda conexión");
        }
        e.sesion().conexionLocal.FijarEsperaOcupado(kEsperaMs);
    }
    // El texto del motor para un escritor que encuentra el candado tomado.
    static QString textoEnUso(CBaseDatos& quien) {
        try {
            quien.Ejecutar(QStringLiteral("BEGIN IMMEDIATE"));
            quien.Ejecutar(QStringLiteral("ROLLBACK"));
        } catch (const ErrorBase& e) {
            return e.descripcion();
        }
        return QString();
    }
};

bool enPasadaDeImportacion(const ControlPrueba& c) {
    return c.estados.count(QStringLiteral("Leyendo registros ...")) == 2;
}

}  // namespace

class tst_cargaParcelas : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void candadoTomadoPorOtro_data();
    void candadoTomadoPorOtro();
    void otroEscritorEspera_data();
    void otroEscritorEspera();
    void loteBorradoAntesDeInsertar();
    void pasoPrevioQueFalla_data();
    void pasoPrevioQueFalla();
    void discoLlenoAlPasar();
    void registroSinEspacio_data();
    void registroSinEspacio();
    void resultadosSinEspacio();
    void codificacion_data();
    void codificacion();
    void muestraDeLaDemostracion();
};

// ------------------------------------------------------------------ un escritor a la vez

void tst_cargaParcelas::candadoTomadoPorOtro_data() {
    QTest::addColumn<QString>("toma");
    QTest::newRow("inmediato") << "BEGIN IMMEDIATE";
    QTest::newRow("exclusivo") << "BEGIN EXCLUSIVE";
}

void tst_cargaParcelas::candadoTomadoPorOtro() {
    SOLO_ARCHIVO("el candado de escritura del archivo");
    // Otro programa toma el candado antes de la pasada de importación: la corrida espera lo
    // que el motor espera, falla con su texto y no cambia nada.
    QFETCH(QString, toma);
    CasoConDatos r;
    OtraConexion otra(r.e);
    r.c.alMostrarEstado = [&](ControlPrueba& c) {
        if (c.estados.last() == QStringLiteral("Verificando tipos...")) {
            otra.base.Ejecutar(toma);
        }
    };
    QVERIFY(!r.importar(lineas(30)));
    const QString enUso = OtraConexion::textoEnUso(r.e.sesion().conexionLocal);
    QVERIFY(!enUso.isEmpty());
    otra.base.Ejecutar(QStringLiteral("ROLLBACK"));
    QVERIFY2(r.c.Resultados().contains(kFallo + enUso + QStringLiteral("\r\n")),
             qPrintable(r.c.Resultados()));
    r.exigirIntacto();
}

void tst_cargaParcelas::otroEscritorEspera_data() {
    QTest::addColumn<bool>("alContar");  // si no, mientras se pasan las líneas
    QTest::addColumn<QString>("sentencia");
    const QList<std::pair<const char*, const char*>> sentencias{
        {"otra transacción", "BEGIN IMMEDIATE"},
        {"exclusiva", "BEGIN EXCLUSIVE"},
        {"borrar el lote", "DELETE FROM Varesta"},
        {"otra importación", "INSERT INTO importacion (cuit, numero) VALUES (1, 1)"}};
    for (const auto& [nombre, sql] : sentencias) {
        QTest::addRow("%s al pasar líneas", nombre) << false << QString::fromLatin1(sql);
        QTest::addRow("%s al contar", nombre) << true << QString::fromLatin1(sql);
    }
}

void tst_cargaParcelas::otroEscritorEspera() {
    SOLO_ARCHIVO("el candado de escritura del archivo");
    // Desde que se vacía la tabla de paso hasta la inserción otro escritor no entra: ni otra
    // importación cambia las filas contadas, ni el lote se borra bajo las parcelas que llegan,
    // ni un candado exclusivo deja la cuenta en cero.
    QFETCH(bool, alContar);
    QFETCH(QString, sentencia);
    Caso r;
    OtraConexion otra(r.e);
    bool intentado = false;
    QString falloOtra;
    QString enUso;
    auto intentar = [&] {
        intentado = true;
        enUso = OtraConexion::textoEnUso(otra.base);
        try {
            otra.base.Ejecutar(sentencia);
        } catch (const ErrorBase& e) {
            falloOtra = e.descripcion();
        }
    };
    r.c.alCorrerEventos = [&](ControlPrueba& c) {
        if (!alContar && !intentado && enPasadaDeImportacion(c)) {
            intentar();
        }
    };
    r.c.alMostrarEstado = [&](ControlPrueba& c) {
        if (alContar && !intentado && enPasadaDeImportacion(c) &&
            c.estados.last() == QStringLiteral("Verificando carga...")) {
            intentar();
        }
    };
    QVERIFY2(r.importar(lineas(150)), qPrintable(r.c.Resultados()));
    QVERIFY(intentado);
    QVERIFY(!enUso.isEmpty());
    QCOMPARE(falloOtra, enUso);
    QCOMPARE(r.parcelas(), 150);
    QCOMPARE(r.enPaso(), 0);
    QCOMPARE(contar(r.e, QStringLiteral("SELECT count(*) FROM Varesta WHERE numero=1")), 1);
    QCOMPARE(OtraConexion::textoEnUso(otra.base), QString());
    QVERIFY(sinTransaccion(r.e));
}

void tst_cargaParcelas::loteBorradoAntesDeInsertar() {
    SOLO_ARCHIVO("el candado de escritura del archivo");
    // Otro programa borra el lote mientras se verifican los tipos: no quedan parcelas huérfanas.
    Caso r;
    OtraConexion otra(r.e);
    r.c.alMostrarEstado = [&](ControlPrueba& c) {
        if (c.estados.last() == QStringLiteral("Verificando tipos...")) {
            otra.base.Ejecutar(QStringLiteral("DELETE FROM Varesta WHERE numero=1"));
        }
    };
    QVERIFY(!r.importar(lineas(30)));
    QVERIFY2(r.c.Resultados().contains(kFallo + QStringLiteral("No existe el Varesta 1.\r\n")),
             qPrintable(r.c.Resultados()));
    QCOMPARE(r.parcelas(), 0);
    QCOMPARE(r.enPaso(), 0);
    QVERIFY(sinTransaccion(r.e));
}

void tst_cargaParcelas::pasoPrevioQueFalla_data() {
    QTest::addColumn<QString>("sentencia");
    QTest::addColumn<QString>("causa");
    QTest::newRow("contar la tabla de paso")
        << "ALTER TABLE importacion RENAME TO importacion_vieja"
        << "no such table: importacion";
    QTest::newRow("buscar el lote") << "ALTER TABLE Varesta RENAME TO varesta_vieja"
                                    << "no such table: Varesta";
    QTest::newRow("contar las parcelas") << "ALTER TABLE Parcelas RENAME TO parcelas_viejas"
                                         << "no such table: parcelas";
}

void tst_cargaParcelas::pasoPrevioQueFalla() {
    SOLO_ARCHIVO("fallas provocadas con el dialecto del archivo");
    // Un paso que prepara la inserción falla: la corrida termina con el texto del motor y no se
    // da por importado lo que no se insertó.
    QFETCH(QString, sentencia);
    QFETCH(QString, causa);
    CasoConDatos r;
    r.c.alMostrarEstado = [&](ControlPrueba& c) {
        if (c.estados.count(QStringLiteral("Verificando carga...")) == 2 &&
            c.estados.last() == QStringLiteral("Verificando carga...")) {
            r.e.sesion().conexionLocal.Ejecutar(sentencia);
        }
    };
    QVERIFY(!r.importar(lineas(30)));
    const QString res = r.c.Resultados();
    QVERIFY2(res.contains(kFallo) && res.contains(causa, Qt::CaseInsensitive), qPrintable(res));
    QVERIFY(!res.contains(QStringLiteral("Se han importado")));
    // La unidad se deshizo entera, también el cambio de nombre.
    r.exigirIntacto();
}

void tst_cargaParcelas::discoLlenoAlPasar() {
    SOLO_ARCHIVO("el disco lleno se simula con el tamaño máximo del archivo");
    // La base no puede crecer a mitad de la tabla de paso: se ve el error del disco, no el del
    // punto de guardado que el motor ya deshizo.
    CasoConDatos r;
    CBaseDatos& local = r.e.sesion().conexionLocal;
    const qint64 paginas = local.Escalar(QStringLiteral("PRAGMA page_count")).toLongLong();
    local.Escalar(QStringLiteral("PRAGMA max_page_count=%1").arg(paginas + 2));
    QVERIFY(!r.importar(lineas(2000)));
    const QString res = r.c.Resultados();
    QVERIFY2(res.contains(kFallo + QStringLiteral("No hay espacio suficiente en el disco.\r\n")),
             qPrintable(res));
    QVERIFY(!res.contains(QStringLiteral("savepoint")));
    local.Escalar(QStringLiteral("PRAGMA max_page_count=1073741823"));
    r.exigirIntacto();
    QCOMPARE(local.Escalar(QStringLiteral("PRAGMA integrity_check")).toString(),
             QStringLiteral("ok"));
}

// ------------------------------------------------------------------ escrituras comprobadas

void tst_cargaParcelas::registroSinEspacio_data() {
    QTest::addColumn<qint64>("aceptados");
    QTest::addColumn<bool>("llega");  // el registro entero cabe
    QTest::newRow("ni una línea") << qint64(0) << false;
    QTest::newRow("a mitad de la segunda") << qint64(150) << false;
    QTest::newRow("cabe todo") << qint64(100000) << true;
}

void tst_cargaParcelas::registroSinEspacio() {
    QFETCH(qint64, aceptados);
    QFETCH(bool, llega);
    CasoConDatos r;
    r.c.crearArchivo = [&](const QString&) { return std::make_unique<FailDevice>(aceptados); };
    // Tres líneas con un punto en la letra de la manzana: tres líneas para el registro.
    QByteArray contenido;
    for (QByteArray l : lineas(3).split('\n')) {
        if (!l.isEmpty()) {
            contenido += l.replace(53, 3, "1.5") + '\n';
        }
    }
    QVERIFY(!r.importar(contenido));
    const QString res = r.c.Resultados();
    const QString sinEspacio = kFallo + QStringLiteral("No se pudo escribir el archivo '") +
                               r.e.carpeta() +
                               QStringLiteral(
                                   "/InconImport.txt' (No hay espacio suficiente en "
                                   "el disco.).\r\n");
    QCOMPARE(res.contains(sinEspacio), !llega);
    QCOMPARE(res.contains(QStringLiteral("Error en reg. 3 ")), llega);
    QCOMPARE(r.parcelas(), 1);
    QVERIFY(sinTransaccion(r.e));
}

void tst_cargaParcelas::resultadosSinEspacio() {
    Caso r;
    r.c.agregarResultado(QStringLiteral("Línea de prueba con eñe"));
    QString error;
    FailDevice lleno(10);
    lleno.open(QIODevice::WriteOnly);
    QVERIFY(!r.c.GuardarResultados(lleno, &error));
    QVERIFY2(error.contains(QStringLiteral("No hay espacio suficiente en el disco.")),
             qPrintable(error));

    QBuffer entero;
    entero.open(QIODevice::WriteOnly);
    QVERIFY(r.c.GuardarResultados(entero, &error));
    QCOMPARE(entero.data(), QByteArray("L\xEDnea de prueba con e\xF1"
                                       "e\r\n"));

    const QString sinCarpeta = r.e.carpeta() + QStringLiteral("/no/existe.txt");
    QVERIFY(!r.c.GuardarResultados(sinCarpeta, &error));
    QVERIFY2(error.contains(sinCarpeta), qPrintable(error));
    QVERIFY(!QFile::exists(sinCarpeta));
}

// ------------------------------------------------------------------ codificación

void tst_cargaParcelas::codificacion_data() {
    QTest::addColumn<QByteArray>("contenido");
    QTest::addColumn<int>("lineaUtf8");  // 0: se importa
    QTest::addColumn<QString>("letra");  // la letra de parcela de la línea 2 al importar
    const QList<QByteArray> l = lineas(3).split('\n');
    auto conLetra = [&](int i, const QByteArray& letra) {
        QByteArray r = l[i];
        r.replace(19, letra.size(), letra);
        return r + '\n';
    };
    QTest::newRow("UTF-8 de dos bytes") << l[0] + '\n' + conLetra(1, "\xC3\x91") + l[2] + '\n'
                                        << 2 << QString();
    QTest::newRow("UTF-8 de tres bytes") << conLetra(0, "\xE2\x82\xAC") + l[1] + '\n' + l[2] + '\n'
                                         << 1 << QString();
    QTest::newRow("ISO-8859-1 con Ñ y É") << conLetra(0, "\xC9") + conLetra(1, "\xD1") + l[2] + '\n'
                                          << 0 << QStringLiteral("Ñ");
    QTest::newRow("UTF-8 y después un ISO-8859-1")
        << conLetra(0, "\xC3\x91") + conLetra(1, "\xD1") + l[2] + '\n'
        << 0 << QStringLiteral("Ñ");
    QTest::newRow("secuencia cortada") << l[0] + '\n' + conLetra(1, "\xC3 ") + l[2] + '\n'
                                       << 0 << QStringLiteral("Ã");
    QTest::newRow("sólo ASCII") << lineas(3) << 0 << QStringLiteral("A");
}

void tst_cargaParcelas::codificacion() {
    QFETCH(QByteArray, contenido);
    QFETCH(int, lineaUtf8);
    QFETCH(QString, letra);
    Caso r;
    const bool ok = r.importar(contenido);
    QCOMPARE(ok, lineaUtf8 == 0);
    if (lineaUtf8 == 0) {
        QCOMPARE(r.parcelas(), 3);
        QCOMPARE(r.e.sesion()
                     .conexionLocal
                     .Escalar(QStringLiteral("SELECT par_ParL FROM Parcelas WHERE par_Pda=1001"))
                     .toString(),
                 letra);
        return;
    }
    QVERIFY2(r.c.Resultados().contains(
                 QStringLiteral("Error en línea %1: el archivo parece estar codificado en UTF-8; "
                                "se espera ISO-8859-1\r\n")
                     .arg(lineaUtf8)),
             qPrintable(r.c.Resultados()));
    QCOMPARE(r.parcelas(), 0);
}

// ------------------------------------------------------------------ archivo de la demostración

void tst_cargaParcelas::muestraDeLaDemostracion() {
    // El archivo de muestra que copia scripts/demo entra entero con el formato que se entrega:
    // sin rechazos, en varias planillas y partidos que existen con sus códigos postales.
    QFile muestra(QStringLiteral(CALIX_MUESTRA_PARCELAS));
    QVERIFY(muestra.open(QIODevice::ReadOnly));
    Caso r;
    QVERIFY2(r.importar(muestra.readAll()), qPrintable(r.c.Resultados()));
    QCOMPARE(r.parcelas(), 500);
    QCOMPARE(r.incon(), QString());
    QCOMPARE(contar(r.e, QStringLiteral("SELECT count(DISTINCT par_Planilla) FROM Parcelas")), 20);
    QCOMPARE(contar(r.e, QStringLiteral("SELECT count(*) FROM Parcelas WHERE par_ParL='Ñ'")) > 0,
             true);
    auto pdos = r.e.sesion().conexionLocal.AbrirConsulta(
        QStringLiteral("SELECT DISTINCT par_Pdo FROM Parcelas"), CBaseDatos::Instantanea);
    int partidos = 0;
    for (pdos->MoverPrimero(); !pdos->Fin(); pdos->MoverSiguiente(), ++partidos) {
        const QVariant pdo = pdos->Valor(QStringLiteral("par_Pdo"));
        QVERIFY2(r.e.sesion()
                         .conexionSistema
                         .Escalar(QStringLiteral("SELECT count(*) FROM CPostal_lnk_pdos WHERE "
                                                 "id_partido=?"),
                                  {pdo})
                         .toInt() > 0,
                 qPrintable(pdo.toString()));
    }
    QCOMPARE(partidos, 4);
}

QTEST_GUILESS_MAIN(tst_cargaParcelas)
#include "tst_cargaParcelas.moc"
