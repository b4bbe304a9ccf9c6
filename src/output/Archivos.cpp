/*
 * Finds, renames, deletes and flushes output files, and keeps the record of what one run has
 * produced. Names are looked up ignoring case, and failures are thrown as FallaSalida with a text
 * meant for the user. Corrida applies these functions to its working folder, which is carpeta
 * itself or the subfolder pasoZip inside it. Its list hechos holds the names registered so far,
 * and Limpiar deletes from that list.
 */
#include "output/Archivos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "output/AvanceGeneracion.h"
#include "output/FallaSalida.h"

namespace salida {

const char* const kDocumentoDatos = "DJCalix.xml";
const char* const kDocumentoControl = "Control.XML";
const char* const kPaqueteInterior = "DJCALIX.zip";
const char* const kZipTemporal = "_tmp_Calix.zip";
const char* const kPrefijoPasoZip = "_tmp_Calix-";
const char* const kCancelada =
    "Generación cancelada por el usuario: no se marcó ninguna parcela como enviada.";
const char* const kYaExiste = "Ya existe un archivo generado hoy en está carpeta.";

// Returns the name as it is spelled on disk, or empty if there is none. An exact match wins;
// otherwise the folder is scanned ignoring case, so asking for "Control.XML" can return
// "control.xml". Folders don't count.
QString NombreEnCarpeta(const QString& carpeta, const QString& nombre) {
    QDir dir(carpeta);
    if (QFileInfo(dir.filePath(nombre)).isFile()) {
        return nombre;
    }
    const QStringList todos = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& n : todos) {
        if (n.compare(nombre, Qt::CaseInsensitive) == 0) {
            return n;
        }
    }
    return {};
}

// Same search, but a folder or other special entry counts too, because it occupies the name just
// as a file does.
QString EntradaEnCarpeta(const QString& carpeta, const QString& nombre) {
    QDir dir(carpeta);
    if (QFileInfo::exists(dir.filePath(nombre))) {
        return nombre;
    }
    const QStringList todos =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& n : todos) {
        if (n.compare(nombre, Qt::CaseInsensitive) == 0) {
            return n;
        }
    }
    return {};
}

// Never returns: both paths throw. Callers rely on this to stop before touching the disk.
void FallaNombreOcupado(const QString& carpeta, const QString& nombre) {
    const QString real = EntradaEnCarpeta(carpeta, nombre);
    // If the entry is no longer there, the message falls back to the requested name.
    const QString ruta = QDir(carpeta).filePath(real.isEmpty() ? nombre : real);
    if (QFileInfo(ruta).isDir()) {
        throw FallaSalida(QStringLiteral("Hay una carpeta llamada '%1' en la carpeta de destino: "
                                         "la generación necesita ese nombre para un archivo.")
                              .arg(ruta));
    }
    throw FallaSalida(QString::fromUtf8(kYaExiste) + QStringLiteral(" (") + ruta +
                      QLatin1Char(')'));
}

void Renombrar(const QString& carpeta, const QString& de, const QString& a) {
    // A target differing only in case counts as taken. This includes the source itself, so "a.xml"
    // can't be renamed to "A.XML".
    if (!EntradaEnCarpeta(carpeta, a).isEmpty()) {
        FallaNombreOcupado(carpeta, a);
    }
    QDir dir(carpeta);
    QFile archivo(dir.filePath(de));
    errno = 0;
    if (!archivo.rename(dir.filePath(a))) {
        throw FallaSalida(TextoFallaArchivo(QStringLiteral("renombrar como '%1'").arg(a),
                                            dir.filePath(de), CausaSistema(archivo)));
    }
}

void Borrar(const QString& carpeta, const QString& nombre) {
    const QString real = NombreEnCarpeta(carpeta, nombre);
    // Nothing to delete is not a failure.
    if (real.isEmpty()) {
        return;
    }
    QFile archivo(QDir(carpeta).filePath(real));
    errno = 0;
    if (!archivo.remove()) {
        throw FallaSalida(
            TextoFallaArchivo(QStringLiteral("borrar"), archivo.fileName(), CausaSistema(archivo)));
    }
}

namespace {

// Con carpeta, un sistema de archivos que no sabe asegurar una carpeta (algunos de red) no es
// una falla: el archivo ya quedó asegurado.
void sincronizar(const QString& ruta, bool carpeta) {
    const QByteArray nativa = QFile::encodeName(ruta);
    const int fd = ::open(nativa.constData(), O_RDONLY | O_CLOEXEC | (carpeta ? O_DIRECTORY : 0));
    if (fd < 0 || ::fsync(fd) != 0) {
        // Saved before close, which may overwrite errno.
        const int numero = errno;
        if (fd >= 0) {
            ::close(fd);
        }
        // Requiring an open descriptor limits the tolerance to fsync: a folder that can't be
        // opened still throws.
        if (carpeta && fd >= 0 && (numero == EINVAL || numero == ENOTSUP)) {
            return;
        }
        throw FallaSalida(
            TextoFallaArchivo(QStringLiteral("asegurar en el disco"), ruta,
                              CausaSistema(numero, QString::fromLocal8Bit(std::strerror(numero)))));
    }
    ::close(fd);
}

}  // namespace

// The file goes first, then its folder: flushing the content alone doesn't guarantee that the
// directory entry survives a power cut.
void AsegurarEnDisco(const QString& ruta) {
    sincronizar(ruta, false);
    sincronizar(QFileInfo(ruta).absolutePath(), true);
}

void IgualarPermisos(const QString& ruta, const QString& modelo) {
    struct stat datos {};
    errno = 0;
    // The mask drops the file type and keeps the permission bits: 0100644 becomes 0644.
    if (::stat(QFile::encodeName(modelo).constData(), &datos) != 0 ||
        ::chmod(QFile::encodeName(ruta).constData(), datos.st_mode & 07777) != 0) {
        const int numero = errno;
        throw FallaSalida(
            QStringLiteral("No se pudieron cambiar los permisos del archivo '%1' (%2).")
                .arg(ruta, CausaSistema(numero, QString::fromLocal8Bit(std::strerror(numero)))));
    }
}

QString Corrida::Trabajo() const {
    return pasoZip.isEmpty() ? carpeta : QDir(carpeta).filePath(pasoZip);
}

QString Corrida::Ruta(const QString& nombre) const {
    return QDir(Trabajo()).filePath(nombre);
}

void Corrida::CrearTrabajo() const {
    const QByteArray ruta = QFile::encodeName(Trabajo());
    errno = 0;
    // Fails if the path already exists, so pasoZip must be set and name a new folder. Mode 0700
    // gives access to the owner only.
    if (::mkdir(ruta.constData(), 0700) != 0) {
        const int numero = errno;
        throw FallaSalida(QStringLiteral("No se pudo crear la carpeta '%1' (%2).")
                              .arg(Trabajo(), CausaSistema(numero, QString::fromLocal8Bit(
                                                                       std::strerror(numero)))));
    }
}

void Corrida::Hecho(const QString& nombre) {
    hechos << nombre;
}

void Corrida::Renombrar(const QString& de, const QString& a) {
    // The disk goes first: if the rename throws, hechos still lists the old name and Limpiar can
    // find it.
    salida::Renombrar(Trabajo(), de, a);
    hechos.removeAll(de);
    hechos << a;
}

void Corrida::Borrar(const QString& nombre) {
    salida::Borrar(Trabajo(), nombre);
    hechos.removeAll(nombre);
}

// Failed deletions are ignored, so cleaning up can't hide the error that led to it.
void Corrida::Limpiar() noexcept {
    for (const QString& nombre : std::as_const(hechos)) {
        QFile::remove(Ruta(nombre));
    }
    hechos.clear();
    // Without this check Trabajo would be carpeta, and the whole destination folder would be
    // erased.
    if (!pasoZip.isEmpty()) {
        QDir(Trabajo()).removeRecursively();
    }
}

void Corrida::Atender() const {
    if (!avance) {
        // With no progress object there is no way to cancel, so user input stays queued while
        // other events run.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return;
    }
    avance->ProcesarEventos();
    // Checked after processing events, so a cancellation arriving in them takes effect at once, as
    // an exception that unwinds the generation.
    if (avance->Cancelado()) {
        throw FallaSalida(QString::fromUtf8(kCancelada));
    }
}

}  // namespace salida
