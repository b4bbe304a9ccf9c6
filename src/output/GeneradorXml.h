#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

class CBaseDatos;
class QIODevice;
class Sentencia;

// Documentos de resultados de un lote (módulo GeneradorXml): el de datos, con un registro DATOS
// de 106 caracteres por parcela a enviar, y el de control, con el tamaño del de datos.
namespace salida {

// Nombres fijos de los archivos de una corrida en la carpeta de destino.
extern const char* const kDocumentoDatos;    // "DJCalix.xml"
extern const char* const kDocumentoControl;  // "Control.XML"
extern const char* const kPaqueteInterior;   // "DJCALIX.zip"
extern const char* const kZipTemporal;       // "_tmp_Calix.zip"

// Lo que comparten los pasos de una generación: destino, datos del encabezado, nombres y los
// archivos que la corrida hizo (los que se borran si falla).
struct Corrida {
    QString carpeta;  // sin separador final
    QString cuit;     // 11 dígitos
    QString razonSocial;
    qint32 numero = 0;
    QDateTime momento;    // fecha y hora de la generación
    QString programaZip;  // ruta del programa zip; vacía si no se encontró
    QString nombreBase;   // nombreBaseSalida
    qint64 registros = 0;
    qint64 tamanioDatos = 0;
    QString paquete;  // ruta del paquete final, una vez hecho
    QStringList hechos;

    QString Ruta(const QString& nombre) const;
    // Archivo nuevo de esta corrida.
    void Hecho(const QString& nombre);
    void Renombrar(const QString& de, const QString& a);
    void Borrar(const QString& nombre);
    // Borra lo que la corrida hizo y todavía está; no lanza.
    void Limpiar() noexcept;
};

// "Calix-" + fecha "yyyyMMdd" + "#" + secuencia de dos cifras o más, según los archivos de la
// carpeta cuyo nombre empieza con "Calix-" + fecha (sin mirar mayúsculas, en orden de nombre).
QString NombreBaseSalida(const QString& carpeta, const QDate& fecha);

// Consulta de las parcelas a enviar del lote: cargadas o no ubicadas y no enviadas, por
// planilla, partido, partida y parcela. Parámetros: cuit y número.
QString ConsultaParcelasAEnviar();
// Agrega a destino el registro de la fila actual de la consulta anterior.
void AgregarRegistro(QByteArray& destino, const Sentencia& fila);

// Escriben cada documento en el dispositivo (abierto); lanzan FallaSalida o ErrorBase.
// El de datos devuelve la cantidad de registros DATOS.
qint64 EscribirXmlDatos(CBaseDatos& base, const Corrida& c, QIODevice& destino,
                        const QString& nombre);
void EscribirXmlControl(const Corrida& c, QIODevice& destino, const QString& nombre);

// Escribe el documento de datos con un nombre de paso, le da el nombre "DJCalix.xml" y lo
// empaqueta. Fija c.nombreBase, c.registros y c.tamanioDatos.
void GenerarXmlDatos(CBaseDatos& base, Corrida& c);
// Escribe el documento de control, lo deja como "Control.XML", borra "DJCalix.xml" y arma el
// paquete final (c.paquete).
void GenerarXmlControl(Corrida& c);

}  // namespace salida
