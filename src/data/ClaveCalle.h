#pragma once

#include <QString>

// Clave de comparación de una calle: minúsculas y sin acentos (ISO-8859-1), la misma en C++ y
// en el motor, así el índice de las calles cargadas sirve para buscar por el comienzo escrito.
// Sólo funciones propias del motor: otro programa (el shell sqlite3) puede escribir la tabla.

// La clave de un texto: letras A-Z en minúscula, y las vocales con acento, la ñ y la ç, en
// minúscula y sin acento; el resto (apóstrofos, números, otras letras) queda igual.
QString ClaveCalle(const QString& texto);

// La misma clave escrita como expresión SQL sobre una columna.
QString ExpresionClaveCalle(const QString& columna);
