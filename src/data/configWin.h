#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>

#include "services/Mensajes.h"

// La regional con la que Calix escribe y lee números: la de Argentina de los datos de Qt, no la
// del sistema (1.500,33). Las fechas y horas van siempre con formato explícito: la configuración
// regional del equipo no cambia nada de lo que Calix muestra, lee o escribe.
QLocale RegionalCalix();
inline constexpr char kFormatoFecha[] = "dd/MM/yyyy";
inline constexpr char kFormatoHora[] = "HH:mm";
QString TextoFecha(const QLocale& regional, const QDate& fecha);
QString TextoHora(const QLocale& regional, const QTime& hora);

// Controles de la configuración regional con la que Calix escribe: sólo avisan (agregan el aviso
// a avisos), el arranque sigue igual. El aviso termina con lo que hay que cambiar en este equipo.
bool VerificarFormatoNumero(const QLocale& regional, Avisos& avisos);
bool VerificarFormatoFecha(const QLocale& regional, Avisos& avisos);

// Las variables de la configuración regional del proceso (LC_ALL, LC_NUMERIC, LC_TIME, LANG) y
// qué poner en ellas; lo agrega el aviso.
QString CambioRegionalDelSistema();
