#pragma once

#include <QString>

// Motor de la base local: el archivo SQLite de siempre o un servidor PostgreSQL de la oficina.
enum class Motor { SQLite, PostgreSQL };

// Datos de conexión al servidor, de Calix.ini [BaseDatos]. Sin contraseña: la da libpq desde su
// archivo de contraseñas (~/.pgpass, PGPASSFILE) o de servicios (PGSERVICEFILE).
struct ConexionServidor {
    QString servidor;  // nombre del equipo o carpeta del socket Unix
    int puerto = 5432;
    QString base;
    QString usuario;
    QString servicio;  // service= de pg_service.conf; vacío si no se usa
    QString modoSsl;   // sslmode de libpq; vacío: el de libpq (prefer)
    // Texto para los mensajes: usuario@servidor:puerto/base.
    QString Descripcion() const;
};
