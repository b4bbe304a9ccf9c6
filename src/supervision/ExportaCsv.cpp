/*
 * Writes the parcels of the session's C.U.I.T. and one numero to a CSV file, and helps choose its
 * path. ExportarCsv goes through kColumnas for the titles and the SELECT list, and again for each
 * row, so position i of the query is column i of the table. Text passes through AgregarCampoCsv,
 * which quotes and converts it; integers and yes/no values are appended directly. The bytes gather
 * in a block that is written to a QSaveFile, and the destination changes only at commit.
 */
#include "supervision/ExportaCsv.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <charconv>

#include "data/Sesion.h"
#include "services/CBaseDatos.h"
#include "services/CausaArchivo.h"
#include "services/ErrorBase.h"
#include "services/Transaccion.h"

namespace supervision {

namespace {

// Texto is always written as text; Numero and SiNo first look for a stored integer.
enum class Forma { Texto, Numero, SiNo };

struct Columna {
    const char* titulo;
    const char* campo;
    Forma forma;
};

// The order here is the order of the file, and a new column needs only a new entry. The field
// names are pasted into the SQL, so they must remain constants that name columns of Parcelas.
const Columna kColumnas[] = {
    {"Planilla", "par_Planilla", Forma::Numero},   {"Partido", "par_Pdo", Forma::Numero},
    {"Partida", "par_Pda", Forma::Numero},         {"Parcela", "par_ParN", Forma::Numero},
    {"Letra", "par_ParL", Forma::Texto},           {"Subparcela", "par_SubP", Forma::Texto},
    {"Nomenclatura", "par_Nomen", Forma::Texto},   {"Calle", "par_Calle", Forma::Texto},
    {"Número", "par_Nro", Forma::Numero},          {"y 1/2", "par_Medio", Forma::SiNo},
    {"Cód.Postal", "par_CodPo", Forma::Numero},    {"Cód.Localidad", "par_CodLoc", Forma::Numero},
    {"Localidad", "par_Localidad", Forma::Texto},  {"Baldío", "par_EstBa", Forma::SiNo},
    {"Edificado", "par_EstEd", Forma::SiNo},       {"En Construcción", "par_EstEC", Forma::SiNo},
    {"Actividad", "par_Actividad", Forma::SiNo},   {"No Ubicada", "par_NoUbicada", Forma::SiNo},
    {"Cargada", "par_Cargado", Forma::SiNo},       {"Enviada", "par_Enviado", Forma::SiNo},
    {"Fecha de Carga", "par_Fecha", Forma::Texto}, {"Fecha de Envío", "par_FecEnvio", Forma::Texto},
};

// Se escribe en bloques: ni una escritura por campo ni el archivo entero en memoria.
constexpr qsizetype kBloque = 1 << 20;

// The comma counts even if the separator is another character, so that a reader that splits on
// commas gets the field whole.
bool necesitaComillas(QByteArrayView t) {
    for (const char c : t) {
        if (c == kSeparadorCsv || c == '"' || c == '\n' || c == '\r' || c == ',') {
            return true;
        }
    }
    return false;
}

// Un campo que empieza o termina con blancos también va entre comillas: algunas planillas los
// recortan si no.
bool conBlancosAlBorde(QByteArrayView t) {
    return !t.isEmpty() && (t.front() == ' ' || t.back() == ' ');
}

// Converts byte by byte without building a QString, except for the error message. If it throws,
// what was already converted stays in destino.
void agregarLatin1(QByteArray& destino, QByteArrayView utf8) {
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            destino.append(static_cast<char>(c));
            continue;
        }
        // Dos bytes de UTF-8 que empiezan con C2 o C3 son U+0080..U+00FF: caben en Latin-1.
        if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
            const auto s = static_cast<unsigned char>(utf8[i + 1]);
            // For example, "ñ" is C3 B1: C3 gives 3, shifted to C0, and B1 gives 31, which
            // together make F1.
            destino.append(static_cast<char>(((c & 0x03) << 6) | (s & 0x3F)));
            ++i;
            continue;
        }
        // Characters above U+00FF end here, such as "€" (E2 82 AC). The export stops instead of
        // writing a substitute.
        const QString resto = QString::fromUtf8(utf8.sliced(i)).left(1);
        throw ErrorBase(ErroresMotor::ConversionTipo,
                        QStringLiteral("El carácter '%1' no se puede escribir en ISO-8859-1: "
                                       "exporte en UTF-8.")
                            .arg(resto));
    }
}

void agregarTexto(QByteArray& destino, QByteArrayView utf8, CodificacionCsv codificacion) {
    if (codificacion == CodificacionCsv::Latin1) {
        agregarLatin1(destino, utf8);
    } else {
        destino.append(utf8);
    }
}

}  // namespace

// Quotes the field only when needed and doubles the quotes inside it.
void AgregarCampoCsv(QByteArray& destino, QByteArrayView utf8, CodificacionCsv codificacion) {
    if (!necesitaComillas(utf8) && !conBlancosAlBorde(utf8)) {
        agregarTexto(destino, utf8, codificacion);
        return;
    }
    destino.append('"');
    qsizetype desde = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '"') {
            // Copies up to and including the quote, and the next line adds its double: a"b becomes
            // "a""b". Cutting at an ASCII byte never splits a UTF-8 character, so agregarLatin1
            // receives whole sequences.
            agregarTexto(destino, utf8.sliced(desde, i + 1 - desde), codificacion);
            destino.append('"');
            desde = i + 1;
        }
    }
    agregarTexto(destino, utf8.sliced(desde), codificacion);
    destino.append('"');
}

qint64 ExportarCsv(Sesion& sesion, qint32 numero, const QString& ruta,
                   CodificacionCsv codificacion) {
    const QString otraCosa = NoArchivoComun(ruta);
    if (!otraCosa.isEmpty()) {
        throw ErrorBase(ErroresMotor::SinPermiso,
                        QStringLiteral("No se puede exportar a '%1': es %2, no un archivo. Elija "
                                       "otro nombre.")
                            .arg(ruta, otraCosa));
    }
    // Writes to a temporary file. If an exception leaves the function before commit, that file is
    // discarded and any earlier one at ruta stays as it was.
    QSaveFile archivo(ruta);
    // Cleared so that a value left by an earlier call is not taken for the cause of this failure.
    errno = 0;
    if (!archivo.open(QIODevice::WriteOnly)) {
        throw ErrorBase(ErroresMotor::SinPermiso,
                        TextoFallaArchivo(QStringLiteral("crear"), ruta, CausaSistema(archivo)));
    }
    const auto fallaEscritura = [&] {
        return ErrorBase(ErroresMotor::ErrorDisco, TextoFallaArchivo(QStringLiteral("escribir"),
                                                                     ruta, CausaSistema(archivo)));
    };
    QByteArray bloque;
    // The size is checked only after a whole row, so the extra room is for the row that goes past
    // kBloque; a longer one just makes the array grow.
    bloque.reserve(kBloque + 4096);
    const auto volcar = [&] {
        errno = 0;
        if (archivo.write(bloque) != bloque.size()) {
            throw fallaEscritura();
        }
        bloque.clear();
    };
    if (codificacion == CodificacionCsv::Utf8ConBom) {
        // The mark must be the first bytes of the file; some spreadsheets need it to recognise
        // UTF-8.
        bloque.append("\xEF\xBB\xBF");
    }
    QStringList campos;
    for (const Columna& c : kColumnas) {
        if (&c != kColumnas) {
            bloque.append(kSeparadorCsv);
        }
        AgregarCampoCsv(bloque, QByteArray(c.titulo), codificacion);
        campos << QString::fromLatin1(c.campo);
    }
    bloque.append("\r\n");

    CBaseDatos& base = sesion.conexionLocal;
    Sentencia consulta(base, QStringLiteral("SELECT %1 FROM Parcelas WHERE cuit=? AND numero=? "
                                            "ORDER BY par_Planilla, par_Pdo, par_Pda, par_ParN")
                                 .arg(campos.join(QStringLiteral(", "))));
    // A double holds an 11-digit number exactly, as its integers are exact up to 2^53, about 9 x
    // 10^15.
    consulta.valor(1, sesion.cuitActual.toDouble());
    consulta.entero(2, numero);
    qint64 filas = 0;
    constexpr int n = static_cast<int>(std::size(kColumnas));
    while (consulta.paso()) {
        for (int i = 0; i < n; ++i) {
            if (i > 0) {
                bloque.append(kSeparadorCsv);
            }
            // Text columns do not ask for an integer, so a text such as "007" keeps its zeros.
            const std::optional<qint64> entero =
                kColumnas[i].forma == Forma::Texto ? std::nullopt : consulta.enteroGuardado(i);
            if (kColumnas[i].forma == Forma::SiNo) {
                // With no integer the cell stays empty, which is different from "No".
                if (entero) {
                    // Both literals are already in the output encoding, "í" being ED in Latin-1
                    // and C3 AD in UTF-8, so they skip AgregarCampoCsv.
                    bloque.append(*entero != 0 ? (codificacion == CodificacionCsv::Latin1
                                                      ? QByteArrayView("S\xED")
                                                      : QByteArrayView("S\xC3\xAD"))
                                               : QByteArrayView("No"));
                }
            } else if (entero) {
                // A 64-bit integer takes at most 20 characters with its sign, so to_chars always
                // has room. It writes no terminator; the length comes from the returned pointer.
                char cifras[24];
                const auto fin = std::to_chars(cifras, cifras + sizeof cifras, *entero).ptr;
                bloque.append(cifras, fin - cifras);
            } else {
                AgregarCampoCsv(bloque, consulta.textoUtf8(i), codificacion);
            }
        }
        bloque.append("\r\n");
        ++filas;
        if (bloque.size() >= kBloque) {
            volcar();
        }
    }
    // Writes what is left below kBloque; with no rows, that is just the titles.
    volcar();
    errno = 0;
    // Only now does the new file take the place of the one at ruta, so a failure here also counts
    // as a failed write.
    if (!archivo.commit()) {
        throw fallaEscritura();
    }
    return filas;
}

// With numero 3 and cuit 20123456789 the name is "Parcelas_Varesta3_20123456789.csv".
QString NombreCsvPropuesto(const QString& carpeta, const QString& cuit, qint32 numero) {
    return QDir(carpeta).filePath(
        QStringLiteral("Parcelas_Varesta%1_%2.csv").arg(numero).arg(cuit));
}

// An empty path stays empty and "datos.CSV" is left alone, while "datos.txt" becomes
// "datos.txt.csv".
QString ConExtensionCsv(const QString& ruta) {
    if (ruta.isEmpty() || ruta.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive)) {
        return ruta;
    }
    // "datos." no queda "datos..csv".
    return (ruta.endsWith(u'.') ? ruta.chopped(1) : ruta) + QStringLiteral(".csv");
}

// Returns an empty path if the user refuses to replace the file; it does not ask for another name.
QString ElegirArchivoCsv(Sesion& sesion, qint32 numero) {
    const QString elegida = sesion.dialogos->GuardarArchivo(
        QStringLiteral("Exportar las parcelas del Varesta %1").arg(numero),
        QStringLiteral("Archivos CSV (*.csv)"),
        NombreCsvPropuesto(sesion.carpetaAplicacion, sesion.cuitActual, numero));
    const QString ruta = ConExtensionCsv(elegida);
    // El diálogo preguntó por el nombre escrito, no por el que resulta con ".csv".
    if (ruta != elegida && QFileInfo::exists(ruta) &&
        !sesion.mensajes->Confirmar(
            QStringLiteral("El archivo %1 ya existe.\r\n¿Desea reemplazarlo?")
                .arg(QDir::toNativeSeparators(ruta)),
            QStringLiteral("Exportar"), false)) {
        return {};
    }
    return ruta;
}

}  // namespace supervision
