#pragma once

#include <QString>
#include <QStringList>

class CBaseDatos;

// Registro, en Calix.mdb (tabla GeneracionEnCurso), de lo que una generación va a crear en su
// carpeta: su carpeta de paso, donde escribe todo hasta dar al paquete su nombre final. Se
// escribe y confirma antes de crear nada, y el paquete confirmado se anota en la misma
// transacción que las marcas: un corte en cualquier punto deja o un registro que nombra lo que
// quedó, o un paquete confirmado. Cada fila dice qué proceso, de qué puesto y qué corrida la
// escribió. Sólo el mismo puesto resuelve lo de una corrida suya que ya no está (su generación
// siguiente o su arranque): borra exactamente lo registrado y da su nombre al paquete
// confirmado. Lo de otro puesto no se toca nunca: sus archivos pueden estar en su disco, o su
// corrida seguir viva.
namespace salida {

struct Corrida;

struct Restos {
    QStringList borrados;     // rutas de lo que dejaron corridas cortadas y se borró
    QStringList completados;  // paquetes confirmados que recibieron su nombre final
    QStringList ajenos;       // avisos de paquetes confirmados que esperan a otro puesto
};

// Al arrancar y antes de cada generación, en su propia transacción si hay algo registrado:
// borra lo registrado por corridas de este puesto que ya no están y sus filas; a un paquete
// confirmado le da su nombre final. Una falla (la base tomada por otro programa, un archivo que
// no se puede borrar) no impide seguir: se resolverá la vez siguiente.
Restos RecuperarGeneraciones(CBaseDatos& base, const QString& equipo) noexcept;

// Filas de la corrida: los nombres que va a crear en c.carpeta. Dentro de la transacción de
// quien llama.
void RegistrarArchivos(CBaseDatos& base, const Corrida& c, const QStringList& nombres);
// Agrega la fila del paquete confirmado (c.paquete), que todavía está como "_tmp_Calix.zip" en
// la carpeta de paso. En la transacción de las marcas.
void RegistrarPaqueteConfirmado(CBaseDatos& base, const Corrida& c);
// Borra las filas de la corrida, en su propia transacción; no lanza (si no puede, las resuelve la
// corrida siguiente del puesto: las de un proceso que ya no está no estorban a nadie).
void OlvidarCorrida(CBaseDatos& base, const Corrida& c) noexcept;

}  // namespace salida
