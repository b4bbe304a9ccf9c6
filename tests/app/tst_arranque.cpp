/*
 * Exercises the startup sequence: a normal start, the starts that must fail, the regional checks
 * and the order of progress steps. Where a database is needed, each test builds its own Entorno,
 * changes its files or session and then runs the start, so no case depends on what another left on
 * disk. Failures are judged from three sides: the single message shown, the connections left
 * closed and the bytes of the database files before and after. The regional tests call the number
 * and date checks directly, and their notices pile up in an Avisos list.
 */
#include <QtTest>

#include "data/configWin.h"
#include "startup/Arranque.h"
#include "support/Entorno.h"

// QtTest pairs slots by name: fallas_data fills the table and fallas runs once per row, and the
// other _data slots work the same way. Renaming one half of a pair breaks the link.
class tst_arranque : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void cuitConGuiones();
    void fallas_data();
    void fallas();
    void regional_data();
    void regional();
    void regionalDeCalix_data();
    void regionalDeCalix();
    void pasosEnOrden();
};

void tst_arranque::cuitConGuiones() {
    Entorno e;
    QVERIFY(e.arrancar(QString::fromLatin1(Entorno::kCuitGuiones)));
    // The session keeps two forms of the same input: the command line exactly as typed, and the
    // digits alone, so 30-71234567-8 becomes 30712345678.
    QCOMPARE(e.sesion().lineaComando, QStringLiteral("30-71234567-8"));
    QCOMPARE(e.sesion().cuitActual, QStringLiteral("30712345678"));
    QCOMPARE(e.sesion().razonSocial, QStringLiteral("Cooperativa Ostera Ltda."));
    QCOMPARE(e.sesion().nroContribuyente, 202);
    QVERIFY(e.sesion().conexionLocal.EstaAbierta());
    QVERIFY(e.sesion().conexionSistema.EstaAbierta());
    QVERIFY(e.sesion().conexionHost.EstaAbierta());
}

void tst_arranque::fallas_data() {
    // The caso column picks the preparation branch in fallas; an empty one leaves the environment
    // untouched. A mensaje that begins with an asterisk is searched for inside the text shown,
    // while one without it must match exactly.
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("linea");
    QTest::addColumn<QString>("mensaje");
    const QString noSeAbre = QStringLiteral(
        "No se pudo abrir la base de datos del sistema.\r\nLa aplicación se cerrará.");
    QTest::newRow("sin línea de órdenes")
        << ""
        << ""
        << "El ingreso al sistema se debe realizar por medio del módulo Tanux.";
    QTest::newRow("cuit desconocido")
        << ""
        << "20999999999"
        << "Imposible localizar los datos del contribuyente 20999999999";
    // The quotes must come back verbatim in the message, which shows that the argument is reported
    // as plain text and matches no taxpayer.
    QTest::newRow("cuit con comillas")
        << ""
        << "20123456789' OR '1'='1"
        << "Imposible localizar los datos del contribuyente 20123456789' OR '1'='1";
    QTest::newRow("cuit con sql")
        << ""
        << "x'; DROP TABLE contribs; --"
        << "Imposible localizar los datos del contribuyente x'; DROP TABLE contribs; --";
    QTest::newRow("falta zorv.mdb") << "sinHost"
                                    << "20123456789"
                                    << "*zorv.mdb";
    QTest::newRow("zorv.mdb no es base") << "hostTexto"
                                         << "20123456789"
                                         << "*zorv.mdb";
    QTest::newRow("Calix.mdb no es base") << "localTexto"
                                          << "20123456789" << noSeAbre;
    // Un archivo vacío se abre como una base sin tablas: se pide la copia de respaldo.
    QTest::newRow("Calix.mdb de cero bytes")
        << "localVacia"
        << "20123456789"
        << "*está dañada. Restaure una copia de respaldo.\r\nLa aplicación se cerrará.";
    QTest::newRow("Calix.mdb de sólo lectura") << "localSoloLectura"
                                               << "20123456789" << noSeAbre;
    QTest::newRow("falta Sistema.mdb") << "sinSistema"
                                       << "20123456789" << noSeAbre;
    // La entidad está en el anfitrión, pero su C.U.I.T. no sirve para las consultas locales.
    QTest::newRow("cuit de 10 dígitos")
        << "cuitEnHost"
        << "20-12345678"
        << "El C.U.I.T. 20-12345678 no es válido: debe tener 11 dígitos.";
    QTest::newRow("cuit de 12 dígitos")
        << "cuitEnHost"
        << "201234567890"
        << "El C.U.I.T. 201234567890 no es válido: debe tener 11 dígitos.";
    QTest::newRow("cuit sin dígitos")
        << "cuitEnHost"
        << "sin cuit"
        << "El C.U.I.T. sin cuit no es válido: debe tener 11 dígitos.";
}

void tst_arranque::fallas() {
    QFETCH(QString, caso);
    QFETCH(QString, linea);
    QFETCH(QString, mensaje);
    Entorno e;
    const QString host = e.anfitrion() + QStringLiteral("/zorv.mdb");
    const QString local = e.carpeta() + QStringLiteral("/Calix.mdb");
    // Opening with WriteOnly truncates, so an existing file is replaced whole. The QVERIFY inside
    // returns from the lambda only: a failed open marks the test as failed, but fallas goes on.
    auto escribir = [](const QString& ruta, const QByteArray& datos) {
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(datos);
    };
    if (caso == QLatin1String("sinHost")) {
        QFile::remove(host);
    } else if (caso == QLatin1String("hostTexto")) {
        QFile::remove(host);
        // The size matters: at exactly 4096 bytes this file fails the "greater than 4096"
        // condition near the end of the test, so it is not opened there as a database.
        escribir(host, QByteArray(4096, 'z'));
    } else if (caso == QLatin1String("localTexto")) {
        escribir(local, "no soy una base de datos, soy un documento cualquiera.");
    } else if (caso == QLatin1String("localVacia")) {
        escribir(local, QByteArray());
    } else if (caso == QLatin1String("localSoloLectura")) {
        // A complete start runs first, so the second one meets the files of a working
        // installation. The three connections are closed before the permissions change, and the
        // later checks for closed connections rely on that too.
        QVERIFY(e.arrancar());
        e.sesion().conexionLocal.Cerrar();
        e.sesion().conexionSistema.Cerrar();
        e.sesion().conexionHost.Cerrar();
        QFile::setPermissions(local, QFile::ReadOwner | QFile::ReadUser);
    } else if (caso == QLatin1String("sinSistema")) {
        QFile::remove(e.carpeta() + QStringLiteral("/Sistema.mdb"));
    } else if (caso == QLatin1String("cuitEnHost")) {
        CBaseDatos h;
        QCOMPARE(h.Abrir(host, {}, false, false), 0);
        // The C.U.I.T. is bound as a parameter, so the host stores the same text that the command
        // line will carry and the lookup can find it. The row raises the count in contribs from 2
        // to 3.
        h.Ejecutar(QStringLiteral("INSERT INTO contribs VALUES (?, 'Mal cargada', 303)"), {linea});
        h.Cerrar();
    }
    // A file that cannot be opened yields "ausente" instead of its bytes, so comparing two results
    // also catches a start that creates a file that was missing, such as zorv.mdb in the sinHost
    // row.
    auto huella = [](const QString& ruta) {
        QFile f(ruta);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("ausente");
    };
    // Both snapshots must be taken after the preparation above and before the start below;
    // otherwise the test's own changes would count as changes made by the start.
    const QByteArray localAntes = huella(local);
    const QByteArray hostAntes = huella(host);

    QVERIFY(!e.arrancar(linea));
    const QStringList textos = e.mensajes.textos();
    QCOMPARE(textos.size(), 1);
    if (mensaje.startsWith(QLatin1Char('*'))) {
        QVERIFY2(textos[0].contains(mensaje.mid(1)), qPrintable(textos[0]));
    } else {
        QCOMPARE(textos[0], mensaje);
    }
    QVERIFY(!e.sesion().conexionHost.EstaAbierta());
    QVERIFY(!e.sesion().conexionLocal.EstaAbierta());
    QCOMPARE(huella(host), hostAntes);
    // The sinSistema row is left out, so nothing is required here about the content of Calix.mdb
    // when Sistema.mdb is missing.
    if (caso != QLatin1String("sinSistema")) {
        QCOMPARE(huella(local), localAntes);  // lo que existía queda intacto
    }
    // La tabla del anfitrión sigue en pie después del intento de inyección.
    CBaseDatos comprobar;
    // A missing host has size 0 and the text one exactly 4096, so both skip the count. Rows with
    // an empty caso always go through it, whatever the file size.
    if (QFileInfo(host).size() > 4096 || caso.isEmpty()) {
        QCOMPARE(comprobar.Abrir(host, {}, false, true), 0);
        QCOMPARE(comprobar.Escalar(QStringLiteral("SELECT count(*) FROM contribs")).toInt(),
                 caso == QLatin1String("cuitEnHost") ? 3 : 2);
    }
}

void tst_arranque::regional_data() {
    // numero and fecha are the results expected from the two checks, not inputs: true means the
    // locale is accepted and adds no notice.
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("numero");
    QTest::addColumn<bool>("fecha");
    // Las fechas se escriben con formato explícito: el formato corto de la regional (d/M/yy,
    // dd.MM.yyyy, yyyy-MM-dd) ya no cuenta; sólo sus cifras y sus separadores de números.
    QTest::newRow("dd/MM/yyyy y 1.500,33") << "pt_BR" << true << true;
    QTest::newRow("MM/dd/yy y 1,500.33") << "en_US" << false << true;
    QTest::newRow("d/M/yy, año de dos cifras") << "es_AR" << true << true;
    QTest::newRow("dd.MM.yyyy, sin barra") << "de_DE" << true << true;
    QTest::newRow("miles con espacio") << "fr_FR" << false << true;
    QTest::newRow("yyyy-MM-dd") << "sv_SE" << false << true;
    QTest::newRow("C: 1,500.33") << "C" << false << true;
    // The only row that fails the date check: its digits spoil both formats, so it yields two
    // notices.
    QTest::newRow("cifras arábigas orientales") << "ar_EG" << false << false;
}

void tst_arranque::regional() {
    QFETCH(QString, locale);
    QFETCH(bool, numero);
    QFETCH(bool, fecha);
    // El aviso termina con las variables regionales del proceso y qué poner en ellas.
    const QByteArray previo = qgetenv("LC_NUMERIC");
    qputenv("LC_NUMERIC", "en_US.UTF-8");
    // The guard restores the variable even when a QCOMPARE returns early. A null value means it
    // was not set, and then it is removed rather than left empty.
    const auto restaurar = qScopeGuard(
        [&] { previo.isNull() ? qunsetenv("LC_NUMERIC") : qputenv("LC_NUMERIC", previo); });
    // Must be built after LC_NUMERIC is set, because the text quotes the current value of the
    // variable.
    const QString cambio = QStringLiteral("\r\n") + CambioRegionalDelSistema();
    QVERIFY(cambio.contains(QStringLiteral("LC_NUMERIC=en_US.UTF-8")));
    QVERIFY(cambio.contains(QStringLiteral("LANG=es_AR.UTF-8")));
    Avisos m;
    const QLocale regional(locale);
    QCOMPARE(VerificarFormatoNumero(regional, m), numero);
    QCOMPARE(VerificarFormatoFecha(regional, m), fecha);
    // One notice per rejected format: en_US gives 1 + 0 = 1, ar_EG gives 1 + 1 = 2 and es_AR gives
    // none.
    const int esperados = (numero ? 0 : 1) + (fecha ? 0 : 1);
    QCOMPARE(m.size(), esperados);
    for (const auto& x : m) {
        QCOMPARE(x.tipo, Aviso::Tipo::Error);
        QVERIFY(x.texto.startsWith(QStringLiteral("ERROR DE CONFIGURACION DE WINDOWS \r\n")));
        QVERIFY(x.texto.endsWith(cambio));
        // The fixed part of a notice has four line breaks; those of the closing text are counted
        // apart because their number depends on CambioRegionalDelSistema.
        QCOMPARE(x.texto.count(QStringLiteral("\r\n")), 4 + cambio.count(QStringLiteral("\r\n")));
    }
    if (!numero) {
        QVERIFY(m[0].texto.contains(QStringLiteral("Separador de miles : . (punto)")));
    }
    if (!fecha) {
        // The date notice is the last one because its check ran second. The closing text is cut
        // off first so that the end of the fixed part can be compared.
        QVERIFY(m.last()
                    .texto.chopped(cambio.size())
                    .endsWith(QStringLiteral("Formato de fecha: dd/MM/aaaa\r\nSeparador: /")));
    }
}

void tst_arranque::regionalDeCalix_data() {
    QTest::addColumn<QString>("locale");
    QTest::newRow("es_AR") << "es_AR";
    QTest::newRow("pt_BR") << "pt_BR";
    QTest::newRow("C") << "C";
    QTest::newRow("en_US") << "en_US";
}

void tst_arranque::regionalDeCalix() {
    // Calix escribe con su propia regional, sea cual sea la del proceso (CTest corre con
    // LC_ALL=C.UTF-8): el arranque no avisa y números y fechas salen siempre iguales.
    QFETCH(QString, locale);
    // A default-constructed QLocale copies the current default, so it has to be taken before
    // setDefault. That default is shared by the whole process and would otherwise reach the tests
    // that follow.
    const QLocale previo;
    QLocale::setDefault(QLocale(locale));
    const auto restaurar = qScopeGuard([&] { QLocale::setDefault(previo); });
    // The session is created after the default changes; created earlier, it could not reveal a
    // dependence on the process locale.
    Sesion sesion;
    Avisos m;
    QVERIFY(VerificarFormatoNumero(sesion.regional, m));
    QVERIFY(VerificarFormatoFecha(sesion.regional, m));
    QVERIFY(m.isEmpty());
    QCOMPARE(sesion.regional.toString(1234567.5, 'f', 2), QStringLiteral("1.234.567,50"));
    QCOMPARE(TextoFecha(sesion.regional, QDate(2026, 3, 5)), QStringLiteral("05/03/2026"));
    QCOMPARE(TextoHora(sesion.regional, QTime(7, 4)), QStringLiteral("07:04"));
}

void tst_arranque::pasosEnOrden() {
    Entorno e;
    // Uses the locale that fails both checks, set before the start so that the verification step
    // reads it.
    e.sesion().regional = QLocale(QStringLiteral("ar_EG"));
    QStringList pasos;
    OpcionesArranque o;
    // Both callbacks append to the same list, so the comparison also fixes where the taxpayer's
    // name arrives among the status texts.
    o.estado = [&](const QString& t) { pasos << t; };
    o.contribuyenteCargado = [&](const QString& r) { pasos << QStringLiteral("razón: ") + r; };
    Avisos avisos;
    // Called directly, with its own list, so the notices can be inspected. The start still returns
    // true: a wrong regional setting is reported but does not stop it.
    QVERIFY(EjecutarArranque(e.sesion(), QString::fromLatin1(Entorno::kCuit), o, avisos));
    QCOMPARE(pasos,
             (QStringList{"Verificando configuración del sistema...",
                          "Realizando mantenimiento del sistema...", "Cargando contribuyente....",
                          "razón: Relevamientos del Sur S.A.", "Creando base de datos...",
                          "Inicializando base de datos...", "Cargando aplicación..."}));
    // Con la configuración regional equivocada avisa las dos cosas, número primero, y sigue;
    // el arranque no muestra nada él mismo.
    QCOMPARE(avisos.size(), 2);
    QCOMPARE(avisos[0].tipo, Aviso::Tipo::Error);
    QVERIFY(avisos[0].texto.contains(QStringLiteral("sistema numérico")));
    QCOMPARE(avisos[1].tipo, Aviso::Tipo::Error);
    QVERIFY(avisos[1].texto.contains(QStringLiteral("Formato de fecha")));
    QVERIFY(e.mensajes.mostrados.isEmpty());
}

// Runs on a QCoreApplication, without a graphical interface, so nothing in these tests may create
// a widget.
QTEST_GUILESS_MAIN(tst_arranque)
#include "tst_arranque.moc"
