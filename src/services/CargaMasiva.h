#pragma once

#include <QByteArrayView>
#include <QStringView>

// Carga de muchas filas en una tabla (la tabla de paso de la importación) por el camino más
// corto de cada motor, dentro de la transacción abierta. Las filas se dan de a un valor, en el
// orden de las columnas. En el archivo cada fila entra enseguida, en bloques que son puntos de
// guardado; en el servidor viajan juntas por COPY y el rechazo llega al terminar.
class CargaMasiva {
  public:
    virtual ~CargaMasiva() = default;

    virtual void entero(qint64 valor) = 0;
    virtual void texto(QStringView valor) = 0;
    // Cierra la fila; ErrorBase si el motor ya la rechazó.
    virtual void finFila() = 0;
    // Lo cargado hasta aquí queda aunque después se descarte lo que sigue (en el archivo, el
    // bloque se confirma; en el servidor la copia es una sola y no hay bloques).
    virtual void finBloque() = 0;
    // Deshace lo que no quedó: el bloque abierto, o en el servidor la copia entera.
    virtual void descartar() = 0;
    // Termina la carga: la deja si conservar, si no deshace lo que descartar() desharía. Un
    // rechazo del motor llega aquí como ErrorBase, con lo no confirmado ya deshecho.
    virtual void terminar(bool conservar) = 0;
    // La fila (desde 1) que el motor rechazó al terminar; 0 si no lo dijo.
    virtual qint64 filaFallida() const = 0;
};
