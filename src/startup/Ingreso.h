#pragma once

#include "services/Mensajes.h"

class Sesion;

// Con la base en el servidor y usuario= vacío en Calix.ini, Calix pide usuario y contraseña al
// arrancar: un .pgpass o un servicio que ya alcanzan no preguntan nada. Cada rechazo (usuario o
// contraseña, usuario sin rol de Calix) lo dice y pide otra vez; tras tres, false (Calix se
// cierra). Con los datos buenos, la sesión queda con ellos.
inline constexpr int kIntentosIngreso = 3;
bool IngresarServidor(Sesion& sesion, Avisos& avisos);

// Ya abiertas las bases: quién ingresó y qué puede. En el servidor el operador pasa a ser el
// usuario del servidor; uno sin rol de Calix no sigue (false, con el motivo en avisos).
bool TomarCuenta(Sesion& sesion, Avisos& avisos);
