/*
 * Turns file failures into Spanish text for messages. The number overload of CausaSistema maps
 * errno values to a cause; the QFileDevice overload tries that first and falls back on Qt's error
 * class. TextoFallaArchivo wraps a cause in the final sentence. NoArchivoComun stands apart and
 * inspects a path through stat.
 */
#include "services/CausaArchivo.h"

#include <sys/stat.h>

#include <QFile>
#include <QFileDevice>
#include <cerrno>

QString TextoFallaArchivo(const QString& accion, const QString& ruta, const QString& causa) {
    // The three values go in with one arg() call: a path such as 'a%3.txt' stays intact, while
    // chained calls would write the cause into it.
    return QStringLiteral("No se pudo %1 el archivo '%2' (%3).").arg(accion, ruta, causa);
}

QString CausaSistema(int numero, const QString& textoQt) {
    switch (numero) {
        case ENOSPC:
            return QStringLiteral("No hay espacio suficiente en el disco.");
        case EDQUOT:
            return QStringLiteral("Se agotó la cuota de disco.");
        case EACCES:
        case EPERM:
            return QStringLiteral("Permiso denegado.");
        case EROFS:
            return QStringLiteral("El disco o la carpeta es de sólo lectura.");
        case EIO:
            return QStringLiteral("Error de entrada o salida del disco.");
        case ENOENT:
        case ENOTDIR:
            return QStringLiteral("No existe el archivo o la carpeta.");
        case EEXIST:
            return QStringLiteral("El archivo ya existe.");
        case ENAMETOOLONG:
            return QStringLiteral("El nombre es demasiado largo.");
        case EISDIR:
            return QStringLiteral("Es una carpeta, no un archivo.");
        case EFBIG:
            return QStringLiteral("El archivo es demasiado grande.");
        case EMFILE:
        case ENFILE:
            return QStringLiteral("Hay demasiados archivos abiertos.");
        case EBUSY:
        case ETXTBSY:
            return QStringLiteral("El archivo está en uso.");
        default:
            // Zero also ends here, so the caller's text doubles as the "no known number" result.
            return textoQt;
    }
}

QString CausaSistema(const QFileDevice& archivo) {
    // errno is read before anything else can change it. The empty text marks an unknown number:
    // ENOSPC returns the disk-full cause even if Qt noted WriteError, while 0 goes on to the
    // switch.
    const QString causa = CausaSistema(errno, QString());
    if (!causa.isEmpty()) {
        return causa;
    }
    switch (archivo.error()) {
        case QFileDevice::ReadError:
            return QStringLiteral("Error al leer el archivo.");
        case QFileDevice::WriteError:
            return QStringLiteral("Error al escribir el archivo.");
        case QFileDevice::OpenError:
            return QStringLiteral("No se pudo abrir el archivo.");
        case QFileDevice::PermissionsError:
            return QStringLiteral("Permiso denegado.");
        case QFileDevice::ResizeError:
            return QStringLiteral("No se pudo cambiar el tamaño del archivo.");
        case QFileDevice::RenameError:
            return QStringLiteral("No se pudo renombrar el archivo.");
        case QFileDevice::RemoveError:
            return QStringLiteral("No se pudo borrar el archivo.");
        case QFileDevice::CopyError:
            return QStringLiteral("No se pudo copiar el archivo.");
        default:
            return archivo.errorString();
    }
}

QString NoArchivoComun(const QString& ruta) {
    struct stat datos {};
    // stat follows symbolic links, so a link to a folder counts as a folder. Any stat failure,
    // including a broken link or a denied path, gives the same empty result as a regular file.
    if (::stat(QFile::encodeName(ruta).constData(), &datos) != 0 || S_ISREG(datos.st_mode)) {
        return {};
    }
    if (S_ISDIR(datos.st_mode)) {
        return QStringLiteral("una carpeta");
    }
    if (S_ISCHR(datos.st_mode) || S_ISBLK(datos.st_mode)) {
        return QStringLiteral("un dispositivo");
    }
    if (S_ISFIFO(datos.st_mode)) {
        return QStringLiteral("una tubería (FIFO)");
    }
    if (S_ISSOCK(datos.st_mode)) {
        return QStringLiteral("un socket");
    }
    return QStringLiteral("algo que no es un archivo común");
}
