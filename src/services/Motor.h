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
    // La ejecución de Calix que conecta: la conexión lleva application_name 'Calix <sesion>',
    // y así el servidor sabe si esa ejecución sigue viva (las reservas de "Mod" de una que
    // murió quedan libres). Sólo letras, cifras, '-' y '_'.
    QString sesion;
    // Lo que ya se vio mal al leer Calix.ini (una clave con dos valores): lo dice Revisar.
    QString invalida;
    // Texto para los mensajes: usuario@servidor:puerto/base.
    QString Descripcion() const;
    // Vacío si cada valor se puede pasar a libpq tal como está escrito; si no, el motivo, con
    // la clave de Calix.ini que hay que corregir.
    QString Revisar() const;
};
