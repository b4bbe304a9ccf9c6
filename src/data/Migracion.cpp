/*
 * Copies the tables listed by tablas() between the local SQLite file and a PostgreSQL database, in
 * either direction, and proves the copy before it counts. Each direction streams rows from the
 * source through recorrer, which hands each row to a per-row copier while it gathers row counts
 * and digests into a Lado. The destination is then read back into a second Lado, and comparar
 * throws on the first difference, so the confirmation of the destination transaction is reached
 * only when both sides agree. The server must be the open connection of the session, and the
 * destination must start empty or absent. A copy to a file is built under a step name guarded by a
 * lock, so BorrarRestos can tell abandoned copies from running ones.
 */
#include "data/Migracion.h"

#include "data/TablasMigracion.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "data/GeneraBase.h"
#include "data/Sesion.h"
#include "data/general.h"
#include "services/CBaseDatos.h"
#include "services/CopiaServidor.h"
#include "services/Transaccion.h"

namespace migracion {

const QString kSinServidor = QStringLiteral(
    "Calix.ini no nombra un servidor: migrar copia entre Calix.mdb y la base de la sección "
    "[BaseDatos] con motor=postgresql, servidor=, base= y usuario=.");

namespace {
using namespace detalle;

// Closes the digest of each lot and returns the lots in key order. comparar walks two of these
// lists in step, so that order is a requirement and not a convenience.
QList<LoteMigrado> lotesDe(Lado& lado) {
    QList<LoteMigrado> lotes;
    for (auto& [clave, acumulado] : lado.lotes) {
        lotes.append(
            {clave.first, clave.second, acumulado.filas, acumulado.resumen.result().toHex()});
    }
    return lotes;
}

// Keeps 16 characters of the digest, enough to tell two apart in a message. The comparisons use
// the whole value.
QString textoResumen(const QByteArray& resumen) {
    return QString::fromLatin1(resumen.left(16));
}

// Compara lo leído del destino con el origen; la primera diferencia se dice con el lote o la
// tabla que la tiene.
void comparar(Lado& origen, Lado& destino, const QString& nombreDestino, Resultado& resultado) {
    const QString nada = QStringLiteral(" No se copió nada.");
    const QList<LoteMigrado> deOrigen = lotesDe(origen);
    const QList<LoteMigrado> deDestino = lotesDe(destino);
    // Runs to the longer list so that surplus lots at the end of either side are seen. Past its
    // end a list yields a lot with cuit -1, which differs from any real key as long as real ones
    // are not negative.
    for (qsizetype i = 0; i < qMax(deOrigen.size(), deDestino.size()); ++i) {
        const LoteMigrado a = deOrigen.value(i, LoteMigrado{-1, -1, 0, {}});
        const LoteMigrado b = deDestino.value(i, LoteMigrado{-1, -1, 0, {}});
        // With lots (20,1) and (20,2) in the source and only (20,2) in the destination, the first
        // pair is (20,1) against (20,2): the smaller key is the source's, so lot 1 is reported as
        // missing. If the source list has run out, a.cuit is -1 and the destination's lot is
        // reported as unexpected.
        if (a.cuit != b.cuit || a.numero != b.numero) {
            // Las dos listas van en orden: el menor de los dos falta del otro lado.
            const bool faltaEnDestino =
                b.cuit < 0 ||
                (a.cuit >= 0 && ClaveLote{a.cuit, a.numero} < ClaveLote{b.cuit, b.numero});
            const LoteMigrado& l = faltaEnDestino ? a : b;
            throw ErrorBase(ErroresMotor::Generico,
                            (faltaEnDestino ? QStringLiteral("El Varesta %1 del C.U.I.T. %2 no "
                                                             "llegó a %3.")
                                            : QStringLiteral("El Varesta %1 del C.U.I.T. %2 "
                                                             "apareció en %3 sin estar en el "
                                                             "origen."))
                                    .arg(l.numero)
                                    .arg(l.cuit)
                                    .arg(nombreDestino) +
                                nada);
        }
        // Same key on both sides: the count catches lost or extra parcels, and the digest catches
        // equal counts with different content.
        if (a.parcelas != b.parcelas || a.resumen != b.resumen) {
            throw ErrorBase(ErroresMotor::Generico,
                            QStringLiteral("El Varesta %1 del C.U.I.T. %2 no quedó igual en %3: "
                                           "%4 parcelas con resumen %5 en el origen, %6 con "
                                           "resumen %7 en el destino.")
                                    .arg(a.numero)
                                    .arg(a.cuit)
                                    .arg(nombreDestino)
                                    .arg(a.parcelas)
                                    .arg(textoResumen(a.resumen))
                                    .arg(b.parcelas)
                                    .arg(textoResumen(b.resumen)) +
                                nada);
        }
    }
    // Tables are checked after the lots so that a damaged parcel is reported with its lot, which
    // is easier to find than a table name.
    for (const Tabla& t : tablas()) {
        const Lectura& a = origen.tablas[t.nombre];
        const Lectura& b = destino.tablas[t.nombre];
        if (a.filas != b.filas || a.resumen != b.resumen) {
            throw ErrorBase(ErroresMotor::Generico,
                            QStringLiteral("La tabla %1 no quedó igual en %2: %3 filas con "
                                           "resumen %4 en el origen, %5 con resumen %6 en el "
                                           "destino.")
                                    .arg(t.nombre, nombreDestino)
                                    .arg(a.filas)
                                    .arg(textoResumen(a.resumen))
                                    .arg(b.filas)
                                    .arg(textoResumen(b.resumen)) +
                                nada);
        }
        resultado.tablas.append({t.nombre, a.filas, a.resumen});
    }
    resultado.lotes = deOrigen;
}

// ---- Copia de una fila

void copiarAlServidor(const Tabla& t, Sentencia& s, CopiaServidor& copia) {
    // When the table carries its rowid, that is column 0 of the row read and the first field sent.
    // Sending it keeps the identity of the row across the copy.
    if (t.conRowid) {
        copia.entero(s.enteroGuardado(0).value_or(0));
    }
    // Shift between the position in t.columnas and the position in the row read: with rowid,
    // t.columnas[0] is column 1; without it, column 0.
    const int desde = t.conRowid ? 1 : 0;
    for (int i = 0; i < t.columnas.size(); ++i) {
        const int k = desde + i;
        switch (t.columnas[i].clase) {
            // Here continue moves on to the next column, while break leaves the switch for the
            // general path below. A value with no stored integer, null included, takes that path,
            // so each column sends exactly one field.
            case Clase::Entero:
                if (const auto n = s.enteroGuardado(k)) {
                    copia.entero(*n);
                    continue;
                }
                break;
            case Clase::Real: {
                const QVariant v = s.columna(k);
                if (v.isNull()) {
                    copia.nulo();
                } else {
                    copia.textoUtf8(textoReal(v.toDouble()));
                }
                continue;
            }
            // A null data pointer means SQL NULL. An empty text has to arrive with a non-null
            // pointer, or the two would be confused.
            case Clase::Texto: {
                const QByteArrayView texto = s.textoUtf8(k);
                if (texto.data() == nullptr) {
                    copia.nulo();
                } else {
                    copia.textoUtf8(texto);
                }
                continue;
            }
            case Clase::Cualquiera:
                break;
        }
        // Un valor que no es del tipo de la columna (o uno del historial) va con su texto.
        const QVariant v = s.columna(k);
        // Doubles go through textoReal here too, so that a real number has the same text whichever
        // column class it was found in.
        if (v.isNull()) {
            copia.nulo();
        } else if (v.typeId() == QMetaType::Double) {
            copia.textoUtf8(textoReal(v.toDouble()));
        } else {
            copia.texto(v.toString());
        }
    }
    copia.finFila();
}

// Accepts only the canonical spelling of an integer, by converting it and writing it back. "12"
// passes; "012" gives 12, which is written "12", so it is refused and can stay as text.
bool textoEntero(QStringView texto, qint64& n) {
    bool ok = false;
    n = texto.toLongLong(&ok);
    return ok && texto == QString::number(n);
}

// Parameters of the insert count from 1 and columns of the row read from 0. With rowid, the rowid
// is parameter 1 from column 0, and the first column of the table is parameter 2 from column 1.
// The marks and names prepared in AlArchivo must follow the same order.
void copiarAlArchivo(const Tabla& t, Sentencia& s, Sentencia& alta) {
    int p = 1;
    if (t.conRowid) {
        alta.entero(p++, s.enteroGuardado(0).value_or(0));
    }
    const int desde = t.conRowid ? 1 : 0;
    // En HistorialCambios, el código de la columna dice si el valor es un entero.
    bool cambioEntero = false;
    if (t.nombre == QLatin1String("HistorialCambios")) {
        // The second column of the history table holds a code that counts from 1: code 1 looks at
        // columnasEnteras()[0]. A null becomes 0, and a code outside the range leaves cambioEntero
        // false without indexing the list.
        const qint64 codigo = s.enteroGuardado(desde + 1).value_or(0);
        cambioEntero = codigo >= 1 && codigo <= qint64(columnasEnteras().size()) &&
                       columnasEnteras()[size_t(codigo - 1)];
    }
    for (int i = 0; i < t.columnas.size(); ++i, ++p) {
        const int k = desde + i;
        switch (t.columnas[i].clase) {
            case Clase::Entero:
                if (const auto n = s.enteroGuardado(k)) {
                    alta.entero(p, *n);
                } else {
                    alta.valor(p, s.columna(k));
                }
                break;
            case Clase::Real:
                alta.valor(p, s.columna(k));
                break;
            case Clase::Texto: {
                const QByteArrayView texto = s.textoUtf8(k);
                if (texto.data() == nullptr) {
                    alta.valor(p, QVariant());
                } else {
                    // La fila leída vive hasta el próximo paso: el alta la usa sin copiarla.
                    alta.textoUtf8(p, texto);
                }
                break;
            }
            // copiarAlServidor sends a history value that is neither null nor a double as text, so
            // the integer 5 and the text "5" look alike in the server. The column code settles it
            // here: for an integer column "5" is stored as an integer again, while a text that is
            // not canonical stays as it came.
            case Clase::Cualquiera: {
                const QVariant v = s.columna(k);
                qint64 n = 0;
                if (cambioEntero && !v.isNull() && textoEntero(v.toString(), n)) {
                    alta.entero(p, n);
                } else {
                    alta.valor(p, v);
                }
                break;
            }
        }
    }
    // Must run before the source statement advances, since bound texts still point into the row
    // read.
    alta.ejecutar();
}

// ---- Origen y destino

// Calix.mdb se abre de sólo lectura, con la misma revisión que el arranque (completa: se va a
// leer entero). Un archivo de una versión anterior se pone al día en una copia aparte, sin
// tocarlo.
void abrirArchivoOrigen(Sesion& sesion, CBaseDatos& archivo,
                        std::unique_ptr<QTemporaryDir>& aparte) {
    const QString ruta = sesion.RutaLocal();
    if (!QFileInfo(ruta).isFile()) {
        throw ErrorBase(ErroresMotor::NoEncontrado,
                        QStringLiteral("No existe %1: no hay nada que migrar.").arg(ruta));
    }
    int numero = 0;
    QString texto;
    if (archivo.Abrir(ruta, sesion.textoAcceso, false, true, &numero, &texto) != 0) {
        throw ErrorBase(numero, texto);
    }
    try {
        // SQLite answers a single "ok" when it finds nothing wrong; any other first row is a
        // description of damage.
        if (archivo.Escalar(QStringLiteral("PRAGMA quick_check")).toString() !=
            QStringLiteral("ok")) {
            throw ErroresMotor::Error(ErroresMotor::Danada, ruta);
        }
    } catch (const ErrorBase& e) {
        // A file that the engine does not recognise as a database is reported as damaged as well.
        // Other errors keep their own number and text.
        if (e.numero() == ErroresMotor::FormatoNoReconocido) {
            throw ErroresMotor::Error(ErroresMotor::Danada, ruta);
        }
        throw;
    }
    const auto existe = [&](const QString& tabla) {
        return archivo
                   .Escalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE "
                                           "type='table' AND name=? COLLATE NOCASE"),
                            {tabla})
                   .toInt() > 0;
    };
    // The tables of the base schema must exist, whatever the version. A missing table from
    // tablas() is not damage: it only means that the file has to be brought up to date.
    for (const TablaDef& t : EsquemaLocal()) {
        if (!existe(t.nombre)) {
            throw ErroresMotor::Error(ErroresMotor::Danada, ruta);
        }
    }
    const int version = archivo.Escalar(QStringLiteral("PRAGMA user_version")).toInt();
    if (version > kVersionEsquema) {
        throw ErrorBase(ErroresMotor::FormatoNoReconocido,
                        QStringLiteral("%1 es de una versión más nueva de Calix: migre con esa "
                                       "versión.")
                            .arg(ruta));
    }
    // Both conditions are needed: the current version number, and the presence of each table that
    // will be read. A file that never had user_version set answers 0 and goes through the
    // migration.
    bool alDia = version == kVersionEsquema;
    for (const Tabla& t : tablas()) {
        alDia = alDia && existe(t.nombre);
    }
    if (alDia) {
        return;
    }
    // The caller owns the folder through aparte. QTemporaryDir deletes it with its contents when
    // destroyed, so it has to outlive the connection that ends up reading the copy.
    aparte = std::make_unique<QTemporaryDir>(sesion.Ruta(QStringLiteral("migrar-XXXXXX")));
    if (!aparte->isValid()) {
        throw ErrorBase(ErroresMotor::SinPermiso,
                        QStringLiteral("No se pudo crear una carpeta de paso en %1 para poner al "
                                       "día una copia de %2.")
                            .arg(sesion.carpetaAplicacion, ruta));
    }
    // VACUUM INTO writes a complete, consistent database to another path and leaves the source as
    // it was. The name must be the one copia.RutaLocal() gives for that folder, because the copy
    // is reopened through it.
    archivo.Ejecutar(QStringLiteral("VACUUM INTO ?"),
                     {aparte->filePath(QStringLiteral("Calix.mdb"))});
    archivo.Cerrar();
    Sesion copia(aparte->path());
    if (copia.conexionLocal.Abrir(copia.RutaLocal(), QString(), false, false, &numero, &texto) !=
        0) {
        throw ErrorBase(numero, texto);
    }
    // Needs the copy open for writing. It is closed afterwards, and archivo, which the caller
    // holds, is reopened on the updated copy, so the caller reads both cases alike.
    MigrarColumnas(copia);
    copia.conexionLocal.Cerrar();
    if (archivo.Abrir(copia.RutaLocal(), QString(), false, true, &numero, &texto) != 0) {
        throw ErrorBase(numero, texto);
    }
}

void exigirServidor(Sesion& sesion) {
    // An open connection is not enough, since it could be the local file: the engine behind it
    // must also be one with a shared schema.
    if (!sesion.conexionLocal.EstaAbierta() || !sesion.conexionLocal.motor().EsquemaCompartido()) {
        throw ErrorBase(ErroresMotor::SinConexion, kSinServidor);
    }
}

QString nombresTablas() {
    QStringList nombres;
    for (const Tabla& t : tablas()) {
        nombres << t.nombre;
    }
    return nombres.join(QStringLiteral(", "));
}

// El destino en el servidor no tiene filas en ninguna de las tablas que se copian.
void exigirVacio(CBaseDatos& servidor) {
    for (const Tabla& t : tablas()) {
        // The inner LIMIT 1 makes the answer 0 or 1 without counting a whole table.
        const qint64 filas =
            servidor
                .Escalar(
                    QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM %1 LIMIT 1) AS calix_q")
                        .arg(t.nombre))
                .toLongLong();
        if (filas > 0) {
            throw ErrorBase(ErroresMotor::YaExiste,
                            QStringLiteral("La base %1 del servidor ya tiene datos (tabla %2): "
                                           "migrar sólo copia a una base vacía. No se copió "
                                           "nada.")
                                .arg(servidor.Ruta(), t.nombre));
        }
    }
}

// The three names belong together: SQLite itself adds "-journal" to the file name for its rollback
// journal, and the lock adds its own suffix. All start with the prefix, so a search by prefix also
// finds journals and locks, and they must be told apart by their endings.
const QString kPrefijoPaso = QStringLiteral("Calix.mdb.migrando-");
const QString kDiario = QStringLiteral("-journal");
const QString kCandado = QStringLiteral(".candado");

// El candado de una copia en curso: lo tiene el proceso que copia mientras vive. Sin plazo: uno
// que sigue copiando hace rato no deja de ser el dueño.
std::unique_ptr<QLockFile> candadoDePaso(const QString& ruta) {
    auto candado = std::make_unique<QLockFile>(ruta + kCandado);
    candado->setStaleLockTime(0);
    return candado;
}

// Borra el archivo de paso (y su diario) si la copia no llegó a tomar su nombre; mientras
// tanto tiene su candado, que dice a los otros que no es un resto.
class ArchivoDePaso {
  public:
    explicit ArchivoDePaso(QString ruta) : ruta_(std::move(ruta)), candado_(candadoDePaso(ruta_)) {
        // If the lock cannot be taken the constructor throws, and then the destructor does not
        // run: nothing is deleted under a name that was never owned.
        if (!candado_->lock()) {
            throw ErrorBase(
                ErroresMotor::SinPermiso,
                QStringLiteral("No se puede escribir en %1.").arg(QFileInfo(ruta_).absolutePath()));
        }
    }
    // The body runs before the members are destroyed, so the files are removed while the lock is
    // still held, and BorrarRestos in another process does not step in halfway.
    ~ArchivoDePaso() {
        if (!ruta_.isEmpty()) {
            QFile::remove(ruta_);
            QFile::remove(ruta_ + kDiario);
        }
    }
    ArchivoDePaso(const ArchivoDePaso&) = delete;
    ArchivoDePaso& operator=(const ArchivoDePaso&) = delete;
    const QString& ruta() const { return ruta_; }
    // An empty path is the mark that there is nothing to delete. Call it only once the file has
    // taken its final name.
    void Conservar() { ruta_.clear(); }

  private:
    // Must stay declared before candado_: members are initialised in declaration order, and the
    // lock is built from ruta_.
    QString ruta_;
    std::unique_ptr<QLockFile> candado_;
};

QString nombreDePaso(const Sesion& sesion) {
    // Qt replaces the XXXXXX with characters that give an unused name. The temporary file is
    // deleted when plantilla goes out of scope, which frees the name for the caller.
    QTemporaryFile plantilla(sesion.Ruta(kPrefijoPaso + QStringLiteral("XXXXXX")));
    if (!plantilla.open()) {
        throw ErrorBase(
            ErroresMotor::SinPermiso,
            QStringLiteral("No se puede escribir en %1.").arg(sesion.carpetaAplicacion));
    }
    // La creación pide un archivo que no exista: sólo se toma el nombre.
    return plantilla.fileName();
}

}  // namespace

void BorrarRestos(const Sesion& sesion) {
    // QDir with an empty path means the current directory, so without this exit the cleanup would
    // delete files in whatever folder the process was started from.
    if (sesion.carpetaAplicacion.isEmpty()) {
        return;
    }
    QDir carpeta(sesion.carpetaAplicacion);
    const QStringList restos =
        carpeta.entryList({kPrefijoPaso + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
    for (const QString& nombre : restos) {
        if (nombre.endsWith(kDiario) || nombre.endsWith(kCandado)) {
            continue;
        }
        // Si el candado se puede tomar, el proceso que copiaba ya no está (en este equipo).
        const QString ruta = carpeta.filePath(nombre);
        const auto candado = candadoDePaso(ruta);
        // Does not wait: a lock held by a live copy makes it fail at once and the file is left
        // alone. On success the lock is released at the end of the turn, after the deletions.
        if (candado->tryLock(0)) {
            QFile::remove(ruta);
            QFile::remove(ruta + kDiario);
        }
    }
    // Un diario suelto, sin su archivo, también es un resto.
    for (const QString& nombre : restos) {
        const QString ruta = carpeta.filePath(nombre);
        // For "Calix.mdb.migrando-ab12cd-journal", chopping the ending gives
        // "Calix.mdb.migrando-ab12cd". If that file still exists its copy may be running, and
        // SQLite would need the journal to undo a cut transaction, so it stays.
        if (nombre.endsWith(kDiario) && !QFileInfo::exists(ruta.chopped(kDiario.size()))) {
            QFile::remove(ruta);
        }
    }
}

QStringList TablasMigradas() {
    QStringList nombres;
    for (const Tabla& t : tablas()) {
        nombres << t.nombre;
    }
    return nombres;
}

Resultado AlServidor(Sesion& sesion, const Opciones& opciones) {
    exigirServidor(sesion);
    CBaseDatos& servidor = sesion.conexionLocal;
    // La carpeta de paso vive más que la conexión que lee de ella.
    std::unique_ptr<QTemporaryDir> aparte;
    CBaseDatos archivo;
    // The source is opened and checked before anything is asked of the server, so a missing or
    // damaged file ends the operation early.
    abrirArchivoOrigen(sesion, archivo, aparte);
    Resultado resultado;
    resultado.origen = sesion.RutaLocal();
    resultado.destino = servidor.Ruta();

    // Goes before the copy's transaction because it works in one of its own; the lock and the COPY
    // below need the tables to exist.
    PrepararEsquemaServidor(servidor);
    Transaccion transaccion(servidor);
    // Nadie escribe en estas tablas hasta el final: lo vacío sigue vacío mientras se copia.
    servidor.Ejecutar(QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(nombresTablas()));
    exigirVacio(servidor);

    // Todo el archivo en un mismo momento, aunque otro programa escriba mientras tanto.
    Lado origen;
    // In SQLite this BEGIN fixes nothing by itself: the first read does, and from then on all the
    // tables are read as of that moment, until the COMMIT.
    archivo.Ejecutar(QStringLiteral("BEGIN"));
    for (const Tabla& t : tablas()) {
        // One COPY per table, finished by Terminar before the next begins, because the connection
        // takes no other statement meanwhile. The column list has to match the order in which
        // copiarAlServidor sends the fields.
        CopiaServidor copia(
            servidor, QStringLiteral("COPY %1 (%2) FROM STDIN").arg(t.nombre, listaColumnas(t)));
        const Lectura leida =
            recorrer(archivo, t, origen, [&](Sentencia& s) { copiarAlServidor(t, s, copia); });
        const qint64 copiadas = copia.Terminar();
        // The server's own count of rows is checked against those read, which stops a short copy
        // before the slower rereading.
        if (copiadas != leida.filas) {
            throw ErrorBase(ErroresMotor::Generico,
                            QStringLiteral("La copia de la tabla %1 escribió %2 filas de %3. "
                                           "No se copió nada.")
                                .arg(t.nombre)
                                .arg(copiadas)
                                .arg(leida.filas));
        }
    }
    archivo.Ejecutar(QStringLiteral("COMMIT"));
    archivo.Cerrar();
    // Las identidades siguen después de los números copiados: lo que se agregue luego no choca.
    for (const Tabla& t : tablas()) {
        // COPY with explicit values does not advance the sequence. If the highest number copied is
        // 120, the call is setval(120, true) and the next one is 121; for an empty table it is
        // setval(1, false) and the next one is 1.
        if (!t.identidad.isEmpty()) {
            servidor.Escalar(QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), "
                                            "coalesce(max(%2), 1), max(%2) IS NOT NULL) FROM %1")
                                 .arg(t.nombre, t.identidad),
                             {t.nombre, t.identidad});
        }
    }
    if (opciones.antesDeComprobar) {
        opciones.antesDeComprobar(servidor);
    }
    Lado destino;
    // Without a row function, recorrer only counts and digests. It runs in the same transaction,
    // so it sees the rows not yet confirmed.
    for (const Tabla& t : tablas()) {
        recorrer(servidor, t, destino);
    }
    comparar(origen, destino, resultado.destino, resultado);
    transaccion.Confirmar();
    return resultado;
}

Resultado AlArchivo(Sesion& sesion, const Opciones& opciones) {
    exigirServidor(sesion);
    CBaseDatos& servidor = sesion.conexionLocal;
    const QString ruta = sesion.RutaLocal();
    // Checked first to avoid a long copy for nothing. The rename at the end checks again, for a
    // file that appears in the meantime.
    if (QFileInfo::exists(ruta)) {
        throw ErrorBase(ErroresMotor::YaExiste,
                        QStringLiteral("Ya existe %1: migrar --al-archivo sólo escribe un "
                                       "Calix.mdb nuevo. Muévalo a otra carpeta antes. No se "
                                       "copió nada.")
                            .arg(ruta));
    }
    Resultado resultado;
    resultado.origen = servidor.Ruta();
    resultado.destino = ruta;

    BorrarRestos(sesion);
    // Declared before archivo, so on an error the connection is destroyed first and the step file
    // is deleted afterwards; some systems refuse to delete an open file.
    ArchivoDePaso paso(nombreDePaso(sesion));
    QFile::remove(paso.ruta());
    CrearBaseLocal(paso.ruta());
    CBaseDatos archivo;
    int numero = 0;
    QString texto;
    if (archivo.Abrir(paso.ruta(), sesion.textoAcceso, true, false, &numero, &texto) != 0) {
        throw ErrorBase(numero, texto);
    }
    Lado origen;
    Lado destino;
    {
        Transaccion escritura(archivo);
        // Los índices se arman al final, de una vez: agregarles un millón de filas de a una, en
        // un orden que no es el suyo, tarda bastante más. Los de las claves quedan.
        QStringList indices;
        {
            // Indexes that SQLite creates for primary keys and UNIQUE constraints have a null sql
            // and cannot be dropped, so this filter leaves them in place.
            Sentencia s(archivo, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE "
                                                "type='index' AND sql IS NOT NULL"));
            QStringList nombres;
            while (s.paso()) {
                nombres << s.columna(0).toString();
                indices << s.columna(1).toString();
            }
            // The names are gathered first and the query is reset before dropping: SQLite refuses
            // to drop an index while a statement is still reading.
            s.reiniciar();
            for (const QString& nombre : nombres) {
                archivo.Ejecutar(QStringLiteral("DROP INDEX ") + nombre);
            }
        }
        {
            // Toda la base del servidor en un mismo momento, aunque otros puestos escriban.
            Transaccion lectura(servidor);
            // PostgreSQL accepts an isolation level only before the first query of the
            // transaction. With REPEATABLE READ all the tables are seen as of that first query, so
            // parcels and their lots agree with each other.
            servidor.Ejecutar(
                QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"));
            for (const Tabla& t : tablas()) {
                QStringList marcas;
                // One mark per value that copiarAlArchivo binds: three columns plus rowid give
                // "?,?,?,?".
                for (int i = 0; i < t.columnas.size() + (t.conRowid ? 1 : 0); ++i) {
                    marcas << QStringLiteral("?");
                }
                Sentencia alta(archivo,
                               QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(t.nombre, listaColumnas(t), marcas.join(QLatin1Char(','))));
                recorrer(servidor, t, origen, [&](Sentencia& s) { copiarAlArchivo(t, s, alta); });
            }
            // Ends the reading here so that the server does not keep a snapshot open while the
            // indexes are built and the file is checked.
            lectura.Confirmar();
        }
        // The saved text is run exactly as it was, because the migration compares the text in
        // sqlite_master to decide whether an index is of another version.
        for (const QString& indice : indices) {
            archivo.Ejecutar(indice);
        }
        if (opciones.antesDeComprobar) {
            opciones.antesDeComprobar(archivo);
        }
        for (const Tabla& t : tablas()) {
            recorrer(archivo, t, destino);
        }
        comparar(origen, destino, ruta, resultado);
        escritura.Confirmar();
    }
    // Closed before the rename, since some systems do not rename an open file.
    archivo.Cerrar();
    // El nombre final sólo lo toma un archivo completo y comprobado; si otro apareció mientras
    // tanto, no se lo pisa.
    if (!QFile::rename(paso.ruta(), ruta)) {
        throw ErrorBase(ErroresMotor::YaExiste,
                        QStringLiteral("No se pudo dar a la copia el nombre %1 (¿apareció otro "
                                       "archivo con ese nombre?). No se copió nada.")
                            .arg(ruta));
    }
    paso.Conservar();
    return resultado;
}

}  // namespace migracion
