#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include "output/Archivos.h"
#include "output/NombresSalida.h"

class CBaseDatos;
class QIODevice;
class Sentencia;

// Documentos de resultados de un lote (módulo GeneradorXml): el de datos, con un registro DATOS
// de 106 caracteres por parcela a enviar, y el de control, con el tamaño del de datos.
namespace salida {

// Consulta de las parcelas a enviar del lote: cargadas o no ubicadas y no enviadas, por
// planilla, partido, partida y parcela. Parámetros: cuit y número.
QString ConsultaParcelasAEnviar(const QString& soloPlanillas = {});
// Las parcelas de un lote que van en la próxima generación (parámetros: cuit y número): las que
// se escriben, se cuentan y se marcan son siempre las mismas.
extern const char* const kFiltroParcelasAEnviar;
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
