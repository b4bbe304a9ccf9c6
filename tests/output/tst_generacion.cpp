#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QScopeGuard>
#include <QSet>
#include <QSysInfo>
#include <QtTest>

#include "Paquete.h"
#include "batches/ListaVaresta.h"
#include "data/general.h"
#include "output/Archivos.h"
#include "output/AvanceGeneracion.h"
#include "output/Empaquetado.h"
#include "output/FallaSalida.h"
#include "output/Generacion.h"
#include "output/RegistroGeneracion.h"
#include "services/ErroresMotor.h"
#include "services/Transaccion.h"

// La generación de resultados de un lote, de punta a punta con el zip de Info-ZIP: el paquete,
// las marcas y lo que queda cuando algo falla.
class tst_generacion : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void init();
    void cleanup();
    void completa();
    void segundaGeneracion();
    void noUbicadaSeEnvia();
    void zipTemporalViejo();
    void sinDatosConLaBaseTomada_data();
    void sinDatosConLaBaseTomada();
    void restosDeUnaCorridaCortada();
    void paqueteConfirmadoSinNombre();
    void registroDeOtroProceso_data();
    void registroDeOtroProceso();
    void dosPuestos();
    void nombresAjenos_data();
    void nombresAjenos();
    void permisosDelPaquete_data();
    void permisosDelPaquete();
    void etapas();
    void cancelarOVencer_data();
    void cancelarOVencer();
    void fallas_data();
    void fallas();
    void ejecutarYEsperar();

  private:
    QByteArray path_;
};

namespace {

const QString kMomento = QStringLiteral("2008-03-14 10:22:33");

// La generación y lo que dice al terminar, mostrado con los dobles como lo muestra la ventana.
salida::Generado generarYMostrar(Sesion& sesion, const QString& destino,
                                 const salida::OpcionesGeneracion& opciones = {}) {
    salida::Generado g = salida::GenerarResultados(sesion, destino, opciones);
    MostrarAvisos(g.avisos, sesion.mensajes, sesion.cajas);
    return g;
}

// Un lote de n parcelas cargadas (planillas de 25) y la carpeta de destino, con blancos,
// corchetes y un numeral en la ruta.
struct Escena {
    Entorno e;
    QTemporaryDir raiz;
    QString destino;

    explicit Escena(int n = 30) {
        destino = raiz.filePath(QStringLiteral("Resultados [2008] #1 -x"));
        QDir().mkpath(destino);
        paquete::loteCargado(e, n);
    }
    salida::Generado generar() { return generarYMostrar(e.sesion(), destino); }
    qint64 enviadas() {
        return paquete::contar(e, "SELECT count(*) FROM Parcelas WHERE par_Enviado=1");
    }
};

QString md5(const QString& ruta) {
    QFile f(ruta);
    f.open(QIODevice::ReadOnly);
    QCryptographicHash h(QCryptographicHash::Md5);
    h.addData(&f);
    return QString::fromLatin1(h.result().toHex());
}

bool escribir(const QString& ruta, const QByteArray& datos, bool ejecutable = false) {
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly) || f.write(datos) != datos.size()) {
        return false;
    }
    f.close();
    return !ejecutable || f.setPermissions(f.permissions() | QFile::ExeOwner | QFile::ExeUser);
}

// Avance que anota lo que recibe y cancela en la vuelta de eventos pedida.
struct AvancePrueba : salida::AvanceGeneracion {
    QList<salida::EtapaGeneracion> etapas;
    qint64 escritos = -1;
    qint64 total = -2;
    int eventos = 0;
    int cancelarEn = -1;
    void Etapa(salida::EtapaGeneracion e) override { etapas << e; }
    void Registros(qint64 n, qint64 t) override {
        escritos = n;
        total = t;
    }
    void ProcesarEventos() override { ++eventos; }
    bool Cancelado() override { return cancelarEn >= 0 && eventos >= cancelarEn; }
};

// Fila del registro de archivos de una corrida; por omisión, de un proceso que ya no está, con
// el registro de antes de los puestos.
void registrar(Entorno& e, const QString& carpeta, const QString& archivo, bool enviado = false,
               const QString& proceso = QStringLiteral("1 0 otro-arranque"), qint32 lote = 1) {
    e.sesion().conexionLocal.Ejecutar(
        QStringLiteral("INSERT INTO GeneracionEnCurso (cuit, numero, proceso, carpeta, archivo, "
                       "enviado) VALUES (?, ?, ?, ?, ?, ?)"),
        {e.sesion().cuitActual.toLongLong(), lote, proceso, carpeta, archivo, enviado ? 1 : 0});
}

// Identidad de un proceso como la registra la generación: número, arranque, arranque del
// equipo, marca de la carpeta de paso y puesto.
QString identidad(qint64 pid, const QString& marca, const QString& equipo) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    stat.open(QIODevice::ReadOnly);
    const QByteArray linea = stat.readAll();
    const QList<QByteArray> campos = linea.mid(linea.lastIndexOf(')') + 2).split(' ');
    return QStringList{QString::number(pid), QString::fromLatin1(campos.value(19)),
                       QString::fromLatin1(QSysInfo::bootUniqueId().left(8)), marca, equipo}
        .join(' ');
}

// Deja la carpeta como la deja un corte entre la confirmación de las marcas y el nombre final:
// el paquete en la carpeta de paso de la corrida y el registro que lo dice.
void cortarAntesDelNombre(Entorno& e, const salida::Generado& g, const QString& proceso,
                          qint32 lote) {
    const QFileInfo paquete(g.paquete);
    const QString paso = "_tmp_Calix-" + proceso.split(' ').value(3);
    QVERIFY(QDir(paquete.absolutePath()).mkdir(paso));
    QVERIFY(QFile::rename(g.paquete, paquete.absolutePath() + "/" + paso + "/_tmp_Calix.zip"));
    registrar(e, paquete.absolutePath(), paso, false, proceso, lote);
    registrar(e, paquete.absolutePath(), paquete.fileName(), true, proceso, lote);
}

// El paquete final está completo, con los registros esperados.
void comprobarPaquete(const QString& ruta, int registros) {
    const paquete::Leido l = paquete::leer(ruta);
    QVERIFY2(l.error.isEmpty(), qPrintable(l.error));
    QCOMPARE(l.entradas, (QStringList{"Control.XML", "DJCALIX.zip"}));
    QCOMPARE(l.interiores, QStringList{"DJCalix.xml"});
    QCOMPARE(paquete::textos(l.datos, "DATOS").size(), registros);
    QCOMPARE(paquete::textos(l.control, "TAMANIO"), QStringList{QString::number(l.datos.size())});
}

}  // namespace

void tst_generacion::init() {
    path_ = qgetenv("PATH");
}

void tst_generacion::cleanup() {
    qputenv("PATH", path_);
}

void tst_generacion::completa() {
    Escena s;
    const salida::Generado g = s.generar();
    QVERIFY(g.hecho);
    QCOMPARE(g.parcelas, 30);
    QCOMPARE(g.momento, s.e.reloj.momento);

    // Sólo el paquete final queda en la carpeta, con su nombre y el resumen de su contenido.
    const QStringList archivos = paquete::archivos(s.destino);
    QCOMPARE(archivos.size(), 1);
    const QString nombre = archivos.first();
    QCOMPARE(g.paquete, s.destino + "/" + nombre);
    QCOMPARE(nombre,
             QStringLiteral("Calix-20080314#00-(CUIT20123456789)_%1.zip").arg(md5(g.paquete)));
    QVERIFY(QRegularExpression("_[0-9a-f]{32}\\.zip$").match(nombre).hasMatch());
    QCOMPARE(s.e.sesion().nombreBaseSalida, QStringLiteral("Calix-20080314#00"));

    QCOMPARE(paquete::listar(g.paquete), (QStringList{"Control.XML", "DJCALIX.zip"}));
    comprobarPaquete(g.paquete, 30);

    // Las parcelas y el lote con el mismo momento.
    QCOMPARE(s.enviadas(), 30);
    QCOMPARE(
        paquete::contar(s.e, "SELECT count(*) FROM Parcelas WHERE par_FecEnvio='" + kMomento + "'"),
        30);
    QCOMPARE(paquete::contar(s.e, "SELECT count(*) FROM Varesta WHERE genero=1 AND par_fecha='" +
                                      kMomento + "'"),
             1);

    QCOMPARE(s.e.cajas.mostradas.size(), 1);
    const CajaPrueba::Caja& cierre = s.e.cajas.mostradas.first();
    QCOMPARE(cierre.titulo, QStringLiteral("Archivo Generado"));
    QCOMPARE(cierre.icono, CajaSistema::Icono::Informacion);
    QCOMPARE(cierre.texto, "Se ha Generado el Documento XML en la Carpeta: " + s.destino +
                               "\r\rNombre del Archivo a Transmitir: " + nombre);
    QVERIFY(s.e.mensajes.mostrados.isEmpty());
}

void tst_generacion::segundaGeneracion() {
    Escena s(10);
    // Cinco pendientes de una planilla aparte que se cargan después de la primera generación.
    for (int i = 0; i < 5; ++i) {
        paquete::parcela(s.e, 1, {{"par_Planilla", 9}, {"par_Pda", 100 + i}, {"par_Cargado", 0}});
    }
    const salida::Generado primera = s.generar();
    QVERIFY2(primera.hecho, qPrintable(s.e.cajas.textos().join('\n')));
    QCOMPARE(primera.parcelas, 10);

    s.e.sesion().conexionLocal.Ejecutar(
        QStringLiteral("UPDATE Parcelas SET par_Cargado=1 WHERE par_Planilla=9"));
    s.e.reloj.avanzar(90);
    const salida::Generado segunda = s.generar();
    QVERIFY(segunda.hecho);
    QCOMPARE(segunda.parcelas, 5);
    QVERIFY(QFileInfo(segunda.paquete).fileName().startsWith("Calix-20080314#01-(CUIT"));
    QCOMPARE(paquete::archivos(s.destino).size(), 2);

    QStringList planillas;
    for (const QString& r : paquete::textos(paquete::leer(segunda.paquete).datos, "DATOS")) {
        planillas << r.left(6);
    }
    QCOMPARE(planillas, QStringList(5, "000009"));
    QCOMPARE(
        paquete::contar(s.e, "SELECT count(*) FROM Parcelas WHERE par_FecEnvio='" + kMomento + "'"),
        10);
    QCOMPARE(paquete::contar(
                 s.e, "SELECT count(*) FROM Parcelas WHERE par_FecEnvio='2008-03-14 10:24:03'"),
             5);
    QCOMPARE(
        paquete::contar(
            s.e, "SELECT count(*) FROM Varesta WHERE genero=1 AND par_fecha='2008-03-14 10:24:03'"),
        1);

    // El árbol del lote muestra una rama "Informado" por generación.
    QStringList ramas;
    for (const GeneracionInformada& g : GeneracionesInformadas(s.e.sesion())) {
        ramas << g.texto;
    }
    QCOMPARE(ramas,
             (QStringList{"Informado 14/03/2008 10:22:33", "Informado 14/03/2008 10:24:03"}));
}

void tst_generacion::noUbicadaSeEnvia() {
    Escena s(0);
    paquete::parcela(s.e, 1, {{"par_Pda", 1}, {"par_Cargado", 0}, {"par_NoUbicada", 1}});
    paquete::parcela(s.e, 1, {{"par_Pda", 2}, {"par_Cargado", 0}});
    // Una cargada en otra planilla: sin ninguna cargada la lista de lotes no deja generar.
    paquete::parcela(s.e, 1, {{"par_Planilla", 2}, {"par_Pda", 3}});
    const salida::Generado g = s.generar();
    QVERIFY(g.hecho);
    QCOMPARE(g.parcelas, 2);
    const QStringList r = paquete::textos(paquete::leer(g.paquete).datos, "DATOS");
    QCOMPARE(r.size(), 2);
    QCOMPARE(r.first().mid(9, 6), QStringLiteral("000001"));
    QCOMPARE(r.first().mid(101, 1), QStringLiteral("1"));
    QCOMPARE(
        paquete::contar(s.e, "SELECT count(*) FROM Parcelas WHERE par_Enviado=1 AND par_Pda=1"), 1);
    QCOMPARE(paquete::contar(
                 s.e, "SELECT count(*) FROM Parcelas WHERE par_FecEnvio IS NULL AND par_Pda=2"),
             1);
}

void tst_generacion::zipTemporalViejo() {
    Escena s;
    // Un "_tmp_Calix.zip" suelto en la carpeta (de otro puesto, o de una versión anterior): con
    // "-u" sus entradas se enviarían con las nuevas. La corrida no lo usa ni lo toca.
    QVERIFY(escribir(s.destino + "/viejo.txt", "viejo"));
    QProcess zip;
    zip.setWorkingDirectory(s.destino);
    zip.start("zip", {"-q", "_tmp_Calix.zip", "viejo.txt"});
    QVERIFY(zip.waitForFinished() && zip.exitCode() == 0);
    QVERIFY(QFile::remove(s.destino + "/viejo.txt"));

    const QString viejo = md5(s.destino + "/_tmp_Calix.zip");
    const salida::Generado g = s.generar();
    QVERIFY(g.hecho);
    comprobarPaquete(g.paquete, 30);
    QCOMPARE(paquete::archivos(s.destino),
             (QStringList{QFileInfo(g.paquete).fileName(), "_tmp_Calix.zip"}));
    QCOMPARE(md5(s.destino + "/_tmp_Calix.zip"), viejo);
}

void tst_generacion::sinDatosConLaBaseTomada_data() {
    QTest::addColumn<bool>("incompleta");
    QTest::addColumn<QString>("aviso");
    QTest::newRow("todo enviado") << false << "No Existen Datos A Informar";
    QTest::newRow("planilla a medias")
        << true << "Debe Completar la Información de Varesta de la Planilla 4";
}

void tst_generacion::sinDatosConLaBaseTomada() {
    QFETCH(bool, incompleta);
    QFETCH(QString, aviso);
    Escena s(10);
    // La lista de lotes ya controló y otro programa generó el mismo lote entre tanto (o dejó una
    // planilla a medias): la generación vuelve a controlar con la base tomada.
    QVERIFY(s.generar().hecho);
    const QStringList antes = paquete::archivos(s.destino);
    if (incompleta) {
        paquete::parcela(s.e, 1, {{"par_Planilla", 4}, {"par_Pda", 1}});
        paquete::parcela(s.e, 1, {{"par_Planilla", 4}, {"par_Pda", 2}, {"par_Cargado", 0}});
    }
    s.e.cajas.mostradas.clear();
    s.e.reloj.avanzar(1);
    const salida::Generado g = s.generar();
    QVERIFY(!g.hecho);
    QCOMPARE(s.e.cajas.textos(), QStringList{aviso});
    QCOMPARE(s.e.cajas.mostradas.first().titulo, QStringLiteral("Atención !!!"));
    QCOMPARE(paquete::archivos(s.destino), antes);
    QCOMPARE(
        paquete::contar(s.e, "SELECT count(*) FROM Varesta WHERE par_fecha='" + kMomento + "'"), 1);
    QCOMPARE(paquete::contar(s.e, "SELECT count(*) FROM GeneracionEnCurso"), 0);
}

void tst_generacion::restosDeUnaCorridaCortada() {
    Escena s;
    const QString& d = s.destino;
    // Lo que deja un corte: el documento a medio escribir, el ya renombrado y un temporal de zip
    // en la carpeta de paso, todo registrado. El archivo ajeno no está registrado.
    QVERIFY(escribir(d + "/Calix-20080314#00x.xml", "<?xml"));
    QVERIFY(escribir(d + "/DJCalix.xml", "<?xml version"));
    QVERIFY(QDir(d).mkdir("_tmp_Calix-k3"));
    QVERIFY(escribir(d + "/_tmp_Calix-k3/zi4Fx1", "PK"));
    QVERIFY(escribir(d + "/ajeno.txt", "ajeno"));
    for (const char* nombre : {"Calix-20080314#00x.xml", "DJCalix.xml", "_tmp_Calix-k3",
                               "_tmp_Calix.zip", "DJCALIX.zip"}) {
        registrar(s.e, d, nombre);
    }
    // Otra carpeta de la misma corrida, hoy fuera de alcance, no molesta y su registro espera.
    const QString lejos = s.raiz.filePath("no-existe");
    registrar(s.e, lejos, "DJCalix.xml");

    const salida::Generado g = s.generar();
    QVERIFY2(g.hecho, qPrintable(s.e.cajas.textos().join('\n')));
    // La secuencia no la corre el documento a medias.
    QVERIFY(QFileInfo(g.paquete).fileName().startsWith("Calix-20080314#00-(CUIT"));
    comprobarPaquete(g.paquete, 30);
    QCOMPARE(paquete::archivos(d), (QStringList{QFileInfo(g.paquete).fileName(), "ajeno.txt"}));
    QCOMPARE(paquete::contar(
                 s.e, "SELECT count(*) FROM GeneracionEnCurso WHERE carpeta<>'" + lejos + "'"),
             0);
    QCOMPARE(paquete::contar(
                 s.e, "SELECT count(*) FROM GeneracionEnCurso WHERE carpeta='" + lejos + "'"),
             1);
}

void tst_generacion::paqueteConfirmadoSinNombre() {
    Escena s;
    const salida::Generado g = s.generar();
    QVERIFY(g.hecho);
    // El corte llegó entre la confirmación de las marcas y el nombre final, en este puesto.
    const QString nombre = QFileInfo(g.paquete).fileName();
    const QString equipo = s.e.sesion().equipo;
    cortarAntesDelNombre(s.e, g, "1 0 otro-arranque k9 " + equipo, 1);

    // Con la carpeta fuera de alcance (un disco quitado) el registro espera: borrarlo dejaría
    // el paquete sin nombre, y la próxima generación en esa carpeta lo tomaría por un resto.
    const QString lejos = s.raiz.filePath(QStringLiteral("quitada"));
    QVERIFY(QDir().rename(s.destino, lejos));
    CBaseDatos& base = s.e.sesion().conexionLocal;
    QCOMPARE(salida::RecuperarGeneraciones(base, equipo).completados, QStringList());
    QCOMPARE(paquete::contar(s.e, "SELECT count(*) FROM GeneracionEnCurso"), 2);
    QVERIFY(QDir().rename(lejos, s.destino));

    // Otro puesto no lo toca: sólo dice que espera.
    salida::Restos r = salida::RecuperarGeneraciones(base, "otro-puesto");
    QCOMPARE(r.completados, QStringList());
    QCOMPARE(r.ajenos, QStringList{"El paquete del lote 1 generado en la carpeta '" + s.destino +
                                   "' espera su nombre final en el puesto " + equipo + "."});
    QCOMPARE(paquete::archivos(s.destino), QStringList{"_tmp_Calix-k9"});
    QCOMPARE(paquete::contar(s.e, "SELECT count(*) FROM GeneracionEnCurso"), 2);

    r = salida::RecuperarGeneraciones(base, equipo);
    QCOMPARE(r.completados, QStringList{g.paquete});
    QCOMPARE(paquete::archivos(s.destino), QStringList{nombre});
    comprobarPaquete(g.paquete, 30);
    QCOMPARE(paquete::contar(s.e, "SELECT count(*) FROM GeneracionEnCurso"), 0);
}

void tst_generacion::registroDeOtroProceso_data() {
    QTest::addColumn<bool>("vivo");
    // Un proceso que terminó y su padre todavía no recogió sigue en /proc con su arranque.
    QTest::newRow("proceso terminado sin recoger") << false;
    QTest::newRow("proceso vivo de este puesto") << true;
}

void tst_generacion::registroDeOtroProceso() {
    QFETCH(bool, vivo);
    Escena s;
    const pid_t pid = ::fork();
    QVERIFY(pid >= 0);
    if (pid == 0) {
        if (vivo) {
            ::pause();
        }
        ::_exit(0);
    }
    const auto terminar = qScopeGuard([pid] {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    });
    if (!vivo) {
        // Terminado: queda zombi hasta el waitpid del final.
        siginfo_t info{};
        QCOMPARE(::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT), 0);
    }
    // Su corrida registró su carpeta de paso en la de destino.
    QVERIFY(QDir(s.destino).mkdir("_tmp_Calix-otro"));
    QVERIFY(escribir(s.destino + "/_tmp_Calix-otro/DJCalix.xml", "<?xml"));
    registrar(s.e, s.destino, "_tmp_Calix-otro", false,
              identidad(pid, "otro", s.e.sesion().equipo));

    // La generación anda en la misma carpeta; lo del proceso vivo queda como estaba, lo del
    // terminado se borra con su registro.
    const salida::Generado g = s.generar();
    QVERIFY2(g.hecho, qPrintable(s.e.cajas.textos().join('\n')));
    comprobarPaquete(g.paquete, 30);
    QStringList quedan{QFileInfo(g.paquete).fileName()};
    if (vivo) {
        quedan << "_tmp_Calix-otro";
    }
    QCOMPARE(paquete::archivos(s.destino), quedan);
    QCOMPARE(paquete::contar(s.e, "SELECT count(*) FROM GeneracionEnCurso"), vivo ? 1 : 0);
}

void tst_generacion::dosPuestos() {
    // Dos puestos sobre la misma base escriben en la misma carpeta (compartida). En A se corta
    // una generación después de confirmar sus marcas y antes del nombre final.
    Escena s(30);
    Sesion& a = s.e.sesion();
    a.equipo = "puestoA";
    for (qint32 lote : {2, 3}) {
        s.e.agregarLote(lote);
        for (int i = 0; i < 10; ++i) {
            paquete::parcela(s.e, lote, {{"par_Planilla", 1}, {"par_Pda", 100 * lote + i}});
        }
    }
    const salida::Generado primera = s.generar();
    QVERIFY2(primera.hecho, qPrintable(s.e.cajas.textos().join('\n')));
    cortarAntesDelNombre(s.e, primera, "1 0 otro-arranque a1 puestoA", 1);

    Sesion b(s.e.carpeta());
    b.mensajes = &s.e.mensajes;
    b.cajas = &s.e.cajas;
    b.dialogos = &s.e.dialogos;
    b.reloj = &s.e.reloj;
    QVERIFY_THROWS_NO_EXCEPTION(AbrirBases(b, false));
    const auto cerrar = qScopeGuard([&b] {
        b.conexionLocal.Cerrar();
        b.conexionSistema.Cerrar();
    });
    b.equipo = "puestoB";
    b.cuitActual = a.cuitActual;
    b.razonSocial = a.razonSocial;
    b.numeroActual = 2;
    b.condicionActual = ArmarCondicion(b);

    // B genera otro lote en la misma carpeta: no toca ni el registro ni los archivos de A.
    s.e.reloj.avanzar(60);
    const salida::Generado deB = generarYMostrar(b, s.destino);
    QVERIFY2(deB.hecho, qPrintable(s.e.cajas.textos().join('\n')));
    QCOMPARE(paquete::contar(s.e,
                             "SELECT count(*) FROM GeneracionEnCurso WHERE proceso LIKE "
                             "'% puestoA'"),
             2);
    QVERIFY(QFile::exists(s.destino + "/_tmp_Calix-a1/_tmp_Calix.zip"));
    QVERIFY(!QFile::exists(primera.paquete));

    // La generación siguiente de A completa el paquete cortado y hace el suyo.
    s.e.reloj.avanzar(60);
    a.numeroActual = 3;
    a.condicionActual = ArmarCondicion(a);
    const salida::Generado deA = s.generar();
    QVERIFY2(deA.hecho, qPrintable(s.e.cajas.textos().join('\n')));

    // Un paquete por corrida, nombres que no se pisan y cada parcela marcada en uno solo.
    const paquete::Destino quedo = paquete::leerDestino(s.destino);
    QVERIFY2(quedo.error.isEmpty(), qPrintable(quedo.error));
    QCOMPARE(quedo.otros, QStringList());
    QCOMPARE(quedo.paquetes, 3);
    const QStringList& claves = quedo.claves;
    QCOMPARE(QSet<QString>(claves.cbegin(), claves.cend()).size(), claves.size());
    QCOMPARE(claves.size(), 50);
    QCOMPARE(s.enviadas(), 50);
    QCOMPARE(paquete::contar(s.e, "SELECT count(*) FROM GeneracionEnCurso"), 0);
}

void tst_generacion::nombresAjenos_data() {
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<bool>("carpeta");
    // Sin registro no son de la aplicación: la corrida escribe en su carpeta de paso y no los
    // toca ni los envía.
    QTest::newRow("DJCalix.xml ajeno") << "djcalix.XML" << false;
    QTest::newRow("Control.XML ajeno") << "CONTROL.xml" << false;
    QTest::newRow("DJCALIX.zip ajeno") << "DJCalix.ZIP" << false;
    QTest::newRow("carpeta llamada _tmp_Calix.zip") << "_tmp_Calix.zip" << true;
    QTest::newRow("carpeta llamada DJCALIX.zip") << "DJCALIX.zip" << true;
}

void tst_generacion::nombresAjenos() {
    QFETCH(QString, nombre);
    QFETCH(bool, carpeta);
    Escena s;
    const QString ruta = s.destino + "/" + nombre;
    QVERIFY(carpeta ? QDir().mkdir(ruta) : escribir(ruta, "de una corrida anterior"));
    const salida::Generado g = s.generar();
    QVERIFY2(g.hecho, qPrintable(s.e.cajas.textos().join('\n')));
    comprobarPaquete(g.paquete, 30);
    QStringList quedan{QFileInfo(g.paquete).fileName(), nombre};
    quedan.sort();
    QCOMPARE(paquete::archivos(s.destino), quedan);
    if (!carpeta) {
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("de una corrida anterior"));
    }
}

void tst_generacion::permisosDelPaquete_data() {
    QTest::addColumn<int>("mascara");
    QTest::newRow("022") << 022;
    QTest::newRow("002") << 002;
}

void tst_generacion::permisosDelPaquete() {
    QFETCH(int, mascara);
    Escena s;
    const mode_t antes = ::umask(static_cast<mode_t>(mascara));
    const auto volver = qScopeGuard([antes] { ::umask(antes); });
    const salida::Generado g = s.generar();
    QVERIFY(g.hecho);
    struct stat datos {};
    QCOMPARE(::stat(QFile::encodeName(g.paquete).constData(), &datos), 0);
    QCOMPARE(static_cast<int>(datos.st_mode & 07777), 0666 & ~mascara);
}

void tst_generacion::etapas() {
    Escena s(40000);
    AvancePrueba avance;
    salida::OpcionesGeneracion opciones;
    opciones.avance = &avance;
    const salida::Generado g = generarYMostrar(s.e.sesion(), s.destino, opciones);
    QVERIFY(g.hecho);
    using E = salida::EtapaGeneracion;
    QCOMPARE(avance.etapas,
             (QList<E>{E::Escribiendo, E::Marcando, E::Empaquetando, E::Controlando}));
    QCOMPARE(avance.escritos, 40000);
    QCOMPARE(avance.total, 40000);
    QVERIFY(avance.eventos > 0);
}

void tst_generacion::cancelarOVencer_data() {
    QTest::addColumn<bool>("cancelar");
    QTest::addColumn<int>("limiteMs");
    QTest::addColumn<QString>("aviso");
    QTest::newRow("ESC mientras zip trabaja")
        << true << 60000 << QString::fromUtf8(salida::kCancelada);
    // El límite que se aplicó, sin redondear hacia arriba.
    QTest::newRow("zip que no termina")
        << false << 300 << "no terminó en 0,3 s al agregar 'DJCalix.xml': se lo detuvo.";
    QTest::newRow("zip que no termina, segundos justos")
        << false << 1000 << "no terminó en 1 s al agregar 'DJCalix.xml': se lo detuvo.";
    QTest::newRow("zip que no termina, con milésimas")
        << false << 1250 << "no terminó en 1,25 s al agregar 'DJCalix.xml': se lo detuvo.";
}

void tst_generacion::cancelarOVencer() {
    QFETCH(bool, cancelar);
    QFETCH(int, limiteMs);
    QFETCH(QString, aviso);
    Escena s;
    // Un zip que no termina nunca (el de una máquina trabada).
    QVERIFY(escribir(s.e.carpeta() + "/zip", "#!/bin/sh\nexec sleep 60\n", true));
    AvancePrueba avance;
    avance.cancelarEn = cancelar ? 3 : -1;
    salida::OpcionesGeneracion opciones;
    opciones.avance = &avance;
    opciones.zipBaseMs = limiteMs;
    opciones.zipMsPor10MB = 0;
    QElapsedTimer reloj;
    reloj.start();
    const salida::Generado g = generarYMostrar(s.e.sesion(), s.destino, opciones);
    QVERIFY(reloj.elapsed() < 30000);
    QVERIFY(!g.hecho);
    QCOMPARE(s.e.cajas.mostradas.size(), 1);
    QVERIFY2(s.e.cajas.mostradas.first().texto.contains(aviso),
             qPrintable(s.e.cajas.mostradas.first().texto));
    if (!cancelar) {
        QVERIFY(s.e.cajas.mostradas.first().texto.contains("El programa zip '" + s.e.carpeta() +
                                                           "/zip'"));
    }
    // Nada marcado, la carpeta vacía (tampoco la carpeta de paso de zip) y el registro limpio.
    QCOMPARE(s.enviadas(), 0);
    QCOMPARE(paquete::contar(s.e, "SELECT count(*) FROM Varesta WHERE par_fecha IS NULL"), 1);
    QCOMPARE(paquete::archivos(s.destino), QStringList());
    QCOMPARE(paquete::contar(s.e, "SELECT count(*) FROM GeneracionEnCurso"), 0);
    // Y la base no quedó tomada: la generación siguiente anda.
    QVERIFY(QFile::remove(s.e.carpeta() + "/zip"));
    s.e.cajas.mostradas.clear();
    QVERIFY(s.generar().hecho);
}

void tst_generacion::fallas_data() {
    // {d} es la carpeta de destino. El mensaje empieza con "empieza" y contiene "contiene".
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("empieza");
    QTest::addColumn<QString>("contiene");
    const QString zip = QStringLiteral("\rError con el Archivo Zip.");
    QTest::newRow("sin zip en la aplicación ni en PATH")
        << "sinZip"
        << "No se encontró el programa zip en la carpeta de la aplicación ni en PATH." + zip << "";
    QTest::newRow("zip que falla")
        << "zipFalla"
        << "El programa zip terminó con el código 3 al agregar 'DJCalix.xml': sin lugar" + zip
        << "";
    QTest::newRow("zip que no deja el archivo") << "zipMudo"
                                                << "No se encontró el archivo '{d}/_tmp_Calix-"
                                                << "/_tmp_Calix.zip'." + zip;
    QTest::newRow("zip que empaqueta otra cosa")
        << "zipCorta"
        << "El paquete '{d}/_tmp_Calix-"
        << "/_tmp_Calix.zip' no pasó el control: el documento de datos empaquetado mide 300 "
           "bytes";
    QTest::newRow("carpeta de destino inexistente") << "sinCarpeta"
                                                    << "No existe la carpeta de destino '{d}'."
                                                    << "";
    QTest::newRow("lote borrado por otro programa") << "sinLote"
                                                    << "No Hay Registros Activos"
                                                    << "";
    QTest::newRow("base tomada por otro programa") << "enUso"
                                                   << ""
                                                   << "ya está en uso";
    QTest::newRow("falla al marcar, con el paquete ya hecho") << "marcas"
                                                              << ""
                                                              << "falla de prueba";
    QTest::newRow("carácter de control en la calle")
        << "calleConControl"
        << "La parcela de la planilla 1, partida 5 tiene en par_Calle un carácter que no se "
           "puede transmitir"
        << "";
    QTest::newRow("carpeta de sólo lectura") << "soloLectura"
                                             << "No se pudo crear la carpeta '{d}/_tmp_Calix-"
                                             << "";
}

void tst_generacion::fallas() {
    SOLO_ARCHIVO("fallas provocadas con disparadores del archivo");
    QFETCH(QString, caso);
    QFETCH(QString, empieza);
    QFETCH(QString, contiene);
    Escena s;
    Sesion& sesion = s.e.sesion();
    const QString app = s.e.carpeta();
    const QString& d = s.destino;
    CBaseDatos otro;

    if (caso == "sinZip") {
        qputenv("PATH", QFile::encodeName(s.raiz.path()));
    } else if (caso == "zipFalla") {
        QVERIFY(escribir(app + "/zip", "#!/bin/sh\necho sin lugar >&2\nexit 3\n", true));
    } else if (caso == "zipMudo") {
        QVERIFY(escribir(app + "/zip", "#!/bin/sh\nexit 0\n", true));
    } else if (caso == "zipCorta") {
        QVERIFY(escribir(
            app + "/zip",
            "#!/bin/sh\neval f=\\${$#}\n[ \"$f\" = DJCalix.xml ] && head -c 300 DJCalix.xml > c && "
            "mv c DJCalix.xml\nexec zip \"$@\"\n",
            true));
    } else if (caso == "sinCarpeta") {
        QVERIFY(QDir(d).removeRecursively());
    } else if (caso == "sinLote") {
        sesion.conexionLocal.Ejecutar(QStringLiteral("DELETE FROM Varesta"));
    } else if (caso == "enUso") {
        QCOMPARE(otro.Abrir(sesion.RutaLocal(), QString(), false, false), 0);
        otro.IniciarTransaccion();
    } else if (caso == "marcas") {
        sesion.conexionLocal.Ejecutar(QStringLiteral(
            "CREATE TEMP TRIGGER falla BEFORE UPDATE ON Varesta BEGIN SELECT RAISE(ABORT, "
            "'falla de prueba'); END"));
    } else if (caso == "calleConControl") {
        sesion.conexionLocal.Ejecutar(
            QStringLiteral("UPDATE Parcelas SET par_Calle='San' || char(1) || 'Martín' WHERE "
                           "par_Pda=5"));
    } else if (caso == "soloLectura") {
        if (geteuid() == 0) {
            QSKIP(
                "como root se escribe igual en una carpeta de sólo lectura (la prueba de la "
                "línea de órdenes la monta de sólo lectura)");
        }
        QVERIFY(QFile::setPermissions(d, QFile::ReadOwner | QFile::ExeOwner));
    }
    const QStringList antes = paquete::archivos(d);

    const salida::Generado g = s.generar();
    QVERIFY(!g.hecho);
    QCOMPARE(s.e.cajas.mostradas.size(), 1);
    const CajaPrueba::Caja caja = s.e.cajas.mostradas.takeFirst();
    QVERIFY2(caja.texto.startsWith(empieza.replace("{d}", d)), qPrintable(caja.texto));
    QVERIFY2(caja.texto.contains(contiene), qPrintable(caja.texto));
    if (caso == "sinLote") {
        QCOMPARE(caja.titulo, QStringLiteral("ERROR !!!"));
        QCOMPARE(caja.icono, CajaSistema::Icono::Exclamacion);
    } else {
        QCOMPARE(caja.titulo, QStringLiteral("Calix"));
    }
    // Nada marcado, el lote como estaba y la carpeta como estaba: ni archivos de paso ni un
    // paquete con nombre final.
    QCOMPARE(s.enviadas(), 0);
    QCOMPARE(
        paquete::contar(s.e, "SELECT count(*) FROM Varesta WHERE genero=0 AND par_fecha IS NULL"),
        caso == "sinLote" ? 0 : 1);
    QCOMPARE(paquete::archivos(d), antes);

    // Quitado el estorbo, el mismo lote se genera entero.
    qputenv("PATH", path_);
    QFile::remove(app + "/zip");
    QFile::setPermissions(d, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir().mkpath(d);
    if (caso == "sinLote") {
        s.e.agregarLote(1);
    }
    if (otro.EstaAbierta()) {
        otro.DeshacerTransaccion();
        otro.Cerrar();
    }
    sesion.conexionLocal.Ejecutar(QStringLiteral("DROP TRIGGER IF EXISTS temp.falla"));
    sesion.conexionLocal.Ejecutar(QStringLiteral("UPDATE Parcelas SET par_Calle='Calle'"));
    const salida::Generado otra = s.generar();
    QVERIFY2(otra.hecho, qPrintable(s.e.cajas.textos().join('\n')));
    QCOMPARE(otra.parcelas, 30);
    comprobarPaquete(otra.paquete, 30);
    QCOMPARE(paquete::archivos(d), QStringList{QFileInfo(otra.paquete).fileName()});
    QCOMPARE(s.enviadas(), 30);
    QCOMPARE(paquete::contar(s.e, "SELECT count(*) FROM GeneracionEnCurso"), 0);
}

void tst_generacion::ejecutarYEsperar() {
    QTemporaryDir dir;
    // Argumentos aparte, sin intérprete: los blancos y el punto y coma llegan tal cual.
    salida::Ejecucion e = salida::EjecutarYEsperar(
        "sh", {"-c", "printf '%s|' \"$0\" \"$1\"; exit 4", "a b", "c;d"}, dir.path());
    QVERIFY(e.arranco);
    QCOMPARE(e.codigo, 4);
    QCOMPARE(e.salida, QStringLiteral("a b|c;d|"));

    e = salida::EjecutarYEsperar(dir.filePath("no-existe"), {}, dir.path());
    QVERIFY(!e.arranco);
    QVERIFY(!e.error.isEmpty());

    // Lo que corre a la par falla: igual se espera a que el programa termine antes de seguir.
    bool corrio = false;
    try {
        salida::EjecutarYEsperar("sh", {"-c", "sleep 0.3; echo > listo"}, dir.path(), [&] {
            corrio = true;
            throw salida::FallaSalida("falla a la par");
        });
        QFAIL("la falla de lo que corre a la par no llegó");
    } catch (const salida::FallaSalida& f) {
        QCOMPARE(f.texto(), QStringLiteral("falla a la par"));
    }
    QVERIFY(corrio);
    QVERIFY(QFile::exists(dir.filePath("listo")));
}

QTEST_GUILESS_MAIN(tst_generacion)
#include "tst_generacion.moc"
