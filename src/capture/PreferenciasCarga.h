#pragma once

class Sesion;

// Preferencias de la ventana de carga de cada operador (el usuario del sistema), en
// Preferencias.ini de la carpeta de la aplicación: cada uno encuentra la ventana como la dejó.
namespace captura {

bool LeerCargaContinua(const Sesion& sesion);
// No lanza: si el archivo no se puede escribir la preferencia vale sólo hasta cerrar.
void GuardarCargaContinua(const Sesion& sesion, bool valor);

}  // namespace captura
