#include "backup/Respaldos.h"

#include "backup/CopiaNativa.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QSettings>
#include <QStorageInfo>

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <system_error>

#include "data/GeneraBase.h"
#include "data/Sesion.h"
#include "data/general.h"
#include "services/ErroresMotor.h"

namespace respaldo {

namespace {

struct DatosMotivo {
    Motivo motivo;
    const char* palabra;
    const char* texto;
    bool operacion;
};

// Arranque y cierre son las copias diarias; las demás cuentan entre las de operaciones.
constexpr DatosMotivo kMotivos[] = {
    {Motivo::Importacion, "importacion", "Antes de importar", true},
    {Motivo::Generacion, "generacion", "Antes de generar", true},
    {Motivo::Borrado, "borrado", "Antes de eliminar un lote", true},
    {Motivo::Arranque, "arranque", "Primer arranque del día", false},
    {Motivo::Cierre, "cierre", "Al cerrar", false},
    {Motivo::Pedido, "pedido", "Pedida por el usuario", true},
    {Motivo::Restauracion, "restauracion", "Antes de restaurar", true},
};

const DatosMotivo& datos(Motivo motivo) {
    for (const DatosMotivo& d : kMotivos) {
        if (d.motivo == motivo) {
            return d;
        }
    }
    return kMotivos[0];
}

// Calix_AAAA-MM-DD_HH-MM-SS[-N]_motivo.mdb: sólo nombres armados aquí.
const QRegularExpression& formaNombre() {
    static const QRegularExpression forma(QStringLiteral(
        "^Calix_(\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}-\\d{2})(?:-(\\d+))?_([a-z]+)\\.mdb$"));
    return forma;
}

QString ficha(const QString& ruta) {
    return ruta + QStringLiteral(".ini");
}

QString megas(qint64 bytes) {
    return QString::number((bytes + (1 << 20) - 1) >> 20);
}

// Día juliano del lunes de la semana de la fecha.
qint64 lunes(const QDate& fecha) {
    return fecha.toJulianDay() - (fecha.dayOfWeek() - 1);
}

bool procesoVivo(qint64 pid) {
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH);
}

// Los totales de la ficha y de la marca. Una ficha anterior no trae cargadas ni enviadas: -1.
QString textoTotales(const Revision& v, qint64 contador) {
    return QStringLiteral("lotes=%1\nparcelas=%2\ncargadas=%3\nenviadas=%4\ncontador=%5\n")
        .arg(v.lotes)
        .arg(v.parcelas)
        .arg(v.cargadas)
        .arg(v.enviadas)
        .arg(contador);
}

void leerTotales(const QSettings& ficha, Revision& v) {
    auto valor = [&](const char* clave) {
        return ficha.value(QStringLiteral("respaldo/") + QLatin1String(clave), -1).toLongLong();
    };
    v.lotes = valor("lotes");
    v.parcelas = valor("parcelas");
    v.cargadas = valor("cargadas");
    v.enviadas = valor("enviadas");
}

// La marca de una copia de paso que pasó la revisión: con ella, si el proceso muere antes de
// darle nombre (la operación que siguió se cortó), la copia siguiente o el arranque se lo da.
void marcarRevisada(const Pendiente& p, const Revision& v) {
    QSaveFile marca(MarcaRevisada(p.temporal));
    if (marca.open(QIODevice::WriteOnly)) {
        marca.write(
            (QStringLiteral("[respaldo]\nmotivo=%1\nmomento=%2\n")
                 .arg(PalabraMotivo(p.motivo), p.momento.toString(QLatin1String(kFormatoMomento))) +
             textoTotales(v, p.contador))
                .toLatin1());
        marca.commit();
    }
}

// Lo que dice la marca; false si no está entera.
bool leerMarca(const QString& temporal, Pendiente& p, Revision& v) {
    const QSettings marca(MarcaRevisada(temporal), QSettings::IniFormat);
    const QString palabra = marca.value(QStringLiteral("respaldo/motivo")).toString();
    bool conocido = false;
    for (const DatosMotivo& d : kMotivos) {
        if (palabra == QLatin1String(d.palabra)) {
            p.motivo = d.motivo;
            conocido = true;
        }
    }
    p.momento = QDateTime::fromString(marca.value(QStringLiteral("respaldo/momento")).toString(),
                                      QLatin1String(kFormatoMomento));
    p.temporal = temporal;
    p.contador = marca.value(QStringLiteral("respaldo/contador"), -1).toLongLong();
    leerTotales(marca, v);
    return conocido && p.momento.isValid() && marca.status() == QSettings::NoError;
}

// Corre aparte de la operación: sólo toca la copia, con su propia conexión.
Revision RevisarCopia(const Pendiente& p) {
    const QString& temporal = p.temporal;
    Revision v;
    Nativa copia;
    int rc = copia.abrir(temporal, SQLITE_OPEN_READONLY);
    QString revision;
    if (rc == SQLITE_OK) {
        revision = copia.valor("PRAGMA quick_check", &rc).toString();
    }
    if (rc != SQLITE_OK || revision != QStringLiteral("ok")) {
        v.error = QStringLiteral("La copia de respaldo no pasó la revisión y se borró: %1")
                      .arg(rc != SQLITE_OK ? describir(rc, QString(), temporal) : revision);
        return v;
    }
    // Los totales de la ficha salen de la copia misma: son los de lo copiado.
    v.lotes = copia.valor("SELECT count(*) FROM Varesta").toLongLong();
    v.parcelas = copia.valor("SELECT count(*) FROM Parcelas").toLongLong();
    // Lo cargado y lo enviado distinguen una copia de otra del mismo lote.
    v.cargadas = copia.valor("SELECT count(*) FROM Parcelas WHERE par_Cargado<>0").toLongLong();
    v.enviadas = copia.valor("SELECT count(*) FROM Parcelas WHERE par_Enviado<>0").toLongLong();
    copia.cerrar();
    // La copia queda en el disco antes de tener nombre.
    const int fd = ::open(QFile::encodeName(temporal).constData(), O_RDONLY);
    if (fd < 0 || ::fsync(fd) != 0) {
        v.error = QStringLiteral("No hay espacio en el disco para la copia de respaldo en %1.")
                      .arg(QDir::toNativeSeparators(QFileInfo(temporal).absolutePath()));
    }
    if (fd >= 0) {
        ::close(fd);
    }
    if (v.error.isEmpty()) {
        marcarRevisada(p, v);
    }
    return v;
}

}  // namespace

QString PalabraMotivo(Motivo motivo) {
    return QString::fromLatin1(datos(motivo).palabra);
}

QString TextoMotivo(Motivo motivo) {
    return QString::fromUtf8(datos(motivo).texto);
}

qint64 ContadorCambios(const QString& ruta) {
    // Conexión propia del motor: él sabe no cerrar el descriptor mientras otra conexión del
    // proceso tenga un candado sobre el archivo.
    Nativa base;
    if (base.abrir(ruta, SQLITE_OPEN_READONLY) != SQLITE_OK ||
        base.ejecutar("BEGIN") != SQLITE_OK) {
        return -1;
    }
    int rc = SQLITE_OK;
    base.valor("SELECT count(*) FROM sqlite_master", &rc);
    const qint64 contador = rc == SQLITE_OK ? contadorCambios(base.db) : -1;
    base.ejecutar("COMMIT");
    return contador;
}

Respaldos::Respaldos(Sesion& sesion) : sesion_(sesion) {
    espacioLibre = [](const QString& carpeta) {
        const QStorageInfo disco(carpeta);
        return disco.isValid() ? disco.bytesAvailable() : qint64(-1);
    };
}

QString Respaldos::Carpeta() const {
    return sesion_.Ruta(QStringLiteral("respaldos"));
}

QList<Respaldo> Respaldos::Listar() const {
    QList<Respaldo> lista;
    const QDir carpeta(Carpeta());
    for (const QFileInfo& info :
         carpeta.entryInfoList({QStringLiteral("Calix_*.mdb")}, QDir::Files, QDir::Name)) {
        const auto m = formaNombre().match(info.fileName());
        if (!m.hasMatch()) {
            continue;
        }
        Respaldo r;
        bool conocido = false;
        for (const DatosMotivo& d : kMotivos) {
            if (m.captured(3) == QLatin1String(d.palabra)) {
                r.motivo = d.motivo;
                conocido = true;
            }
        }
        r.momento = QDateTime::fromString(m.captured(1), QLatin1String(kFormatoMomento));
        r.secuencia = m.captured(2).isEmpty() ? 1 : m.captured(2).toInt();
        if (!conocido || !r.momento.isValid()) {
            continue;
        }
        r.ruta = info.absoluteFilePath();
        r.nombre = info.fileName();
        r.bytes = info.size();
        if (QFileInfo::exists(ficha(r.ruta))) {
            const QSettings datosFicha(ficha(r.ruta), QSettings::IniFormat);
            Revision v;
            leerTotales(datosFicha, v);
            r.lotes = v.lotes;
            r.parcelas = v.parcelas;
            r.cargadas = v.cargadas;
            r.enviadas = v.enviadas;
            r.contador = datosFicha.value(QStringLiteral("respaldo/contador"), -1).toLongLong();
        }
        lista << r;
    }
    // Por momento; dentro del mismo segundo, el sufijo -N mayor es la posterior.
    std::stable_sort(lista.begin(), lista.end(), [](const Respaldo& a, const Respaldo& b) {
        if (a.momento != b.momento) {
            return a.momento > b.momento;
        }
        return a.secuencia > b.secuencia;
    });
    return lista;
}

void Respaldos::limpiarRestos() {
    // Restos de un proceso que ya no existe (un corte de luz, kill -9): llevan su número en el
    // nombre. Lo de un proceso vivo es suyo y no se toca.
    static const QRegularExpression resto(
        QStringLiteral("^\\.[a-z]+-(\\d+)-.*\\.tmp(-journal|\\.ini)?$"));
    const QDir carpeta(Carpeta());
    const auto deMuerto = [](const QRegularExpressionMatch& m) {
        return m.hasMatch() && !procesoVivo(m.captured(1).toLongLong());
    };
    // Una copia que pasó la revisión se nombra aunque su operación se haya cortado después.
    for (const QString& nombre : carpeta.entryList(QDir::Files | QDir::Hidden)) {
        const auto m = resto.match(nombre);
        const QString temporal = carpeta.filePath(nombre);
        if (!deMuerto(m) || !m.captured(2).isEmpty() ||
            !QFileInfo::exists(MarcaRevisada(temporal))) {
            continue;
        }
        Pendiente p;
        Revision v;
        if (leerMarca(temporal, p, v)) {
            terminarCopia(p, v);
        }
    }
    // Lo demás son copias cortadas o sin revisar, y marcas sueltas.
    for (const QString& nombre : carpeta.entryList(QDir::Files | QDir::Hidden)) {
        if (deMuerto(resto.match(nombre))) {
            QFile::remove(carpeta.filePath(nombre));
        }
    }
    // Fichas sin copia: la copia no llegó a su nombre final.
    for (const QString& nombre :
         carpeta.entryList({QStringLiteral("Calix_*.mdb.ini")}, QDir::Files)) {
        if (!QFileInfo::exists(carpeta.filePath(nombre.chopped(4)))) {
            QFile::remove(carpeta.filePath(nombre));
        }
    }
}

bool Respaldos::SeCopia() const {
    return sesion_.motorLocal->CopiaPorArchivo();
}

Resultado Respaldos::sinCopia() {
    Resultado r;
    r.error = QStringLiteral(
        "La base de datos está en un servidor PostgreSQL: sus copias de respaldo las hace quien "
        "administra el servidor (pg_dump), no Calix.");
    return r;
}

Resultado Respaldos::Tomar(Motivo motivo) {
    if (!SeCopia()) {
        return sinCopia();
    }
    Resultado r = copiar(motivo);
    if (r.hecho) {
        Rotar();
    }
    return r;
}

Resultado Respaldos::copiar(Motivo motivo) {
    Pendiente p;
    Resultado r = volcarCopia(motivo, p);
    if (!r.error.isEmpty()) {
        return r;
    }
    if (antesDeRevisar) {
        antesDeRevisar(p.temporal);
    }
    const Resultado final = terminarCopia(p, RevisarCopia(p));
    r.hecho = final.hecho;
    r.ruta = final.ruta;
    r.error = final.error;
    return r;
}

Resultado Respaldos::volcarCopia(Motivo motivo, Pendiente& p) {
    Resultado r;
    const QString carpeta = Carpeta();
    if (!QDir().mkpath(carpeta)) {
        r.error = QStringLiteral("No se pudo crear la carpeta de respaldos %1.")
                      .arg(QDir::toNativeSeparators(carpeta));
        return r;
    }
    limpiarRestos();

    // El origen: la conexión de la sesión si está abierta; si no, una propia de sólo lectura.
    Nativa propia;
    sqlite3* origen = nullptr;
    CBaseDatos& local = sesion_.conexionLocal;
    if (local.EstaAbierta() && local.ProfundidadTransaccion() == 0) {
        origen = local.Nativo();
    } else {
        if (propia.abrir(sesion_.RutaLocal(), SQLITE_OPEN_READONLY) != SQLITE_OK) {
            r.error = describir(propia.codigo(), propia.error(), sesion_.RutaLocal());
            return r;
        }
        origen = propia.db;
    }
    Nativa fuente;
    fuente.db = origen;
    bool leyendo = false;
    auto soltar = [&] {
        // Sólo se cierra la transacción propia: nunca una que haya abierto otro.
        if (leyendo) {
            sqlite3_exec(origen, "COMMIT", nullptr, nullptr, nullptr);
        }
        leyendo = false;
        fuente.db = nullptr;
    };
    // Una transacción de lectura fija lo que se copia: el contador y las páginas son del mismo
    // momento aunque otro programa escriba enseguida.
    int rc = sqlite3_get_autocommit(origen) ? fuente.ejecutar("BEGIN") : SQLITE_MISUSE;
    leyendo = rc == SQLITE_OK;
    if (rc == SQLITE_OK) {
        fuente.valor("SELECT count(*) FROM sqlite_master", &rc);
    }
    if (rc != SQLITE_OK) {
        const int primario = fuente.codigo() & 0xff;
        r.ocupada = primario == SQLITE_BUSY || primario == SQLITE_LOCKED;
        r.error = describir(fuente.codigo(), fuente.error(), sesion_.RutaLocal());
        soltar();
        return r;
    }
    const qint64 tamano = fuente.valor("PRAGMA page_count").toLongLong() *
                          fuente.valor("PRAGMA page_size").toLongLong();
    const qint64 libre = espacioLibre ? espacioLibre(carpeta) : qint64(-1);
    if (libre >= 0 && libre < tamano + 16384) {
        r.error = QStringLiteral(
                      "No hay espacio en el disco para la copia de respaldo: hacen "
                      "falta %1 MB y quedan %2 MB libres en %3.")
                      .arg(megas(tamano), megas(libre), QDir::toNativeSeparators(carpeta));
        soltar();
        return r;
    }
    if (libre >= 0 && libre < 2 * tamano) {
        r.aviso = QStringLiteral(
                      "Queda poco espacio en el disco de los respaldos (%1 MB libres en "
                      "%2): no alcanza para dos copias más. Libere espacio.")
                      .arg(megas(libre), QDir::toNativeSeparators(carpeta));
    }
    p.motivo = motivo;
    p.contador = contadorCambios(origen);
    p.momento = sesion_.Ahora();
    // Dos copias del mismo proceso en el mismo segundo no comparten el archivo de paso.
    static std::atomic<int> orden{0};
    p.temporal = QDir(carpeta).filePath(QStringLiteral(".copia-%1-%2-%3.tmp")
                                            .arg(::getpid())
                                            .arg(p.momento.toString(QLatin1String(kFormatoMomento)))
                                            .arg(++orden));
    borrarPaso(p.temporal);
    Nativa destino;
    rc = destino.abrir(p.temporal, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (rc == SQLITE_OK) {
        // Sin esperar al disco en cada paso: la copia recién se sincroniza entera antes de
        // tomar su nombre; hasta entonces un corte la deja como resto sin listar.
        destino.ejecutar("PRAGMA synchronous=OFF");
        rc = volcar(origen, destino.db);
    }
    soltar();
    if (rc != SQLITE_OK) {
        r.error = describir(rc, destino.db ? destino.error() : QString(), p.temporal);
        destino.cerrar();
        borrarPaso(p.temporal);
        return r;
    }
    return r;
}

Resultado Respaldos::terminarCopia(const Pendiente& p, const Revision& revision) {
    Resultado r;
    const QString carpeta = Carpeta();
    if (!revision.error.isEmpty()) {
        borrarPaso(p.temporal);
        r.error = revision.error;
        return r;
    }
    // El nombre final es lo último: antes, la ficha con los totales.
    const QString base =
        QStringLiteral("Calix_") + p.momento.toString(QLatin1String(kFormatoMomento));
    const QString palabra = PalabraMotivo(p.motivo);
    for (int n = 1; n < 1000; ++n) {
        // El momento y su sufijo no se repiten, sea cual sea el motivo de la otra copia.
        const QString momentoN = base + (n == 1 ? QString() : QStringLiteral("-%1").arg(n));
        if (!QDir(carpeta)
                 .entryList({momentoN + QStringLiteral("_*.mdb")}, QDir::Files)
                 .isEmpty()) {
            continue;
        }
        const QString final =
            QDir(carpeta).filePath(momentoN + QLatin1Char('_') + palabra + QStringLiteral(".mdb"));
        QSaveFile datosFicha(ficha(final));
        bool escrita = datosFicha.open(QIODevice::WriteOnly);
        if (escrita) {
            datosFicha.write(
                (QStringLiteral("[respaldo]\n") + textoTotales(revision, p.contador)).toLatin1());
            escrita = datosFicha.commit();
        }
        if (!escrita) {
            borrarPaso(p.temporal);
            r.error = QStringLiteral("No hay espacio en el disco para la copia de respaldo en %1.")
                          .arg(QDir::toNativeSeparators(carpeta));
            return r;
        }
        if (QFile::rename(p.temporal, final)) {
            sincronizarCarpeta(carpeta);
            QFile::remove(MarcaRevisada(p.temporal));
            r.hecho = true;
            r.ruta = final;
            return r;
        }
        QFile::remove(ficha(final));
        if (!QFileInfo::exists(p.temporal)) {
            // Otro proceso ya la nombró (los dos la encontraron como resto).
            r.error = QStringLiteral("No se pudo dar nombre a la copia de respaldo en %1.")
                          .arg(QDir::toNativeSeparators(carpeta));
            return r;
        }
    }
    borrarPaso(p.temporal);
    r.error = QStringLiteral("No se pudo dar nombre a la copia de respaldo en %1.")
                  .arg(QDir::toNativeSeparators(carpeta));
    return r;
}

QStringList Respaldos::Rotar(const QString& conservar) {
    const QList<Respaldo> lista = Listar();
    QSet<QString> guardar;
    const QFileInfo aConservar(conservar);
    for (const Respaldo& r : lista) {
        if (!conservar.isEmpty() && QFileInfo(r.ruta) == aConservar) {
            guardar << r.nombre;
        }
    }
    if (!lista.isEmpty()) {
        guardar << lista.first().nombre;
    }
    const QDate hoy = sesion_.Ahora().date();
    int operaciones = 0;
    QSet<qint64> dias;
    QSet<qint64> semanas;
    for (const Respaldo& r : lista) {
        if (datos(r.motivo).operacion && operaciones < kOperaciones) {
            guardar << r.nombre;
            ++operaciones;
        }
        const qint64 atras = r.momento.date().daysTo(hoy);
        if (atras < 0) {
            // Una copia "del futuro" (el reloj se atrasó) no se juzga: se guarda.
            guardar << r.nombre;
            continue;
        }
        // Días y semanas del calendario (de lunes a domingo), no contados desde hoy: la copia
        // que queda de una semana pasada sigue siendo la suya al otro día.
        if (atras < kDias && !dias.contains(atras)) {
            dias << atras;
            guardar << r.nombre;
        }
        const qint64 semana = lunes(r.momento.date());
        if ((lunes(hoy) - semana) / 7 < kSemanas && !semanas.contains(semana)) {
            semanas << semana;
            guardar << r.nombre;
        }
    }
    QStringList borradas;
    for (const Respaldo& r : lista) {
        if (!guardar.contains(r.nombre)) {
            QFile::remove(r.ruta);
            QFile::remove(ficha(r.ruta));
            borradas << r.nombre;
        }
    }
    return borradas;
}

Previa Respaldos::AntesDeOperar(Motivo motivo, const Decision& seguirSinCopia) {
    Previa previa;
    if (!sesion_.respaldarAntes || !SeCopia()) {
        return previa;
    }
    Pendiente p;
    const Resultado r = volcarCopia(motivo, p);
    if (r.error.isEmpty()) {
        if (!r.aviso.isEmpty()) {
            previa.avisos_ << Aviso::DeAdvertencia(r.aviso);
        }
        if (antesDeRevisar) {
            antesDeRevisar(p.temporal);
        }
        // La copia ya es del estado anterior: la revisión no hace esperar a la operación.
        previa.sesion_ = &sesion_;
        previa.pendiente_ = p;
        try {
            previa.revision_ = std::async(std::launch::async, RevisarCopia, p);
        } catch (const std::system_error&) {
            previa.revision_ = std::async(std::launch::deferred, RevisarCopia, p);
        }
        return previa;
    }
    // Con la base tomada por otro escritor la operación tampoco podrá escribir: ella misma
    // espera su plazo y dice que está en uso, sin cambiar nada.
    if (r.ocupada) {
        return previa;
    }
    previa.seguir_ = Decidir(seguirSinCopia,
                             {r.error + QStringLiteral("\r\n¿Desea seguir sin copia de respaldo?"),
                              QStringLiteral("Copia de respaldo"), false});
    return previa;
}

Previa::Previa(Previa&& otra) noexcept
    : sesion_(std::exchange(otra.sesion_, nullptr)),
      seguir_(otra.seguir_),
      avisos_(std::move(otra.avisos_)),
      pendiente_(std::move(otra.pendiente_)),
      revision_(std::move(otra.revision_)) {}

Previa::~Previa() {
    Cerrar();
}

Avisos Previa::Cerrar() {
    try {
        Terminar();
    } catch (...) {
        // Ni el destructor ni quien atiende otro error lanzan por la copia; lo que quedó a
        // medias lo barre la copia siguiente.
    }
    return TomarAvisos();
}

Resultado Previa::Terminar() {
    Resultado r;
    if (!sesion_ || !revision_.valid()) {
        return r;
    }
    Sesion& sesion = *std::exchange(sesion_, nullptr);
    Respaldos respaldos(sesion);
    r = respaldos.terminarCopia(pendiente_, revision_.get());
    if (r.hecho) {
        respaldos.Rotar();
    } else {
        avisos_ << Aviso::DeAdvertencia(
            r.error + QStringLiteral("\r\nLa operación se hizo sin copia de respaldo previa."));
    }
    return r;
}

Avisos Previa::TomarAvisos() {
    return std::exchange(avisos_, {});
}

Avisos Respaldos::AlArrancar() {
    // Una base recién creada no tiene nada que guardar; la del servidor la copia el servidor.
    if (sesion_.baseNueva || !SeCopia()) {
        return {};
    }
    // Una copia revisada que quedó sin nombre (la operación se cortó) se nombra ya.
    if (QFileInfo(Carpeta()).isDir()) {
        limpiarRestos();
    }
    const QDate hoy = sesion_.Ahora().date();
    for (const Respaldo& r : Listar()) {
        if (r.motivo == Motivo::Arranque && r.momento.date() == hoy) {
            return {};
        }
    }
    const Resultado r = Tomar(Motivo::Arranque);
    if (!r.hecho || !r.aviso.isEmpty()) {
        return {Aviso::DeAdvertencia(r.hecho ? r.aviso : r.error)};
    }
    return {};
}

bool Respaldos::HayCambiosSinCopia() const {
    const QList<Respaldo> lista = Listar();
    const qint64 contador = ContadorCambios(sesion_.RutaLocal());
    return lista.isEmpty() || contador < 0 || lista.first().contador != contador;
}

Avisos Respaldos::AlCerrar() {
    if (!SeCopia() || !HayCambiosSinCopia()) {
        return {};
    }
    const Resultado r = Tomar(Motivo::Cierre);
    if (!r.hecho) {
        return {Aviso::DeAdvertencia(r.error)};
    }
    return {};
}

}  // namespace respaldo
