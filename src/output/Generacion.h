#pragma once

#include <QDateTime>
#include <QString>

#include "output/AvanceGeneracion.h"

class Sesion;

// Generación de resultados de un lote, sin ventanas: la usan el botón "Xml" de la lista de lotes
// y la orden "generar" de calix-cli.
namespace salida {

struct Generado {
    bool hecho = false;   // false: no se marcó nada; el motivo va en avisos
    QString paquete;      // ruta del paquete final
    qint64 parcelas = 0;  // registros DATOS enviados
    QDateTime momento;    // el mismo en el lote y en cada parcela enviada
    // Lo que quien la llamó muestra al volver, en orden: los de la copia previa y el mensaje
    // final.
    Avisos avisos;
};

// Escribe los dos documentos en ruta (carpeta sin barra final), los empaqueta, controla el
// paquete final y sólo entonces marca el lote y sus parcelas en una transacción, con un único
// momento leído del reloj de la sesión. El lote es numeroActual de cuitActual.
//
// Toda la corrida es una unidad de escritura (la base queda tomada desde la lectura de las
// parcelas hasta sus marcas) y espera al programa zip dejando correr los eventos, sin los del
// usuario. El mensaje final va en los avisos del resultado: "Archivo Generado" cuando todo
// anduvo; "No Hay Registros Activos" (título "ERROR !!!") si el lote ya no está; si no, el
// motivo de la falla con el título de la aplicación. Ante cualquier falla no se marca nada,
// par_fecha queda como estaba y no queda en la carpeta ningún archivo de la corrida.
//
// Antes de crear nada registra en Calix.mdb la carpeta y los nombres de lo que va a crear (ver
// RegistroGeneracion.h), después de resolver lo que dejó una corrida cortada. Los controles de
// la lista de lotes ("No Existen Datos A Informar", planilla incompleta) se repiten con la base
// tomada. opciones.avance recibe las etapas y puede cancelar antes de confirmar las marcas.
Generado GenerarResultados(Sesion& sesion, const QString& ruta,
                           const OpcionesGeneracion& opciones = {});

}  // namespace salida
