#pragma once

#include <QString>
#include <QStringList>

class CBaseDatos;

// Registro, en Calix.mdb (tabla GeneracionEnCurso), de los archivos que una generación va a
// crear en su carpeta. Se escribe y confirma antes de crear ninguno y se borra en la misma
// transacción que las marcas: un corte en cualquier punto deja o un registro que nombra lo que
// quedó, o un paquete confirmado. La corrida siguiente (y el arranque) borra exactamente lo
// registrado por una corrida que ya no está, nunca otra cosa.
namespace salida {

struct Corrida;

// Quién registra: número de proceso, su arranque y el del equipo. Un registro de un proceso que
// ya no corre (o de este mismo, que no tiene otra generación en curso) es de una corrida cortada.
QString IdentidadProceso();
bool ProcesoEnCurso(const QString& identidad);

struct Restos {
    QStringList borrados;     // rutas de lo que dejaron corridas cortadas y se borró
    QStringList completados;  // paquetes confirmados que recibieron su nombre final
    QStringList enCurso;      // carpetas con una generación de otro proceso en curso
};

// Dentro de una transacción abierta por quien llama: borra lo registrado por corridas que ya no
// están y sus filas; a un paquete confirmado le da su nombre final. Lanza FallaSalida o
// ErrorBase.
Restos ResolverCorridasCortadas(CBaseDatos& base);
// Al arrancar: si hay algo registrado, lo resuelve en su propia transacción. Una falla (la base
// tomada por otro programa) no impide arrancar: se resolverá en la generación siguiente.
Restos RecuperarGeneraciones(CBaseDatos& base) noexcept;

// Filas de la corrida: los nombres que va a crear en c.carpeta. Dentro de la transacción de
// quien llama.
void RegistrarArchivos(CBaseDatos& base, const Corrida& c, const QStringList& nombres);
// Reemplaza las filas de la corrida por la del paquete confirmado (c.paquete), que todavía se
// llama "_tmp_Calix.zip". En la transacción de las marcas.
void RegistrarPaqueteConfirmado(CBaseDatos& base, const Corrida& c);
// Borra las filas de la corrida, en su propia transacción; no lanza (si no puede, las resuelve la
// corrida siguiente).
void OlvidarCorrida(CBaseDatos& base, const Corrida& c) noexcept;

}  // namespace salida
