#pragma once

#include <QStringList>

class CBaseDatos;

// Tablas del historial de cambios en Calix.mdb (HistorialOperadores, HistorialEventos y
// HistorialCambios, con sus índices). Las crean la creación de la base y la migración de un
// archivo anterior; las escribe y las lee history/Historial.
namespace historial {

// Tablas e índices, dentro de la transacción de quien llama.
void CrearTablas(CBaseDatos& base);
bool TablasPresentes(CBaseDatos& base);

// Columnas de Parcelas que se siguen; el código guardado es la posición más uno.
const QStringList& ColumnasSeguidas();

}  // namespace historial
