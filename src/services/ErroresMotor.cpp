/*
 * Turns SQLite and PostgreSQL failures into ErrorBase objects that carry one shared set of numbers
 * and Spanish texts. DeQt and DeQtPostgres unpack a QSqlError and hand its code and text to
 * DeSqlite and DePostgres, which pick a number and, where the message names something, a detail
 * such as the field, the file or the server. Error then joins the number with its wording from
 * kTabla through Descripcion. A few PostgreSQL cases skip the table and construct ErrorBase
 * directly, because their message is already a whole sentence. The order of the tests matters:
 * specific codes come first and the generic error last.
 */
#include "services/ErroresMotor.h"

#include <QSqlError>

#include <sqlite3.h>

#include <QFile>
#include <QRegularExpression>

#include "services/Roles.h"

namespace ErroresMotor {

namespace {

// One row of the table. Every conDetalle that holds %1 is paired with a sinDetalle, so an empty
// detail never leaves a hole in the sentence; keep that pairing when adding entries.
struct Entrada {
    int numero;
    const char* conDetalle;  // %1 es el detalle
    const char* sinDetalle;  // nullptr: la misma descripción, sin reemplazo
};

// La única tabla de descripciones: ninguna otra parte del sistema escribe estos textos.
constexpr Entrada kTabla[] = {
    {Generico, "Error del motor de base de datos: %1", "Error del motor de base de datos."},
    {SinEdicion, "Actualizar o CancelarActualización sin AgregarNuevo o Editar.", nullptr},
    {SinRegistroActivo, "No hay un registro activo.", nullptr},
    {Duplicado,
     "No se realizaron los cambios en la tabla porque crearían valores duplicados en el índice, "
     "clave principal o relación.",
     nullptr},
    {NoEncontrado, "No se encuentra el archivo '%1'.", "No se encuentra el archivo."},
    {DiscoLleno, "No hay espacio suficiente en el disco.", nullptr},
    {SinConexion,
     "Se perdió la conexión con el servidor de la base de datos '%1'. No se guardó nada de la "
     "operación; vuelva a intentarlo cuando el servidor responda.",
     "Se perdió la conexión con el servidor de la base de datos. No se guardó nada de la "
     "operación; vuelva a intentarlo cuando el servidor responda."},
    {SoloLectura, "No se puede actualizar. La base de datos o el objeto es de sólo lectura.",
     nullptr},
    {SinTransaccion, "Intentó confirmar o deshacer una transacción sin comenzarla.", nullptr},
    {ErrorDisco, "Error de disco o de red al usar '%1'.", "Error de disco o de red."},
    {ArchivoEnUso, "No se pudo usar '%1'; el archivo ya está en uso.",
     "No se pudo usar el archivo; ya está en uso."},
    {Danada, "La base de datos '%1' está dañada. Restaure una copia de respaldo.",
     "La base de datos está dañada. Restaure una copia de respaldo."},
    {SinPermiso,
     "El motor de base de datos no puede abrir el archivo '%1'. Está abierto en modo exclusivo "
     "por otro usuario o necesita permiso para ver y escribir sus datos.",
     "El motor de base de datos no puede abrir el archivo. Está abierto en modo exclusivo por "
     "otro usuario o necesita permiso para ver y escribir sus datos."},
    {ClaveNula, "El índice o la clave principal no puede contener un valor nulo.", nullptr},
    {PocosParametros, "Pocos parámetros: %1.", "Pocos parámetros."},
    {Sintaxis, "Error de sintaxis en la consulta: %1.", "Error de sintaxis en la consulta."},
    {TablaNoEncontrada,
     "El motor de base de datos no encuentra la tabla o consulta de entrada: %1.",
     "El motor de base de datos no encuentra la tabla o consulta de entrada."},
    {CampoPequeno,
     "El campo '%1' es demasiado pequeño para aceptar la cantidad de datos que intentó agregar.",
     "El campo es demasiado pequeño para aceptar la cantidad de datos que intentó agregar."},
    {RegistroRelacionado,
     "No se puede agregar o cambiar el registro porque se necesita un registro relacionado.",
     nullptr},
    {CambioAjeno,
     "El motor de base de datos detuvo el proceso porque usted y otro usuario intentan cambiar "
     "los mismos datos al mismo tiempo.",
     nullptr},
    {YaExiste, "La base de datos '%1' ya existe.", "La base de datos ya existe."},
    {ElementoNoEncontrado, "Elemento no encontrado en esta colección: %1.",
     "Elemento no encontrado en esta colección."},
    {CampoNulo, "El campo '%1' no puede contener un valor nulo.",
     "El campo no puede contener un valor nulo."},
    {ReglaValidacion, "Uno o más valores no cumplen la regla de validación: %1.",
     "Uno o más valores no cumplen la regla de validación."},
    {FormatoNoReconocido, "Formato de base de datos no reconocido: '%1'.",
     "Formato de base de datos no reconocido."},
    {Desbordamiento, "Desbordamiento del campo numérico '%1'.",
     "Desbordamiento del campo numérico."},
    {AbiertaExclusiva, "El archivo '%1' ya está abierto en forma exclusiva por otro usuario.",
     "El archivo ya está abierto en forma exclusiva por otro usuario."},
    {ObjetoNoValido,
     "El objeto no es válido o ya no está definido: la base de datos no está abierta.", nullptr},
    {ConversionTipo, "Error de conversión de tipo de datos en el campo '%1'.",
     "Error de conversión de tipo de datos."},
};

// Un archivo que empieza con la firma de SQLite fue una base; si el motor ya no lo reconoce,
// está dañado, no es un archivo ajeno.
bool tieneFirmaSqlite(const QString& ruta) {
    QFile f(ruta);
    // The signature is 15 characters plus a zero byte, so the length 16 is given explicitly to
    // include that byte in the comparison. An empty path or a file that can't be opened counts as
    // having no signature.
    return !ruta.isEmpty() && f.open(QIODevice::ReadOnly) &&
           f.read(16) == QByteArray("SQLite format 3", 16);
}

// Las reglas CHECK del esquema se llaman <clase>_<campo>: largo_, rango_, sino_, fecha_...
ErrorBase deRegla(const QString& texto) {
    static const QRegularExpression regla(QStringLiteral("CHECK constraint failed: (\\w+)"));
    const auto m = regla.match(texto);
    if (!m.hasMatch()) {
        return Error(ReglaValidacion, texto);
    }
    const QString nombre = m.captured(1);
    const QString clase = nombre.section(QLatin1Char('_'), 0, 0);
    // Takes everything after the first underscore, so field names may contain underscores
    // themselves: rango_precio_unitario gives the class rango and the field precio_unitario, and
    // ends as Desbordamiento on that field.
    const QString campo = nombre.section(QLatin1Char('_'), 1);
    if (campo.isEmpty()) {
        // A rule name without an underscore has no field to report, so the whole name becomes the
        // detail of the general validation error.
        return Error(ReglaValidacion, nombre);
    }
    if (clase == QLatin1String("largo")) {
        return Error(CampoPequeno, campo);
    }
    if (clase == QLatin1String("rango")) {
        return Error(Desbordamiento, campo);
    }
    // Every class other than largo and rango ends here, including sino_ and fecha_, so a new
    // prefix in the schema is reported as a conversion error until it gets its own branch.
    return Error(ConversionTipo, campo);
}

// "NOT NULL constraint failed: t.campo" y "cannot store TEXT value in INTEGER column t.campo".
QString campoDelTexto(const QString& texto) {
    static const QRegularExpression campo(QStringLiteral("(?:failed:|column)\\s+([\\w.]+)"));
    // The dot is part of the capture, so the table stays in the result: "NOT NULL constraint
    // failed: clientes.nombre" gives clientes.nombre. With no match the capture is empty and
    // Descripcion uses the wording without a field.
    return campo.match(texto).captured(1);
}

// Lo que el servidor negó: los roles de la oficina dicen quién lo puede hacer. El historial
// sólo lo cambia el dueño; lo demás que Calix hace y un operador no puede, un supervisor. Las
// firmas del servidor (escribir a nombre de otro) traen su propio texto.
QString textoDeCalix(const QString& texto) {
    const qsizetype i = texto.indexOf(QLatin1String("Calix: "));
    if (i < 0) {
        return {};
    }
    // Skips the 7 characters of the mark and keeps only the rest of that line, which drops the
    // DETAIL or CONTEXT lines PostgreSQL may add below the message.
    return texto.mid(i + 7).section(QLatin1Char('\n'), 0, 0).trimmed();
}

QString negado(const QString& texto) {
    const QString t = texto.trimmed();
    if (const QString propio = textoDeCalix(t); !propio.isEmpty()) {
        return propio + QStringLiteral(" No se cambió nada.");
    }
    // Sobre qué negó, como lo dice el servidor: ayuda a quien administra los privilegios.
    static const QRegularExpression objeto(
        QStringLiteral("permission denied for (?:table|relation|sequence|function|schema) (\\w+)"));
    const QString sobre = objeto.match(t).captured(1);
    const QString detalle =
        sobre.isEmpty() ? QString() : QStringLiteral(" (no tiene permiso sobre %1)").arg(sobre);
    // The search covers the whole text, not just the captured object. For "permission denied for
    // table historial" the role is Dueno and the detail is " (no tiene permiso sobre historial)";
    // for a table clientes the role would be Supervisor.
    return roles::Negado(t.contains(QLatin1String("historial"), Qt::CaseInsensitive)
                             ? roles::Rol::Dueno
                             : roles::Rol::Supervisor,
                         detalle);
}

}  // namespace

QString Descripcion(int numero, const QString& detalle) {
    for (const Entrada& e : kTabla) {
        if (e.numero == numero) {
            // Entries with a null sinDetalle fall through to conDetalle, which in their case has
            // no %1 and reads the same with or without a detail.
            if (detalle.isEmpty() && e.sinDetalle) {
                return QString::fromUtf8(e.sinDetalle);
            }
            const QString texto = QString::fromUtf8(e.conDetalle);
            // The check lets callers pass a detail to any number: arg() on a text without a marker
            // would log a Qt warning.
            return texto.contains(QLatin1String("%1")) ? texto.arg(detalle) : texto;
        }
    }
    // A number without an entry borrows the generic wording, while Error still keeps the number it
    // was given. The recursion stops because Generico is in kTabla; removing that entry would make
    // it endless.
    return Descripcion(Generico, detalle);
}

ErrorBase Error(int numero, const QString& detalle) {
    return ErrorBase(numero, Descripcion(numero, detalle));
}

ErrorBase DeSqlite(int codigo, const QString& texto, const QString& ruta) {
    // Extended constraint codes are matched whole, before the mask below, since their low byte is
    // the same for all of them: SQLITE_CONSTRAINT_UNIQUE is 2067, and 2067 & 0xff is 19, which no
    // longer says which constraint failed.
    switch (codigo) {
        case SQLITE_CONSTRAINT_PRIMARYKEY:
        case SQLITE_CONSTRAINT_UNIQUE:
            return Error(Duplicado);
        case SQLITE_CONSTRAINT_CHECK:
            return deRegla(texto);
        case SQLITE_CONSTRAINT_NOTNULL:
            return Error(CampoNulo, campoDelTexto(texto));
        case SQLITE_CONSTRAINT_DATATYPE:
            return Error(ConversionTipo, campoDelTexto(texto));
        case SQLITE_CONSTRAINT_FOREIGNKEY:
            return Error(RegistroRelacionado);
        default:
            break;
    }
    // The low byte is the primary code, so one case covers its extended variants:
    // SQLITE_BUSY_SNAPSHOT, 517, becomes 5, SQLITE_BUSY. A negative code means there was none; it
    // stays -1, matches no case and leaves the decision to the text.
    switch (codigo >= 0 ? codigo & 0xff : -1) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return Error(ArchivoEnUso, ruta);
        case SQLITE_READONLY:
            return Error(SoloLectura);
        case SQLITE_FULL:
            return Error(DiscoLleno);
        case SQLITE_CORRUPT:
            return Error(Danada, ruta);
        case SQLITE_NOTADB:
            return Error(tieneFirmaSqlite(ruta) ? Danada : FormatoNoReconocido, ruta);
        case SQLITE_CANTOPEN:
            return Error(SinPermiso, ruta);
        case SQLITE_IOERR:
            return Error(ErrorDisco, ruta);
        case SQLITE_MISMATCH:
            return Error(ConversionTipo);
        default:
            break;
    }
    // Sin código (errores que Qt arma por su cuenta) o un código general: queda el texto.
    auto contiene = [&](const char* t) {
        return texto.contains(QLatin1String(t), Qt::CaseInsensitive);
    };
    // From here on the order follows the codes above and gives the same numbers, so an error means
    // the same to callers whether it was recognised by its code or by its text.
    if (contiene("UNIQUE constraint failed")) {
        return Error(Duplicado);
    }
    if (contiene("CHECK constraint failed")) {
        return deRegla(texto);
    }
    if (contiene("NOT NULL constraint failed")) {
        return Error(CampoNulo, campoDelTexto(texto));
    }
    if (contiene("cannot store") || contiene("datatype mismatch")) {
        return Error(ConversionTipo, campoDelTexto(texto));
    }
    if (contiene("database is locked")) {
        return Error(ArchivoEnUso, ruta);
    }
    if (contiene("file is not a database")) {
        return Error(tieneFirmaSqlite(ruta) ? Danada : FormatoNoReconocido, ruta);
    }
    if (contiene("malformed")) {
        return Error(Danada, ruta);
    }
    if (contiene("readonly database")) {
        return Error(SoloLectura);
    }
    if (contiene("disk is full")) {
        return Error(DiscoLleno);
    }
    if (contiene("unable to open")) {
        return Error(SinPermiso, ruta);
    }
    if (contiene("no such table")) {
        return Error(TablaNoEncontrada, texto);
    }
    if (contiene("no such column")) {
        // An unknown name in the query is reported as a missing parameter, with the engine's text
        // as the detail because it holds the name.
        return Error(PocosParametros, texto);
    }
    if (contiene("syntax error") || contiene("incomplete input") ||
        contiene("unrecognized token")) {
        return Error(Sintaxis, texto);
    }
    return Error(Generico, texto);
}

ErrorBase DePostgres(const QString& estado, const QString& texto, const QString& destino) {
    static const QRegularExpression restriccion(QStringLiteral("constraint \"(\\w+)\""));
    static const QRegularExpression columna(QStringLiteral("column \"(\\w+)\""));
    // The first two characters of a SQLSTATE are its class, used near the end to catch whole
    // families of connection errors.
    const QString clase = estado.left(2);
    // Lo que rechazan las funciones de Calix en el servidor ya viene dicho en castellano.
    if (const QString propio = textoDeCalix(texto);
        !propio.isEmpty() && estado != QLatin1String("42501")) {
        // Built without Error() because the server function's text is the full message, not a
        // detail to insert. Permission denials are left out here so that negado can handle them
        // under SinPermiso.
        return ErrorBase(ReglaValidacion, propio);
    }
    if (estado == QLatin1String("23505")) {
        return Error(Duplicado);
    }
    if (estado == QLatin1String("23514")) {
        // Rebuilds SQLite's wording so that deRegla serves both engines: a text with constraint
        // "rango_precio" becomes "CHECK constraint failed: rango_precio" and ends as
        // Desbordamiento on precio.
        const auto m = restriccion.match(texto);
        return m.hasMatch() ? deRegla(QStringLiteral("CHECK constraint failed: ") + m.captured(1))
                            : Error(ReglaValidacion, texto);
    }
    if (estado == QLatin1String("23502")) {
        return Error(CampoNulo, columna.match(texto).captured(1));
    }
    if (estado == QLatin1String("23503")) {
        return Error(RegistroRelacionado);
    }
    if (estado == QLatin1String("22003")) {
        // If the text quotes no column, the capture is empty and the message comes out in the form
        // that names no field.
        return Error(Desbordamiento, columna.match(texto).captured(1));
    }
    if (estado == QLatin1String("22P02") || estado == QLatin1String("42804")) {
        return Error(ConversionTipo, columna.match(texto).captured(1));
    }
    if (estado == QLatin1String("42P01")) {
        return Error(TablaNoEncontrada, texto);
    }
    if (estado == QLatin1String("42703")) {
        return Error(PocosParametros, texto);
    }
    if (estado == QLatin1String("42601")) {
        return Error(Sintaxis, texto);
    }
    // El disco que se llenó es el del servidor, no el de este puesto: se dice cuál.
    if (estado == QLatin1String("53100")) {
        // The table's wording for DiscoLleno has no %1 and speaks of the disk in general, so this
        // message is composed here to name the server, under the same number.
        return ErrorBase(DiscoLleno,
                         QStringLiteral("No hay espacio suficiente en el disco del servidor de la "
                                        "base de datos '%1'. No se guardó nada de la operación; "
                                        "quien administra el servidor debe liberar espacio.")
                             .arg(destino));
    }
    if (estado == QLatin1String("42501")) {
        // Has to be tested before negado, which would answer with a role of the office, while this
        // permission is granted on the database itself.
        if (texto.contains(QLatin1String("temporary tables"))) {
            return ErrorBase(
                SinPermiso,
                QStringLiteral("El usuario de '%1' no tiene permiso para crear tablas "
                               "temporales, que la importación necesita. Quien administra el "
                               "servidor debe darle el permiso TEMPORARY sobre la base (GRANT "
                               "TEMPORARY ON DATABASE ...). No se importó nada.")
                    .arg(destino));
        }
        // negado returns finished sentences; through Error they would land inside the SinPermiso
        // wording, in the place of the file name.
        return ErrorBase(SinPermiso, negado(texto));
    }
    if (estado == QLatin1String("25006")) {
        return Error(SoloLectura);
    }
    // Otro usuario tiene la fila o el lote: lo mismo que el archivo tomado.
    if (estado == QLatin1String("55P03")) {
        return Error(ArchivoEnUso, destino);
    }
    if (estado == QLatin1String("40001") || estado == QLatin1String("40P01")) {
        // These two states are a serialization failure and a deadlock: the server undid this
        // transaction because of another one running at the same time.
        return Error(CambioAjeno);
    }
    // Sin SQLSTATE (la conexión se cortó), clase 08, o el servidor que se detiene o reinicia.
    if (estado.isEmpty() || clase == QLatin1String("08") || clase == QLatin1String("57") ||
        texto.contains(QLatin1String("server closed the connection"), Qt::CaseInsensitive) ||
        texto.contains(QLatin1String("no connection to the server"), Qt::CaseInsensitive)) {
        // Comes after the exact states, so a known SQLSTATE keeps its own message even if its text
        // mentions the connection. The copy errors that CopiaServidor raises without a PGresult
        // also end here, through their empty state.
        return Error(SinConexion, destino);
    }
    return Error(Generico, texto);
}

ErrorBase DeQtPostgres(const QSqlError& error, const QString& destino) {
    const QString texto =
        error.databaseText().isEmpty() ? error.driverText() : error.databaseText();
    // The state is trimmed because DePostgres compares it exactly; a stray space would send a
    // known error to the generic one.
    return DePostgres(error.nativeErrorCode().trimmed(), texto, destino);
}

ErrorBase DeQt(const QSqlError& error, const QString& ruta) {
    bool ok = false;
    const int codigo = error.nativeErrorCode().toInt(&ok);
    const QString texto =
        error.databaseText().isEmpty() ? error.driverText() : error.databaseText();
    // A native code that is empty or not a number becomes -1, which skips both switches in
    // DeSqlite and leaves only the search by text.
    return DeSqlite(ok ? codigo : -1, texto, ruta);
}

}  // namespace ErroresMotor
