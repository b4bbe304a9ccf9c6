#pragma once

#include <QByteArray>

class Sesion;

// Preferencias de la ventana de carga de cada operador (el usuario del sistema), en
// Preferencias.ini de la carpeta de la aplicación: cada uno encuentra la ventana como la dejó.
namespace captura {

bool LeerCargaContinua(const Sesion& sesion);
// No lanza: si el archivo no se puede escribir la preferencia vale sólo hasta cerrar.
void GuardarCargaContinua(const Sesion& sesion, bool valor);
// La medida, el lugar y si estaba maximizada la ventana de carga, como los guarda la ventana
// (saveGeometry); vacío si el operador nunca la cerró.
QByteArray LeerMedidaVentana(const Sesion& sesion);
void GuardarMedidaVentana(const Sesion& sesion, const QByteArray& medida);

}  // namespace captura
