#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

class CMensajes;

// Controles de la configuración regional: sólo avisan, el arranque sigue igual.
bool VerificarFormatoNumero(const QLocale& regional, CMensajes& mensajes);
bool VerificarFormatoFecha(const QLocale& regional, CMensajes& mensajes);

// Interpreta un texto de fecha con el orden día/mes/año de la configuración regional.
QDate LeerFechaRegional(const QString& texto, const QLocale& regional);
