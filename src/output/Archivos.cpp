#include "output/Archivos.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "output/FallaSalida.h"

namespace salida {

const char* const kYaExiste = "Ya existe un archivo generado hoy en está carpeta.";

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
        default:
            return textoQt;
    }
}

QString CausaSistema(const QFileDevice& archivo) {
    return CausaSistema(errno, archivo.errorString());
}

QString TextoFallaArchivo(const QString& accion, const QString& ruta, const QString& causa) {
    return QStringLiteral("No se pudo %1 el archivo '%2' (%3).").arg(accion, ruta, causa);
}

void Renombrar(const QString& carpeta, const QString& de, const QString& a) {
    if (!NombreEnCarpeta(carpeta, a).isEmpty()) {
        throw FallaSalida(QString::fromUtf8(kYaExiste));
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

void sincronizar(const QString& ruta, int banderas) {
    const QByteArray nativa = QFile::encodeName(ruta);
    const int fd = ::open(nativa.constData(), banderas | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        const QString causa =
            CausaSistema(errno, QString::fromLocal8Bit(std::strerror(errno)));
        if (fd >= 0) {
            ::close(fd);
        }
        throw FallaSalida(TextoFallaArchivo(QStringLiteral("asegurar en el disco"), ruta, causa));
    }
    ::close(fd);
}

}  // namespace

void AsegurarEnDisco(const QString& ruta) {
    sincronizar(ruta, O_RDONLY);
    sincronizar(QFileInfo(ruta).absolutePath(), O_RDONLY | O_DIRECTORY);
}

}  // namespace salida
