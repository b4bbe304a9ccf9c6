#pragma once

class CBaseDatos;

// Las cuentas de la oficina: quién hizo cada cosa (el usuario del servidor, el login del equipo
// y el equipo) y, en el servidor, los roles con sus privilegios y las firmas que el servidor
// controla.
namespace cuentas {

// Las columnas login y equipo donde se anota quién hizo algo, en los dos motores: una base
// nueva las trae de sus tablas; la migración de una anterior (y la preparación del servidor)
// las agrega con esto.
void AgregarColumnas(CBaseDatos& base);

// Servidor: los roles calix_operador y calix_supervisor, sus privilegios (la lista está en
// Cuentas.cpp, una línea por tabla), la función que asigna roles y las firmas. La llama la
// preparación del esquema con su candado; agrega también las columnas.
void PrepararServidor(CBaseDatos& base);

// Si la base del servidor ya tiene lo de arriba (una condición SQL para la preparación).
const char* CondicionServidorAlDia();

}  // namespace cuentas
