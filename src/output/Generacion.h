#pragma once

#include <QDateTime>
#include <QString>

class Sesion;

// Generación de resultados de un lote, sin ventanas: la usan el botón "Xml" de la lista de lotes
// y la orden "generar" de calix-cli.
namespace salida {

struct Generado {
    bool hecho = false;   // false: no se marcó nada y el mensaje ya se mostró
    QString paquete;      // ruta del paquete final
    qint64 parcelas = 0;  // registros DATOS enviados
    QDateTime momento;    // el mismo en el lote y en cada parcela enviada
};

// Escribe los dos documentos en ruta (carpeta sin barra final), los empaqueta, controla el
// paquete final y sólo entonces marca el lote y sus parcelas en una transacción, con un único
// momento leído del reloj de la sesión. Todo mensaje sale por los servicios de la sesión
// (mensajes y cajas); ante cualquier falla no se marca nada y no queda archivo a medio hacer
// con nombre final.
Generado GenerarResultados(Sesion& sesion, const QString& ruta);

}  // namespace salida
