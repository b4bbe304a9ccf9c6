#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

#include "services/Mensajes.h"

// Controles de la configuración regional: sólo avisan (agregan el aviso a avisos), el arranque
// sigue igual.
bool VerificarFormatoNumero(const QLocale& regional, Avisos& avisos);
bool VerificarFormatoFecha(const QLocale& regional, Avisos& avisos);

// Interpreta un texto de fecha con el orden día/mes/año de la configuración regional.
QDate LeerFechaRegional(const QString& texto, const QLocale& regional);
