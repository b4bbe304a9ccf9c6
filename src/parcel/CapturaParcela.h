#pragma once

#include <QString>
#include <QVariantMap>

#include "parcel/Domicilio.h"
#include "parcel/FilaParcela.h"
#include "services/Motor.h"

class Sesion;

// Registro del domicilio de una parcela, la marca de no ubicada y las listas de códigos postales
// y localidades. Sin ventanas: la ventana de carga sólo junta los datos y muestra los mensajes.
namespace captura {

// Controles de Acep, en su orden, después de los campos requeridos: el mensaje del primero que
// falla o un texto vacío.
QString ControlarDomicilio(const Domicilio& domicilio);

// Un texto del operador que no se puede guardar tal cual (un carácter fuera de ISO-8859-1 o de
// control correría las posiciones del registro de resultados o rompería el documento): el
// mensaje que nombra el campo y el carácter, o un texto vacío si se puede guardar.
QString ControlarTexto(const QString& campo, const QString& texto);

// Mensaje cuando el código postal escrito no está entre los del partido de la parcela.
QString CodigoPostalAjeno(const QString& codigo, const QString& partido);

// Expresión SQL de par_Nomen sobre las partes de la nomenclatura (par_Pdo, par_Pda, par_ParN,
// par_ParL, ...): la importación la evalúa sobre la tabla de paso y el guardado sobre la fila,
// así un guardado nunca cambia el texto que dejó la importación. Una letra nula o vacía vale un
// blanco, salvo la de la manzana, que va al final; una subparcela nula o vacía, "000000".
QString ExpresionNomenclatura(const Motor& motor = Motor::Archivo());

// Graba el domicilio en una sola transacción: par_Nomen rearmada, los datos cargados (la calle
// hasta 30 caracteres, la localidad hasta 50), par_Fecha (hoy, sin hora), par_Cargado
// verdadero y par_NoUbicada falso. leida es la fila como la dio LeerParcela al empezar la
// edición (columnas de más no cuentan): si falta o ya no es la misma no se escribe nada y se
// lanza ErrorBase con kParcelaCambiada. Un número que no son dígitos, una calle o localidad que
// ControlarTexto rechaza, y todo error del motor, llegan como ErrorBase con su texto y dejan la
// fila como estaba.
void GuardarParcela(Sesion& sesion, qint64 id, const QVariantMap& leida,
                    const Domicilio& domicilio);

// Marca la parcela como no ubicada: sólo par_Cargado y par_NoUbicada, ambos verdaderos.
// Lanza ErrorBase con kParcelaCambiada si la parcela ya no está en el lote.
void MarcarNoUbicada(Sesion& sesion, qint64 id);

// Consultas de las listas sobre Sistema.mdb (partido y código son números, nunca texto).
QString ConsultaCodigosPostales(qint32 partido);
QString ConsultaLocalidades(qint32 partido);
QString ConsultaLocalidadesDeCodigo(qint32 partido, qint32 codigoPostal);
// Código postal de la localidad en el partido: el elegido si la localidad está vinculada con él;
// si no, el primero de sus vínculos; 0 si no tiene ninguno.
qint32 CodigoPostalDeLocalidad(Sesion& sesion, qint32 partido, qint32 localidad,
                               qint32 elegido = 0);
// Nombre del partido, o vacío si no está.
QString NombrePartido(Sesion& sesion, qint32 partido);

}  // namespace captura
