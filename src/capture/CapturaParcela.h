#pragma once

#include <QString>
#include <QVariantMap>

class Sesion;

// Registro del domicilio de una parcela, la marca de no ubicada y las listas de códigos postales
// y localidades. Sin ventanas: la ventana de carga sólo junta los datos y muestra los mensajes.
namespace captura {

// Lo que el operador cargó en el marco del domicilio.
struct Domicilio {
    QString calle;
    QString numero;  // texto del campo: dígitos, hasta 5
    bool medio = false;
    bool baldio = false;
    bool edificado = false;
    bool enConstruccion = false;
    bool actividad = false;  // opción "Si" de la actividad comercial
    qint32 codigoPostal = 0;
    qint32 codigoLocalidad = 0;
    QString localidad;  // texto de la localidad elegida, entero
};

// Controles de Acep, en su orden, después de los campos requeridos: el mensaje del primero que
// falla o un texto vacío.
QString ControlarDomicilio(const Domicilio& domicilio);

// par_Nomen rearmada con las partes de una fila de Parcelas (nombres de columna sin importar
// mayúsculas); una letra nula o vacía vale un blanco y una subparcela nula o vacía "000000".
QString ArmarNomenclatura(const QVariantMap& fila);

// La fila entera de la parcela por su rowid, si sigue en el lote actual; vacía si no.
QVariantMap LeerParcela(Sesion& sesion, qint64 id);

// Mensaje cuando otro programa cambió o borró la parcela durante la edición.
extern const QString kParcelaCambiada;

// Graba el domicilio en una sola transacción: par_Nomen rearmada, los datos cargados (la calle
// hasta 30 caracteres, la localidad hasta 50), par_Fecha (hoy, sin hora), par_Cargado
// verdadero y par_NoUbicada falso. leida es la fila como la dio LeerParcela al empezar la
// edición (columnas de más no cuentan): si falta o ya no es la misma no se escribe nada y se
// lanza ErrorBase con kParcelaCambiada. Un número que no son dígitos, y todo error del motor,
// llegan como ErrorBase con su texto y dejan la fila como estaba.
void GuardarParcela(Sesion& sesion, qint64 id, const QVariantMap& leida,
                    const Domicilio& domicilio);

// Marca la parcela como no ubicada: sólo par_Cargado y par_NoUbicada, ambos verdaderos.
// Lanza ErrorBase con kParcelaCambiada si la parcela ya no está en el lote.
void MarcarNoUbicada(Sesion& sesion, qint64 id);

// Consultas de las listas sobre Sistema.mdb (partido y código son números, nunca texto).
QString ConsultaCodigosPostales(qint32 partido);
QString ConsultaLocalidades(qint32 partido);
QString ConsultaLocalidadesDeCodigo(qint32 partido, qint32 codigoPostal);
// Primer código postal de la localidad en el partido; 0 si no tiene vínculo.
qint32 CodigoPostalDeLocalidad(Sesion& sesion, qint32 partido, qint32 localidad);
// Nombre del partido, o vacío si no está.
QString NombrePartido(Sesion& sesion, qint32 partido);

}  // namespace captura
