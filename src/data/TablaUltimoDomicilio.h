#pragma once

#include "data/GeneraBase.h"

// El último domicilio que cada operador guardó en cada lote (calle, código postal y localidad):
// Ctrl+D lo repite también en la primera parcela después de volver a abrir la carga, y en el
// servidor sigue al operador de un puesto a otro. Va con las tablas de la supervisión, que la
// creación de la base y la migración agregan.
TablaDef TablaUltimoDomicilio();
