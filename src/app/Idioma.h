#pragma once

class QObject;
class QTranslator;

// Los diálogos propios de Qt (archivos, mensajes, botones estándar) en castellano, sea cual sea
// la configuración regional del proceso, que sólo decide el formato de números y fechas.
// Devuelve el traductor instalado (hijo de duenio), o nullptr si faltan las traducciones.
QTranslator* CargarIdiomaQt(QObject* duenio);
