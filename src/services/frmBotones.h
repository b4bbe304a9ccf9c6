#pragma once

#include <QIcon>
#include <QString>

// Depósito de imágenes de las ventanas: carpetas del árbol de lotes e íconos de botones.
namespace frmBotones {

// "cerrada", "abierta", "vacio" o "lleno"; un nombre desconocido da un ícono nulo.
QIcon imgTree(const QString& nombre);
// Ícono de la ventana de datos generales.
QIcon imgLista();
// Botones de la bienvenida: ver la ayuda y seguir con el sistema.
QIcon imgAyuda();
QIcon imgInicio();

}  // namespace frmBotones
