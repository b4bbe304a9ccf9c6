/*
 * Holds the low-level SQLite and file steps behind a backup: dumping pages, reading the source's
 * change counter, wording failures, flushing a folder, checking for expected tables and removing
 * intermediate files. The functions share no state; the caller owns the connections and paths.
 */
#include "backup/CopiaNativa.h"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>
#include <cstring>

#include "data/GeneraBase.h"
#include "services/ErroresMotor.h"

namespace respaldo {

// Copia página por página con la API de respaldo del motor, de una vez: el origen queda
// leído con su candado compartido, el destino escrito en su propia transacción.
int volcar(sqlite3* origen, sqlite3* destino) {
    // When init fails, SQLite leaves the error in the destination connection, not in the source.
    sqlite3_backup* copia = sqlite3_backup_init(destino, "main", origen, "main");
    if (!copia) {
        return sqlite3_extended_errcode(destino);
    }
    const int paso = sqlite3_backup_step(copia, -1);
    // Finish must run even after a failed step, to release the backup. It does not repeat a busy
    // or locked result, so the step's own code is returned unless that was SQLITE_DONE.
    const int fin = sqlite3_backup_finish(copia);
    return paso == SQLITE_DONE ? fin : paso;
}

qint64 contadorCambios(sqlite3* db) {
    sqlite3_file* archivo = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &archivo) != SQLITE_OK ||
        !archivo || !archivo->pMethods) {
        return -1;
    }
    unsigned char cabecera[28] = {};
    if (archivo->pMethods->xRead(archivo, cabecera, sizeof cabecera, 0) != SQLITE_OK ||
        std::memcmp(cabecera, "SQLite format 3", 16) != 0) {
        return -1;
    }
    // The counter is big-endian at offset 24: bytes 0, 0, 1, 2 give 258.
    const unsigned char* b = cabecera + 24;
    return (qint64(b[0]) << 24) | (qint64(b[1]) << 16) | (qint64(b[2]) << 8) | qint64(b[3]);
}

QString describir(int codigo, const QString& texto, const QString& ruta) {
    // The low byte of an extended code is its primary code: SQLITE_IOERR_WRITE, 778, gives 10,
    // SQLITE_IOERR.
    const int primario = codigo & 0xff;
    const QFileInfo carpeta(QFileInfo(ruta).absolutePath());
    if ((primario == SQLITE_CANTOPEN || primario == SQLITE_READONLY) && !carpeta.isWritable()) {
        return QStringLiteral(
                   "No se puede hacer la copia de respaldo: el disco o la carpeta %1 "
                   "es de sólo lectura.")
            .arg(QDir::toNativeSeparators(carpeta.absoluteFilePath()));
    }
    // The I/O codes are compared whole, since the primary code alone would also match read errors.
    if (primario == SQLITE_FULL || codigo == SQLITE_IOERR_WRITE || codigo == SQLITE_IOERR_FSYNC ||
        codigo == SQLITE_IOERR_TRUNCATE) {
        return QStringLiteral("No hay espacio en el disco para la copia de respaldo en %1.")
            .arg(QDir::toNativeSeparators(QFileInfo(ruta).absolutePath()));
    }
    return ErroresMotor::DeSqlite(codigo, texto, ruta).descripcion();
}

// Syncing the folder makes a rename inside it survive a power cut; failures are ignored.
void sincronizarCarpeta(const QString& carpeta) {
    const int fd = ::open(QFile::encodeName(carpeta).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// If the query cannot be prepared, st stays null and the step fails, so an unreadable file yields
// false, just like a missing table.
bool tieneTablasCalix(const Nativa& base) {
    for (const TablaDef& tabla : EsquemaLocal()) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(base.db,
                           "SELECT count(*) FROM sqlite_master WHERE type='table' AND name=? "
                           "COLLATE NOCASE",
                           -1, &st, nullptr);
        const QByteArray nombre = tabla.nombre.toUtf8();
        sqlite3_bind_text(st, 1, nombre.constData(), -1, SQLITE_TRANSIENT);
        const bool hay = sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int(st, 0) > 0;
        sqlite3_finalize(st);
        if (!hay) {
            return false;
        }
    }
    return true;
}

QString MarcaRevisada(const QString& temporal) {
    return temporal + QStringLiteral(".ini");
}

// Absent files are no error, so this also works before a copy starts. A leftover journal could be
// rolled back into a new file of the same name.
void borrarPaso(const QString& temporal) {
    QFile::remove(temporal);
    QFile::remove(temporal + QStringLiteral("-journal"));
    QFile::remove(MarcaRevisada(temporal));
}

}  // namespace respaldo
