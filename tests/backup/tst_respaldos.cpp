#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QProcess>
#include <QtTest>

#include "backup/Respaldos.h"
#include "data/GeneraBase.h"
#include "data/Sesion.h"
#include "data/general.h"
#include "fiabilidad/Cli.h"
#include "output/Generacion.h"
#include "output/Paquete.h"
#include "support/Entorno.h"

using respaldo::Motivo;
using respaldo::Respaldos;

namespace {

// Todas las filas de todas las tablas de la base, en orden, como texto: dos bases son iguales
// fila por fila si dan lo mismo.
QStringList volcado(const QString& ruta) {
    CBaseDatos base;
    if (base.Abrir(ruta, QString(), false, true) != 0) {
        return {QStringLiteral("no abre")};
    }
    QStringList filas;
    for (const QString& tabla : {QStringLiteral("Varesta"), QStringLiteral("importacion"),
                                 QStringLiteral("Parcelas"), QStringLiteral("GeneracionEnCurso")}) {
        auto r = base.AbrirConsulta(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(tabla),
                                    CBaseDatos::Instantanea);
        for (r->MoverPrimero(); !r->Fin(); r->MoverSiguiente()) {
            QStringList campos{tabla};
            for (int i = 0; i < r->Campos().size(); ++i) {
                campos << r->Valor(i).toString();
            }
            filas << campos.join(QLatin1Char('|'));
        }
    }
    return filas;
}

void llenar(Entorno& e, int lotes, int parcelasPorLote, int primerLote = 1) {
    e.sesion().conexionLocal.IniciarTransaccion();
    for (int l = primerLote; l < primerLote + lotes; ++l) {
        e.agregarLote(l);
        for (int p = 1; p <= parcelasPorLote; ++p) {
            e.agregarParcela(l, 100 + p / 10, p, p % 3 == 0, p % 7 == 0);
        }
    }
    e.sesion().conexionLocal.ConfirmarTransaccion();
}

void fijarVersion(const QString& ruta, int version) {
    CBaseDatos base;
    QCOMPARE(base.Abrir(ruta, QString(), false, false), 0);
    base.Ejecutar(QStringLiteral("PRAGMA user_version=%1").arg(version));
}

QStringList temporales(const QString& carpeta) {
    return QDir(carpeta).entryList({QStringLiteral(".*.tmp*")}, QDir::Files | QDir::Hidden);
}

// Otro programa que escribe sin parar en la base con su propia conexión: cada transacción
// cambia juntas las parcelas primera y última, y de vez en cuando todas. Corre hasta que lo
// matan.
pid_t escritor(const QString& ruta, qint64 ultima) {
    const QByteArray archivo = QFile::encodeName(ruta);
    const pid_t pid = ::fork();
    if (pid != 0) {
        return pid;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(archivo.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        ::_exit(1);
    }
    sqlite3_busy_timeout(db, 10000);
    // Sin esperar al disco: confirma seguido sin dejar a la copia sin turno.
    sqlite3_exec(db, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    for (qint64 k = 1;; ++k) {
        const QByteArray sql =
            k % 25 == 0 ? QByteArray("UPDATE Parcelas SET par_Nro=") + QByteArray::number(k)
                        : QByteArray("UPDATE Parcelas SET par_Nro=") + QByteArray::number(k) +
                              " WHERE rowid IN (1," + QByteArray::number(ultima) + ")";
        sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
        ::usleep(5000);
    }
}

void terminar(pid_t pid) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// El plazo de espera del motor con la base tomada, mientras dura la prueba.
class PlazoOcupado {
  public:
    explicit PlazoOcupado(int ms) : antes_(qgetenv(CBaseDatos::VariableEsperaOcupado)) {
        qputenv(CBaseDatos::VariableEsperaOcupado, QByteArray::number(ms));
    }
    ~PlazoOcupado() {
        if (antes_.isEmpty()) {
            qunsetenv(CBaseDatos::VariableEsperaOcupado);
        } else {
            qputenv(CBaseDatos::VariableEsperaOcupado, antes_);
        }
    }

  private:
    QByteArray antes_;
};

}  // namespace

class tst_respaldos : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void copiaRevisadaConTotales();
    void idaYVueltaFilaPorFila();
    void revisionMientrasSeOpera_data();
    void revisionMientrasSeOpera();
    void versionDeLaCopia_data();
    void versionDeLaCopia();
    void rotacionDeUnMes();
    void faltaEspacio_data();
    void faltaEspacio();
    void discoLlenoDuranteLaCopia();
    void corteDuranteLaCopia();
    void corteMientrasSeRevisa();
    void cambiosDesdeLaUltimaCopia();
    void lineaDeOrdenes();
    void sinCopiaNoSigue_data();
    void sinCopiaNoSigue();
    void baseDanadaSeRestaura();
    void copiaDeUnSoloMomento_data();
    void copiaDeUnSoloMomento();
    void restaurarConservaLaCopia_data();
    void restaurarConservaLaCopia();
    void restaurarAntesDeGenerar_data();
    void restaurarAntesDeGenerar();
    void copiaRevisadaSobreviveAlCorte_data();
    void copiaRevisadaSobreviveAlCorte();
    void cargadasYEnviadas_data();
    void cargadasYEnviadas();
};

void tst_respaldos::copiaRevisadaConTotales() {
    Entorno e;
    QVERIFY(e.arrancar());
    llenar(e, 3, 25);
    Respaldos respaldos(e.sesion());
    const respaldo::Resultado r = respaldos.Tomar(Motivo::Importacion);
    QVERIFY2(r.hecho, qPrintable(r.error));
    const QList<respaldo::Respaldo> lista = respaldos.Listar();
    QCOMPARE(lista.size(), 1);
    QCOMPARE(lista[0].ruta, r.ruta);
    QCOMPARE(lista[0].motivo, Motivo::Importacion);
    QCOMPARE(lista[0].lotes, 3);
    QCOMPARE(lista[0].parcelas, 75);
    QCOMPARE(lista[0].momento, e.reloj.momento);
    // El nombre es sólo el momento y la palabra del motivo.
    QCOMPARE(
        QFileInfo(r.ruta).fileName(),
        e.reloj.momento.toString(QStringLiteral("'Calix_'yyyy-MM-dd_HH-mm-ss'_importacion.mdb'")));
    QCOMPARE(cli::integridad(r.ruta), QStringLiteral("ok"));
    QCOMPARE(volcado(r.ruta), volcado(e.sesion().RutaLocal()));
    // Dos en el mismo segundo no se pisan.
    QVERIFY(respaldos.Tomar(Motivo::Pedido).hecho);
    QCOMPARE(respaldos.Listar().size(), 2);
    QCOMPARE(respaldos.Listar()[0].motivo, Motivo::Pedido);
    QVERIFY(temporales(respaldos.Carpeta()).isEmpty());
}

void tst_respaldos::idaYVueltaFilaPorFila() {
    Entorno e;
    QVERIFY(e.arrancar());
    llenar(e, 2, 40);
    Respaldos respaldos(e.sesion());
    const QStringList antes = volcado(e.sesion().RutaLocal());
    const respaldo::Resultado copia = respaldos.Tomar(Motivo::Generacion);
    QVERIFY(copia.hecho);
    // Después de la copia: otro lote, parcelas cambiadas y un lote borrado.
    llenar(e, 4, 5, 10);
    e.sesion().conexionLocal.Ejecutar(QStringLiteral("DELETE FROM Parcelas WHERE numero=1"));
    const QStringList despues = volcado(e.sesion().RutaLocal());
    QVERIFY(despues != antes);
    e.reloj.avanzar(60);

    const respaldo::Resultado r = respaldos.Restaurar(copia.ruta);
    QVERIFY2(r.hecho, qPrintable(r.error));
    QVERIFY(e.sesion().conexionLocal.EstaAbierta());
    QCOMPARE(volcado(e.sesion().RutaLocal()), antes);
    // La sesión sigue andando sobre la base restaurada.
    QCOMPARE(
        e.sesion().conexionLocal.Escalar(QStringLiteral("SELECT count(*) FROM Varesta")).toInt(),
        2);
    // Lo que había antes de restaurar quedó en su propia copia.
    QCOMPARE(respaldos.Listar().first().motivo, Motivo::Restauracion);
    QCOMPARE(volcado(r.ruta), despues);
    QVERIFY(temporales(respaldos.Carpeta()).isEmpty());
}

void tst_respaldos::revisionMientrasSeOpera_data() {
    QTest::addColumn<bool>("danada");
    QTest::newRow("copia sana") << false;
    QTest::newRow("copia que no pasa la revisión") << true;
}

void tst_respaldos::revisionMientrasSeOpera() {
    // La copia previa se revisa mientras la operación escribe: es la base de antes, no se lista
    // hasta pasar la revisión, y si no la pasa se borra y se avisa.
    QFETCH(bool, danada);
    Entorno e;
    QVERIFY(e.arrancar());
    llenar(e, 2, 3000);
    const QStringList antes = volcado(e.sesion().RutaLocal());
    Respaldos respaldos(e.sesion());
    if (danada) {
        respaldos.antesDeRevisar = [](const QString& temporal) {
            // Basura en medio de las páginas de las parcelas.
            QFile copia(temporal);
            QVERIFY(copia.open(QIODevice::ReadWrite));
            QVERIFY(copia.seek(copia.size() / 2));
            copia.write(QByteArray(8192, '\xA5'));
        };
    }
    {
        respaldo::Previa previa =
            respaldos.AntesDeOperar(Motivo::Importacion, PreguntarCon(&e.mensajes));
        QVERIFY(previa);
        QVERIFY(respaldos.Listar().isEmpty());
        QCOMPARE(temporales(respaldos.Carpeta()).size(), 1);
        // La operación escribe mientras tanto.
        llenar(e, 1, 10, 5);
        const respaldo::Resultado r = previa.Terminar();
        QCOMPARE(r.hecho, !danada);
        MostrarAvisos(previa.TomarAvisos(), &e.mensajes, &e.cajas);
    }
    QVERIFY(temporales(respaldos.Carpeta()).isEmpty());
    const QStringList avisos = e.mensajes.textos(QStringLiteral("advertencia"));
    if (danada) {
        QVERIFY(respaldos.Listar().isEmpty());
        QCOMPARE(avisos.size(), 1);
        QVERIFY2(avisos.first().startsWith(
                     QStringLiteral("La copia de respaldo no pasó la revisión y se borró")),
                 qPrintable(avisos.first()));
    } else {
        QVERIFY2(avisos.isEmpty(), qPrintable(avisos.join(u' ')));
        const QList<respaldo::Respaldo> lista = respaldos.Listar();
        QCOMPARE(lista.size(), 1);
        QCOMPARE(lista[0].motivo, Motivo::Importacion);
        QCOMPARE(lista[0].lotes, 2);
        QCOMPARE(lista[0].parcelas, 6000);
        QCOMPARE(volcado(lista[0].ruta), antes);
    }
    // La base tiene lo que escribió la operación.
    QCOMPARE(
        e.sesion().conexionLocal.Escalar(QStringLiteral("SELECT count(*) FROM Varesta")).toInt(),
        3);
}

void tst_respaldos::versionDeLaCopia_data() {
    QTest::addColumn<int>("version");
    QTest::addColumn<bool>("sinTablaGeneracion");
    QTest::addColumn<bool>("aceptada");
    QTest::newRow("más nueva") << kVersionEsquema + 1 << false << false;
    QTest::newRow("misma") << kVersionEsquema << false << true;
    QTest::newRow("anterior, sin la tabla de generaciones") << 0 << true << true;
}

void tst_respaldos::versionDeLaCopia() {
    QFETCH(int, version);
    QFETCH(bool, sinTablaGeneracion);
    QFETCH(bool, aceptada);
    Entorno e;
    QVERIFY(e.arrancar());
    llenar(e, 1, 10);
    Respaldos respaldos(e.sesion());
    const respaldo::Resultado copia = respaldos.Tomar(Motivo::Pedido);
    QVERIFY(copia.hecho);
    fijarVersion(copia.ruta, version);
    if (sinTablaGeneracion) {
        CBaseDatos base;
        QCOMPARE(base.Abrir(copia.ruta, QString(), false, false), 0);
        base.Ejecutar(QStringLiteral("DROP TABLE GeneracionEnCurso"));
    }
    e.agregarLote(9);
    const QStringList actual = volcado(e.sesion().RutaLocal());
    const int copiasAntes = respaldos.Listar().size();

    const respaldo::Resultado r = respaldos.Restaurar(copia.ruta);
    QCOMPARE(r.hecho, aceptada);
    if (!aceptada) {
        QVERIFY2(r.error.contains(QStringLiteral("versión más nueva")), qPrintable(r.error));
        QCOMPARE(volcado(e.sesion().RutaLocal()), actual);
        QCOMPARE(respaldos.Listar().size(), copiasAntes);
        return;
    }
    // Restaurada y puesta al día como al arrancar.
    CBaseDatos& base = e.sesion().conexionLocal;
    QCOMPARE(base.Escalar(QStringLiteral("PRAGMA user_version")).toInt(), kVersionEsquema);
    QCOMPARE(base.Escalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE "
                                         "name='GeneracionEnCurso'"))
                 .toInt(),
             1);
    QCOMPARE(base.Escalar(QStringLiteral("SELECT count(*) FROM Varesta WHERE numero=9")).toInt(),
             0);
}

void tst_respaldos::rotacionDeUnMes() {
    // Un mes de trabajo: cada día el arranque, tres operaciones y el cierre.
    Entorno e;
    QVERIFY(e.arrancar());
    llenar(e, 1, 3);
    Respaldos respaldos(e.sesion());
    e.reloj.momento = QDateTime(QDate(2026, 3, 1), QTime(8, 0));
    const QDateTime comienzo = e.reloj.momento;
    for (int dia = 0; dia < 31; ++dia) {
        e.reloj.momento = comienzo.addDays(dia);
        for (Motivo m : {Motivo::Arranque, Motivo::Importacion, Motivo::Generacion, Motivo::Borrado,
                         Motivo::Cierre}) {
            QVERIFY(respaldos.Tomar(m).hecho);
            e.reloj.avanzar(3600);
        }
    }
    const QDate hoy = e.reloj.momento.date();
    const QList<respaldo::Respaldo> lista = respaldos.Listar();
    // La más nueva, las 10 últimas de operaciones, una por día de la semana y una por semana.
    QCOMPARE(lista.first().motivo, Motivo::Cierre);
    QCOMPARE(lista.first().momento.date(), hoy);
    int operaciones = 0;
    for (int i = 0; i < lista.size() && operaciones < 10; ++i) {
        if (lista[i].motivo != Motivo::Arranque && lista[i].motivo != Motivo::Cierre) {
            ++operaciones;
        }
    }
    QCOMPARE(operaciones, 10);
    // Las 10 de operaciones son las últimas 10 que se hicieron: de los últimos 4 días.
    QList<QDate> dias;
    QList<qint64> semanas;
    for (const respaldo::Respaldo& r : lista) {
        const QDate d = r.momento.date();
        QVERIFY2(d.daysTo(hoy) < 35, qPrintable(r.nombre));
        if (!dias.contains(d)) {
            dias << d;
        }
        const qint64 lunes = d.toJulianDay() - d.dayOfWeek() + 1;
        if (!semanas.contains(lunes)) {
            semanas << lunes;
        }
    }
    for (int d = 0; d < 7; ++d) {
        QVERIFY2(dias.contains(hoy.addDays(-d)), qPrintable(hoy.addDays(-d).toString()));
    }
    // La semana de hoy y las tres de antes, de lunes a domingo.
    QCOMPARE(semanas.size(), 4);
    // 1 de hoy + 10 de operaciones (4 días) + los días 5 a 7 + las semanas 2 a 4.
    QVERIFY2(lista.size() <= 1 + 10 + 7 + 4, qPrintable(QString::number(lista.size())));
    QVERIFY(QDir(respaldos.Carpeta()).entryList({QStringLiteral("*.ini")}, QDir::Files).size() ==
            lista.size());

    // Con el reloj un año adelante quedan la más nueva y las 10 últimas de operaciones: la
    // rotación nunca deja la carpeta vacía.
    e.reloj.momento = e.reloj.momento.addYears(1);
    respaldos.Rotar();
    QCOMPARE(respaldos.Listar().size(), 11);
    QCOMPARE(respaldos.Listar().first().nombre, lista.first().nombre);
}

void tst_respaldos::faltaEspacio_data() {
    QTest::addColumn<int>("copiasLibres");  // espacio libre, en tamaños de la base
    QTest::addColumn<bool>("respuesta");
    QTest::addColumn<bool>("hecha");
    QTest::addColumn<bool>("aviso");
    QTest::addColumn<bool>("sigue");
    QTest::newRow("sobra") << 10 << false << true << false << true;
    QTest::newRow("menos de dos copias") << 1 << false << true << true << true;  // 1,5 copias
    QTest::newRow("no cabe; sigue sin copia") << 0 << true << false << false << true;
    QTest::newRow("no cabe; no sigue") << 0 << false << false << false << false;
}

void tst_respaldos::faltaEspacio() {
    QFETCH(int, copiasLibres);
    QFETCH(bool, respuesta);
    QFETCH(bool, hecha);
    QFETCH(bool, aviso);
    QFETCH(bool, sigue);
    Entorno e;
    QVERIFY(e.arrancar());
    llenar(e, 1, 50);
    const qint64 tamano = QFileInfo(e.sesion().RutaLocal()).size();
    Respaldos respaldos(e.sesion());
    respaldos.espacioLibre = [&](const QString&) {
        return copiasLibres == 1 ? tamano * 3 / 2 : tamano * copiasLibres;
    };
    e.mensajes.respuestas.enqueue(respuesta);
    respaldo::Previa previa =
        respaldos.AntesDeOperar(Motivo::Importacion, PreguntarCon(&e.mensajes));
    QCOMPARE(bool(previa), sigue);
    MostrarAvisos(previa.Cerrar(), &e.mensajes, &e.cajas);
    QCOMPARE(respaldos.Listar().size(), hecha ? 1 : 0);
    QCOMPARE(e.mensajes.textos(QStringLiteral("advertencia")).size(), aviso ? 1 : 0);
    if (!hecha) {
        // Se dijo por qué y se preguntó, con "No" propuesto.
        QCOMPARE(e.mensajes.textos(QStringLiteral("confirmar")).size(), 1);
        QVERIFY(e.mensajes.textos(QStringLiteral("confirmar"))
                    .first()
                    .startsWith(QStringLiteral("No hay espacio en el disco")));
        QCOMPARE(e.mensajes.opcionesConfirmar.first(), false);
    } else {
        QVERIFY(e.mensajes.textos(QStringLiteral("confirmar")).isEmpty());
    }
}

void tst_respaldos::discoLlenoDuranteLaCopia() {
    // Un disco que se llena a mitad de la copia: un límite de tamaño de archivo más chico que
    // la base hace fallar la escritura de la copia como un disco lleno.
    Entorno e;
    QVERIFY(e.arrancar());
    llenar(e, 2, 3000);
    const qint64 tamano = QFileInfo(e.sesion().RutaLocal()).size();
    QVERIFY(tamano > 200 * 1024);
    const QStringList antes = volcado(e.sesion().RutaLocal());
    Respaldos respaldos(e.sesion());
    QVERIFY(respaldos.Tomar(Motivo::Pedido).hecho);
    e.reloj.avanzar(10);

    ::signal(SIGXFSZ, SIG_IGN);
    rlimit previo{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &previo), 0);
    rlimit chico = previo;
    chico.rlim_cur = static_cast<rlim_t>(tamano / 2);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &chico), 0);
    e.mensajes.respuestas.enqueue(false);
    const bool sigue = bool(respaldos.AntesDeOperar(Motivo::Borrado, PreguntarCon(&e.mensajes)));
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &previo), 0);

    QVERIFY(!sigue);
    const QStringList preguntas = e.mensajes.textos(QStringLiteral("confirmar"));
    QCOMPARE(preguntas.size(), 1);
    QVERIFY2(preguntas.first().contains(QStringLiteral("No hay espacio en el disco")),
             qPrintable(preguntas.first()));
    // Ni media copia listada ni restos; la base, intacta.
    QCOMPARE(respaldos.Listar().size(), 1);
    QVERIFY(temporales(respaldos.Carpeta()).isEmpty());
    QCOMPARE(cli::integridad(e.sesion().RutaLocal()), QStringLiteral("ok"));
    QCOMPARE(volcado(e.sesion().RutaLocal()), antes);
}

void tst_respaldos::corteDuranteLaCopia() {
    // kill -9 a calix-cli respaldar mientras copia: la base sigue sana y no se lista nada a
    // medias; la copia siguiente barre el resto.
    Entorno e;
    QVERIFY(e.arrancar());
    llenar(e, 4, 25000);
    e.sesion().conexionLocal.Cerrar();
    const QByteArray huella = cli::huella(cli::local(e));
    Respaldos respaldos(e.sesion());
    const QString carpeta = respaldos.Carpeta();
    QVERIFY(QDir().mkpath(carpeta));
    bool cortada = false;
    for (int intento = 0; intento < 20 && !cortada; ++intento) {
        QProcess p;
        cli::preparar(p, cli::argumentos(e, {QStringLiteral("respaldar")}));
        p.start();
        QVERIFY(p.waitForStarted());
        // Apenas aparece el archivo de paso, el corte.
        while (p.state() == QProcess::Running && temporales(carpeta).isEmpty()) {
            QThread::usleep(200);
        }
        if (p.state() == QProcess::Running) {
            ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
            cortada = true;
        }
        p.waitForFinished();
        // Si terminó antes de verla, se borra la copia entera y se prueba otra vez.
        for (const respaldo::Respaldo& r : respaldos.Listar()) {
            QFile::remove(r.ruta);
            QFile::remove(r.ruta + QStringLiteral(".ini"));
        }
    }
    QVERIFY(cortada);
    QVERIFY(respaldos.Listar().isEmpty());
    QCOMPARE(cli::huella(cli::local(e)), huella);
    QCOMPARE(cli::integridad(cli::local(e)), QStringLiteral("ok"));
    // La próxima copia se hace bien y no deja el resto del proceso muerto.
    const cli::Corrida c = cli::correr(cli::argumentos(e, {QStringLiteral("respaldar")}));
    QCOMPARE(c.estado, 0);
    QCOMPARE(respaldos.Listar().size(), 1);
    QVERIFY2(temporales(carpeta).isEmpty(), qPrintable(temporales(carpeta).join(u' ')));
}

void tst_respaldos::corteMientrasSeRevisa() {
    // kill -9 a calix-cli eliminando un lote mientras su copia previa se revisa: la base queda
    // con el lote o sin él, entera, y lo que se lista es sólo una copia revisada.
    Entorno e;
    QVERIFY(e.arrancar());
    llenar(e, 4, 25000);
    e.sesion().conexionLocal.Cerrar();
    Respaldos respaldos(e.sesion());
    const QString carpeta = respaldos.Carpeta();
    QVERIFY(QDir().mkpath(carpeta));
    int cortes = 0;
    for (int intento = 0; intento < 20 && cortes < 3; ++intento) {
        QProcess p;
        cli::preparar(p, cli::argumentos(e, {QStringLiteral("varesta"), QStringLiteral("eliminar"),
                                             QString::number(1 + intento % 4)}));
        p.start();
        QVERIFY(p.waitForStarted());
        while (p.state() == QProcess::Running && temporales(carpeta).isEmpty()) {
            QThread::usleep(200);
        }
        // Un poco después de aparecer el archivo de paso: volcando, revisando o borrando.
        QThread::usleep(static_cast<unsigned>(intento * 20000));
        if (p.state() == QProcess::Running) {
            ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
            ++cortes;
        }
        p.waitForFinished();
        QCOMPARE(cli::integridad(cli::local(e)), QStringLiteral("ok"));
        QCOMPARE(cli::huerfanas(cli::local(e)), 0);
        for (const respaldo::Respaldo& r : respaldos.Listar()) {
            QVERIFY2(respaldos.Revisar(r.ruta).isEmpty(), qPrintable(r.nombre));
            QFile::remove(r.ruta);
            QFile::remove(r.ruta + QStringLiteral(".ini"));
        }
        // Cada corrida con un lote que borrar.
        for (int l = 1; l <= 4; ++l) {
            if (cli::contar(
                    cli::local(e),
                    QStringLiteral("SELECT count(*) FROM Varesta WHERE numero=%1").arg(l)) == 0) {
                cli::correr(cli::argumentos(
                    e, {QStringLiteral("varesta"), QStringLiteral("agregar"), QString::number(l)}));
            }
        }
    }
    QVERIFY(cortes > 0);
    // La copia siguiente barre los restos de los procesos muertos.
    QCOMPARE(cli::correr(cli::argumentos(e, {QStringLiteral("respaldar")})).estado, 0);
    QVERIFY2(temporales(carpeta).isEmpty(), qPrintable(temporales(carpeta).join(u' ')));
}

void tst_respaldos::cambiosDesdeLaUltimaCopia() {
    Entorno e;
    QVERIFY(e.arrancar());
    Respaldos respaldos(e.sesion());
    QVERIFY(respaldos.HayCambiosSinCopia());
    respaldos.AlCerrar();
    QCOMPARE(respaldos.Listar().size(), 1);
    QCOMPARE(respaldos.Listar().first().motivo, Motivo::Cierre);
    // Sin escribir nada, el cierre no copia otra vez.
    QVERIFY(!respaldos.HayCambiosSinCopia());
    e.reloj.avanzar(5);
    respaldos.AlCerrar();
    QCOMPARE(respaldos.Listar().size(), 1);
    // Una escritura de otro programa también cuenta.
    CBaseDatos otra;
    QCOMPARE(otra.Abrir(e.sesion().RutaLocal(), QString(), false, false), 0);
    otra.Ejecutar(QStringLiteral("INSERT INTO Varesta (cuit, numero) VALUES (1, 5)"));
    otra.Cerrar();
    QVERIFY(respaldos.HayCambiosSinCopia());
    const QString primera = respaldos.Listar().first().nombre;
    respaldos.AlCerrar();
    QVERIFY(respaldos.Listar().first().nombre != primera);
    QVERIFY(!respaldos.HayCambiosSinCopia());

    // El arranque copia una vez por día.
    e.sesion().baseNueva = false;
    respaldos.AlArrancar();
    const QString deHoy = respaldos.Listar().first().nombre;
    QCOMPARE(respaldos.Listar().first().motivo, Motivo::Arranque);
    e.reloj.avanzar(60);
    respaldos.AlArrancar();
    QCOMPARE(respaldos.Listar().first().nombre, deHoy);
    e.reloj.avanzar(24 * 3600);
    respaldos.AlArrancar();
    QVERIFY(respaldos.Listar().first().nombre != deHoy);
    QCOMPARE(respaldos.Listar().first().motivo, Motivo::Arranque);
}

void tst_respaldos::lineaDeOrdenes() {
    Entorno e;
    QVERIFY(e.arrancar());
    llenar(e, 2, 30);
    const QStringList antes = volcado(e.sesion().RutaLocal());
    e.sesion().conexionLocal.Cerrar();
    e.sesion().conexionSistema.Cerrar();

    const cli::Corrida copia = cli::correr(cli::argumentos(e, {QStringLiteral("respaldar")}));
    QCOMPARE(copia.estado, 0);
    const QString ruta = copia.salida.trimmed();
    QVERIFY2(QFileInfo::exists(ruta), qPrintable(copia.salida + copia.errores));
    QVERIFY(ruta.endsWith(QStringLiteral("_pedido.mdb")));

    // Borrar un lote copia antes.
    const cli::Corrida borrado = cli::correr(cli::argumentos(
        e, {QStringLiteral("varesta"), QStringLiteral("eliminar"), QStringLiteral("1")}));
    QCOMPARE(borrado.estado, 0);
    QVERIFY(
        QDir(QFileInfo(ruta).absolutePath()).entryList({QStringLiteral("*_borrado.mdb")}).size() ==
        1);
    QVERIFY(volcado(cli::local(e)) != antes);
    // Importar también copia antes; con --sin-respaldo, no.
    const QString archivo = cli::archivoParcelas(e, QStringLiteral("p.txt"), 40, 500);
    const QDir carpeta(QFileInfo(ruta).absolutePath());
    const QStringList sinCopia{
        "--carpeta", e.carpeta(), "--sin-respaldo", QString::fromLatin1(Entorno::kCuit),
        "importar",  "2",         archivo};
    QCOMPARE(cli::correr(sinCopia).estado, 0);
    QCOMPARE(carpeta.entryList({QStringLiteral("*_importacion.mdb")}).size(), 0);
    QCOMPARE(cli::correr(cli::argumentos(e, {"varesta", "agregar", "7"})).estado, 0);
    QCOMPARE(cli::correr(cli::argumentos(e, {"importar", "7", archivo})).estado, 0);
    QCOMPARE(carpeta.entryList({QStringLiteral("*_importacion.mdb")}).size(), 1);
    const QStringList importada = volcado(cli::local(e));

    const cli::Corrida vuelta =
        cli::correr(cli::argumentos(e, {QStringLiteral("restaurar"), ruta}));
    QCOMPARE(vuelta.estado, 0);
    QCOMPARE(volcado(cli::local(e)), antes);
    // Lo que había antes de restaurar quedó copiado.
    const QStringList previas = carpeta.entryList({QStringLiteral("*_restauracion.mdb")});
    QCOMPARE(previas.size(), 1);
    QCOMPARE(volcado(carpeta.filePath(previas.first())), importada);

    // Un archivo que no es una base de Calix no se restaura y no cambia nada.
    const QString ajeno = e.anfitrion() + QStringLiteral("/ajeno.mdb");
    QFile f(ajeno);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(8192, 'x'));
    f.close();
    const cli::Corrida mala = cli::correr(cli::argumentos(e, {QStringLiteral("restaurar"), ajeno}));
    QCOMPARE(mala.estado, 1);
    QVERIFY2(mala.errores.contains(QStringLiteral("no es una base de datos de Calix")),
             qPrintable(mala.errores));
    QCOMPARE(volcado(cli::local(e)), antes);
}

void tst_respaldos::sinCopiaNoSigue_data() {
    QTest::addColumn<QStringList>("orden");
    QTest::newRow("importar") << QStringList{"importar", "1", "*"};
    QTest::newRow("generar") << QStringList{"generar", "1", "#"};
    QTest::newRow("eliminar el lote") << QStringList{"varesta", "eliminar", "1"};
}

// Sin copia previa, calix-cli dice por qué, contesta "no" a seguir sin ella y no cambia nada: la
// pregunta le llega a la línea de órdenes desde cada operación que escribe.
void tst_respaldos::sinCopiaNoSigue() {
    SOLO_ARCHIVO("en el servidor no hay copias");
    QFETCH(QStringList, orden);
    Entorno e;
    QVERIFY(paquete::loteCargado(e, 10));
    const QTemporaryDir destino;
    orden.replaceInStrings(QStringLiteral("*"),
                           cli::archivoParcelas(e, QStringLiteral("p.txt"), 5, 500));
    orden.replaceInStrings(QStringLiteral("#"), destino.path());
    // Un archivo donde va la carpeta de las copias: no se puede crear.
    QFile tapa(Respaldos(e.sesion()).Carpeta());
    QVERIFY(tapa.open(QIODevice::WriteOnly));
    tapa.close();
    e.sesion().conexionLocal.Cerrar();
    e.sesion().conexionSistema.Cerrar();
    const QStringList antes = volcado(cli::local(e));

    const cli::Corrida c = cli::correr(cli::argumentos(e, orden));
    QCOMPARE(c.estado, 1);
    QVERIFY2(c.errores.contains(QStringLiteral("No se pudo crear la carpeta de respaldos ")) &&
                 c.errores.contains(QStringLiteral("\n¿Desea seguir sin copia de respaldo?\n")),
             qPrintable(c.errores));
    QCOMPARE(c.errores.count(QStringLiteral("¿Desea seguir")), 1);
    QCOMPARE(volcado(cli::local(e)), antes);
    QCOMPARE(QDir(destino.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList());
}

void tst_respaldos::baseDanadaSeRestaura() {
    Entorno e;
    QVERIFY(e.arrancar());
    llenar(e, 1, 2000);
    const QStringList antes = volcado(e.sesion().RutaLocal());
    Respaldos respaldos(e.sesion());
    const respaldo::Resultado copia = respaldos.Tomar(Motivo::Pedido);
    QVERIFY(copia.hecho);
    e.sesion().conexionLocal.Cerrar();
    e.sesion().conexionSistema.Cerrar();
    {
        // Basura en medio del archivo.
        QFile f(cli::local(e));
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.seek(f.size() / 2);
        f.write(QByteArray(16384, '\xA5'));
    }
    const cli::Corrida arranque =
        cli::correr(cli::argumentos(e, {QStringLiteral("varesta"), QStringLiteral("listar")}));
    QCOMPARE(arranque.estado, 2);
    QVERIFY(arranque.errores.contains(QStringLiteral("dañada")));

    const cli::Corrida vuelta =
        cli::correr(cli::argumentos(e, {QStringLiteral("restaurar"), copia.ruta}));
    QVERIFY2(vuelta.estado == 0, qPrintable(vuelta.errores));
    QCOMPARE(volcado(cli::local(e)), antes);
    // La dañada quedó aparte, sin figurar entre las copias.
    QCOMPARE(QDir(respaldos.Carpeta()).entryList({QStringLiteral("*.danada")}).size(), 1);
    QCOMPARE(respaldos.Listar().size(), 1);
    QVERIFY(e.arrancar());
}

void tst_respaldos::copiaDeUnSoloMomento_data() {
    QTest::addColumn<bool>("previa");
    QTest::newRow("pedida") << false;
    QTest::newRow("antes de una operación") << true;
}

void tst_respaldos::copiaDeUnSoloMomento() {
    // Con otro programa confirmando cambios todo el tiempo, cada copia es la base de un solo
    // momento: las dos parcelas que cambian juntas son iguales, y el resto también.
    QFETCH(bool, previa);
    // La copia espera su turno como lo haría en la oficina, no lo que esperan las pruebas.
    const PlazoOcupado plazo(5000);
    Entorno e;
    QVERIFY(e.arrancar());
    e.agregarLote(1);
    CBaseDatos& base = e.sesion().conexionLocal;
    // 20.000 parcelas: la copia dura lo bastante para que el otro programa confirme en medio.
    base.Ejecutar(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < "
                       "19999) INSERT INTO Parcelas (cuit, numero, par_Planilla, par_Pdo, "
                       "par_Pda, par_ParN, par_ParL, par_SubP, par_Calle, par_Nro, par_Cargado) "
                       "SELECT ?, 1, 1 + i / 25, 55, 1 + i, 1, '', '', 'Calle ' || i, 0, 1 FROM n"),
        {e.sesion().cuitActual.toLongLong()});
    const qint64 ultima =
        base.Escalar(QStringLiteral("SELECT max(rowid) FROM Parcelas")).toLongLong();
    Respaldos respaldos(e.sesion());
    const pid_t otro = escritor(e.sesion().RutaLocal(), ultima);
    QVERIFY(otro > 0);
    QStringList mezcladas;
    for (int i = 0; i < 10; ++i) {
        e.reloj.avanzar(1);
        respaldo::Resultado r;
        if (previa) {
            respaldo::Previa copia =
                respaldos.AntesDeOperar(Motivo::Importacion, PreguntarCon(&e.mensajes));
            r = copia.Terminar();
        } else {
            r = respaldos.Tomar(Motivo::Pedido);
        }
        if (!r.hecho) {
            terminar(otro);
            QFAIL(qPrintable(r.error));
        }
        const QString extremos =
            QStringLiteral("SELECT count(DISTINCT par_Nro) FROM Parcelas WHERE rowid IN (1, %1)")
                .arg(ultima);
        const QString medio =
            QStringLiteral(
                "SELECT count(DISTINCT par_Nro) FROM Parcelas WHERE rowid NOT IN (1, %1)")
                .arg(ultima);
        if (cli::contar(r.ruta, extremos) != 1 || cli::contar(r.ruta, medio) != 1) {
            mezcladas << QFileInfo(r.ruta).fileName();
        }
    }
    terminar(otro);
    QVERIFY2(mezcladas.isEmpty(), qPrintable(mezcladas.join(u' ')));
    QCOMPARE(cli::integridad(e.sesion().RutaLocal()), QStringLiteral("ok"));
}

void tst_respaldos::restaurarConservaLaCopia_data() {
    QTest::addColumn<bool>("ocupada");
    QTest::newRow("base en uso") << true;
    QTest::newRow("restaurada") << false;
}

void tst_respaldos::restaurarConservaLaCopia() {
    // La única copia con el lote 50, después nueve más: restaurarla (bien o con la base en uso)
    // no la borra aunque sea la más vieja de las de operaciones.
    QFETCH(bool, ocupada);
    const PlazoOcupado plazo(300);
    Entorno e;
    QVERIFY(e.arrancar());
    llenar(e, 1, 20, 50);
    Respaldos respaldos(e.sesion());
    const respaldo::Resultado a = respaldos.Tomar(Motivo::Pedido);
    QVERIFY(a.hecho);
    const QStringList conLote = volcado(a.ruta);
    QVERIFY_THROWS_NO_EXCEPTION(BorrarPorCuitNumero(e.sesion(), e.sesion().cuitActual, 50));
    for (int i = 0; i < 9; ++i) {
        e.reloj.avanzar(60);
        QVERIFY(respaldos.Tomar(Motivo::Importacion).hecho);
    }
    QCOMPARE(respaldos.Listar().size(), 10);
    e.reloj.avanzar(60);
    const QStringList actual = volcado(e.sesion().RutaLocal());

    sqlite3* otro = nullptr;
    if (ocupada) {
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(e.sesion().RutaLocal()).constData(), &otro,
                                 SQLITE_OPEN_READWRITE, nullptr),
                 SQLITE_OK);
        QCOMPARE(sqlite3_exec(otro, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    const respaldo::Resultado r = respaldos.Restaurar(a.ruta);
    if (otro) {
        sqlite3_exec(otro, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(otro);
    }
    QCOMPARE(r.hecho, !ocupada);
    QVERIFY2(QFileInfo::exists(a.ruta), qPrintable(r.error));
    QCOMPARE(volcado(a.ruta), conLote);
    if (ocupada) {
        QVERIFY2(r.error.contains(QStringLiteral("en uso")), qPrintable(r.error));
        QCOMPARE(volcado(e.sesion().RutaLocal()), actual);
    } else {
        QCOMPARE(volcado(e.sesion().RutaLocal()), conLote);
    }
}

void tst_respaldos::restaurarAntesDeGenerar_data() {
    QTest::addColumn<bool>("borrarLote");
    QTest::newRow("el lote sigue") << false;
    QTest::newRow("el lote se borró después") << true;
}

void tst_respaldos::restaurarAntesDeGenerar() {
    // La copia "Antes de generar" restaurada después del paquete: las parcelas enviadas siguen
    // enviadas (el paquete ya salió), la fila del paquete sigue en el historial y la pregunta
    // lo nombra. Otra generación no tiene nada que enviar.
    QFETCH(bool, borrarLote);
    Entorno e;
    QVERIFY(paquete::loteCargado(e, 30));
    QTemporaryDir destino;
    const salida::Generado g = salida::GenerarResultados(e.sesion(), destino.path());
    QVERIFY2(g.hecho, qPrintable(e.cajas.textos().join(u'\n')));
    Respaldos respaldos(e.sesion());
    const QList<respaldo::Respaldo> lista = respaldos.Listar();
    QCOMPARE(lista.size(), 1);
    QCOMPARE(lista.first().motivo, Motivo::Generacion);
    const QString copia = lista.first().ruta;
    QCOMPARE(
        cli::contar(copia, QStringLiteral("SELECT count(*) FROM Parcelas WHERE par_Enviado=1")), 0);
    CBaseDatos& base = e.sesion().conexionLocal;
    if (borrarLote) {
        QVERIFY_THROWS_NO_EXCEPTION(BorrarPorCuitNumero(e.sesion(), e.sesion().cuitActual, 1));
    }
    e.reloj.avanzar(60);
    const QString paquete = QFileInfo(g.paquete).fileName();
    const QStringList posteriores = respaldos.PaquetesPosteriores(copia);
    QCOMPARE(posteriores.size(), 1);
    QVERIFY2(posteriores.first().contains(paquete), qPrintable(posteriores.first()));

    const respaldo::Resultado r = respaldos.Restaurar(copia);
    QVERIFY2(r.hecho, qPrintable(r.error));
    QCOMPARE(r.paquetes, posteriores);
    QCOMPARE(base.Escalar(QStringLiteral("SELECT count(*) FROM Parcelas WHERE par_Enviado=1 AND "
                                         "par_FecEnvio IS NOT NULL"))
                 .toInt(),
             30);
    QCOMPARE(base.Escalar(QStringLiteral("SELECT genero FROM Varesta WHERE numero=1")).toInt(), 1);
    QCOMPARE(base.Escalar(QStringLiteral("SELECT count(*) FROM HistorialEventos WHERE tipo=7 AND "
                                         "lote=1 AND detalle=? AND cantidad=30"),
                          {paquete})
                 .toInt(),
             1);
    // Restaurarla otra vez lleva el mismo paquete, una sola vez.
    e.reloj.avanzar(60);
    const respaldo::Resultado otra = respaldos.Restaurar(copia);
    QVERIFY2(otra.hecho, qPrintable(otra.error));
    QCOMPARE(otra.paquetes, posteriores);
    QCOMPARE(
        base.Escalar(QStringLiteral("SELECT count(*) FROM HistorialEventos WHERE tipo=7")).toInt(),
        1);
    const salida::Generado segunda = salida::GenerarResultados(e.sesion(), destino.path());
    QVERIFY(!segunda.hecho);
    QCOMPARE(
        base.Escalar(QStringLiteral("SELECT count(*) FROM Parcelas WHERE par_Enviado=1")).toInt(),
        30);
}

void tst_respaldos::copiaRevisadaSobreviveAlCorte_data() {
    QTest::addColumn<bool>("alArrancar");
    QTest::newRow("la copia siguiente") << false;
    QTest::newRow("el arranque") << true;
}

void tst_respaldos::copiaRevisadaSobreviveAlCorte() {
    // Un proceso hace la copia previa, la revisión pasa y muere (kill -9) antes de darle nombre:
    // la copia siguiente o el arranque la nombran en vez de borrarla.
    QFETCH(bool, alArrancar);
    Entorno e;
    QVERIFY(e.arrancar());
    llenar(e, 2, 500);
    const QStringList antes = volcado(e.sesion().RutaLocal());
    e.sesion().conexionLocal.Cerrar();
    e.sesion().conexionSistema.Cerrar();
    Respaldos respaldos(e.sesion());
    const QString carpeta = respaldos.Carpeta();
    const QDateTime momento = e.reloj.momento;
    const pid_t hijo = ::fork();
    if (hijo == 0) {
        Respaldos propios(e.sesion());
        auto* previa = new respaldo::Previa(
            propios.AntesDeOperar(Motivo::Generacion, PreguntarCon(&e.mensajes)));
        Q_UNUSED(previa);
        // La revisión corre aparte; se la espera un rato y el proceso muere sin terminar.
        for (int i = 0; i < 100; ++i) {
            if (!QDir(carpeta)
                     .entryList({QStringLiteral(".*.tmp.ini")}, QDir::Files | QDir::Hidden)
                     .isEmpty()) {
                break;
            }
            ::usleep(50000);
        }
        ::usleep(100000);
        ::_exit(0);
    }
    QVERIFY(hijo > 0);
    ::waitpid(hijo, nullptr, 0);
    QVERIFY(respaldos.Listar().isEmpty());
    QVERIFY(!temporales(carpeta).isEmpty());

    e.reloj.avanzar(3600);
    if (alArrancar) {
        QVERIFY(e.arrancar());
        e.sesion().baseNueva = false;
        respaldos.AlArrancar();
    } else {
        QVERIFY(respaldos.Tomar(Motivo::Pedido).hecho);
    }
    const QList<respaldo::Respaldo> lista = respaldos.Listar();
    QCOMPARE(lista.size(), 2);
    QCOMPARE(lista.last().motivo, Motivo::Generacion);
    QCOMPARE(lista.last().momento, momento);
    QCOMPARE(lista.last().parcelas, 1000);
    QCOMPARE(volcado(lista.last().ruta), antes);
    QVERIFY2(temporales(carpeta).isEmpty(), qPrintable(temporales(carpeta).join(u' ')));
}

void tst_respaldos::cargadasYEnviadas_data() {
    QTest::addColumn<int>("cargadas");
    QTest::addColumn<int>("enviadas");
    QTest::addColumn<bool>("fichaAnterior");  // escrita por una versión sin esas cifras
    QTest::newRow("recién importado") << 0 << 0 << false;
    QTest::newRow("parte cargada") << 3 << 0 << false;
    QTest::newRow("parte enviada") << 4 << 2 << false;
    QTest::newRow("ficha anterior: no se saben") << 4 << 2 << true;
}

void tst_respaldos::cargadasYEnviadas() {
    QFETCH(int, cargadas);
    QFETCH(int, enviadas);
    QFETCH(bool, fichaAnterior);
    Entorno e;
    QVERIFY(e.arrancar());
    e.agregarLote(1);
    for (int p = 1; p <= 5; ++p) {
        e.agregarParcela(1, 100, p, p <= cargadas, false, p <= enviadas);
    }
    Respaldos respaldos(e.sesion());
    const respaldo::Resultado r = respaldos.Tomar(Motivo::Pedido);
    QVERIFY2(r.hecho, qPrintable(r.error));
    if (fichaAnterior) {
        QFile ficha(r.ruta + QStringLiteral(".ini"));
        QVERIFY(ficha.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ficha.write("[respaldo]\nlotes=1\nparcelas=5\ncontador=1\n");
    }
    const QList<respaldo::Respaldo> lista = respaldos.Listar();
    QCOMPARE(lista.size(), 1);
    QCOMPARE(lista[0].lotes, 1);
    QCOMPARE(lista[0].parcelas, 5);
    QCOMPARE(lista[0].cargadas, fichaAnterior ? -1 : cargadas);
    QCOMPARE(lista[0].enviadas, fichaAnterior ? -1 : enviadas);
}

QTEST_GUILESS_MAIN(tst_respaldos)
#include "tst_respaldos.moc"
