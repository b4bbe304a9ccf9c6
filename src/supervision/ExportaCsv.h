#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class Sesion;

// Exportación de las parcelas de un lote a un archivo CSV para abrirlo con una planilla de
// cálculo. Sin ventanas: la lista de lotes y calix-cli sólo eligen el archivo y la codificación.
namespace supervision {

enum class CodificacionCsv {
    Utf8ConBom,  // la marca al principio hace que la planilla lo abra como UTF-8
    Latin1,      // ISO-8859-1, para programas viejos
};

// Separador de campos: el punto y coma, el que espera una planilla con la configuración
// regional del país (la coma es el separador decimal).
inline constexpr char kSeparadorCsv = ';';

// Agrega a destino el campo (texto UTF-8) entre comillas si lleva separador, comillas, coma o
// saltos de línea, con las comillas de adentro dobladas. En Latin-1 lo pasa a ISO-8859-1; un
// carácter que no cabe lanza ErrorBase con un mensaje que dice cuál.
void AgregarCampoCsv(QByteArray& destino, QByteArrayView utf8, CodificacionCsv codificacion);

// Escribe todas las parcelas del lote (las pendientes y las enviadas) en orden de planilla,
// partido, partida y parcela, con una fila de encabezados. El archivo se escribe aparte y
// reemplaza al que había sólo al terminar bien: una falla (disco lleno, carpeta sin permiso,
// un carácter que no cabe en Latin-1) lo deja como estaba y lanza ErrorBase en castellano.
// Devuelve la cantidad de parcelas escritas.
qint64 ExportarCsv(Sesion& sesion, qint32 numero, const QString& ruta,
                   CodificacionCsv codificacion = CodificacionCsv::Utf8ConBom);

// El archivo que propone la ventana: "Parcelas_Varesta<N>_<CUIT>.csv" en la carpeta.
QString NombreCsvPropuesto(const QString& carpeta, const QString& cuit, qint32 numero);
// La ruta con ".csv" al final si no lo tiene (sin mirar mayúsculas); vacía queda vacía.
QString ConExtensionCsv(const QString& ruta);
// Pide el archivo (propone NombreCsvPropuesto en la carpeta de la aplicación) y le agrega ".csv"
// si falta; si así nombra un archivo que ya está, pregunta antes de reemplazarlo. Vacía si el
// usuario cancela.
QString ElegirArchivoCsv(Sesion& sesion, qint32 numero);

}  // namespace supervision
