#pragma once

#include <QString>

// Las sentencias de la aplicación están escritas para SQLite; en PostgreSQL se pasan por aquí.
// Cubre sólo lo que la aplicación escribe: ifnull, lower (sólo A-Z, como SQLite), TRUE/FALSE de los
// Sí/No (que en el servidor son 0 y 1 como en el archivo) y BEGIN IMMEDIATE. Lo demás se escribe en
// común o por motor.
namespace dialecto {

QString Postgres(const QString& sql);
// Los marcadores ? pasan a $1, $2... (libpq no conoce ?). Devuelve cuántos hay.
QString MarcadoresNumerados(const QString& sql, int* cantidad = nullptr);

}  // namespace dialecto
